// An append writes down where its line starts before the file grows, so that the next open
// can tell a line a power cut left whole from one it tore, and cut only the torn one off.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "faultscope.h"
#include "records/recordfile.h"
#include "records/recordjournal.h"
#include "sidefiles.h"
#include "tempdir.h"

using namespace horavia;
namespace fs = std::filesystem;

namespace {

const std::string kOld = std::string(230, 'o') + std::string(230, 'p');
const std::string kLine = std::string(200, 'n') + std::string(30, '\0'); // ends in zeros, as records may

// The note an append of `line` to a file holding `file` writes down (identity unknown, as
// another kind of system would leave it; generation 0, as in a file never rewritten).
std::string note(const std::string& file, const std::string& line, std::uint64_t generation = 0,
                 FileIdentity identity = {})
{
    const std::size_t context = std::min<std::size_t>(file.size(), kIntentContext);
    AppendIntent n;
    n.before = static_cast<std::int64_t>(file.size());
    n.length = static_cast<std::int64_t>(line.size());
    n.checksum = checksumOf(line);
    n.context = checksumOf(file.substr(file.size() - context));
    n.generation = generation;
    n.identity = identity;
    return encodeAppendIntent(n);
}


// What a note says about its line: where it starts, how long it is, its checksum.
std::string says(const std::string& noteBytes)
{
    AppendIntent n;
    if (!decodeAppendIntent(noteBytes, n))
        return "no note";
    return std::to_string(n.before) + "+" + std::to_string(n.length) + "#" + std::to_string(n.checksum);
}

} // namespace

// What a power cut can leave of the file, with the note beside it, and what the next open makes of it.
TEST(AppendNote, TheNextOpenKeepsAWholeLineAndCutsATornOne)
{
    std::string damagedNote = note(kOld, kLine);
    damagedNote[6] ^= 1;
    std::string wrongByte = kLine;
    wrongByte[100] = 'x';
    // Another file of the same size put back over this one (a plain copy): its last line is whole.
    const std::string copied = std::string(230, 'q') + std::string(230, 'r') + std::string(230, 's');
    struct Case {
        const char* what;
        std::string file;
        std::string noteBytes;
        std::string after;
    };
    const std::vector<Case> cases{
        {"the whole line reached the disk", kOld + kLine, note(kOld, kLine), kOld + kLine},
        {"the size did, a sector of the line did not", kOld + std::string(230, '\0'), note(kOld, kLine), kOld},
        {"one byte differs", kOld + wrongByte, note(kOld, kLine), kOld},
        {"part of the size", kOld + kLine.substr(0, 100), note(kOld, kLine), kOld},
        {"nothing of the line", kOld, note(kOld, kLine), kOld},
        {"an earlier version's note, torn line", kOld + kLine.substr(0, 100), test::earlierNote(460, kLine), kOld},
        // The note's own writing was cut short: its append had not begun.
        {"damaged note", kOld + kLine, damagedNote, kOld + kLine},
        {"half a note", kOld + kLine, note(kOld, kLine).substr(0, 20), kOld + kLine},
        // Only sizes the append itself could leave are judged.
        {"the file moved on since", kOld + std::string(460, '\0'), note(kOld, kLine), kOld + std::string(460, '\0')},
        {"a torn tail from before the note", kOld.substr(0, 300), note(kOld, kLine), kOld.substr(0, 300)},
        // Notes that are not about this file as it is: its last whole line stays.
        {"a file copied back over it", copied, note(kOld, kLine), copied},
        {"a note older than the last rewrite", kOld + wrongByte, note(kOld, kLine, 77), kOld + wrongByte},
#ifndef _WIN32
        {"a note of another file", kOld + wrongByte, note(kOld, kLine, 0, {1, 0x7fffffff}), kOld + wrongByte},
#endif
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        dir.writeFile("time01.hvt", c.file);
        dir.writeFile("time01.hvt.hva", c.noteBytes);
        RecordFile f(230);
        ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok) << c.what << ": " << f.lastError();
        EXPECT_TRUE(f.close());
        EXPECT_EQ(dir.readFile("time01.hvt"), c.after) << c.what;
        EXPECT_TRUE(fs::exists(dir / "time01.hvt.hva")) << c.what; // for the next append to write over
        // Opened again, nothing more changes.
        ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok) << c.what;
        EXPECT_TRUE(f.close());
        EXPECT_EQ(dir.readFile("time01.hvt"), c.after) << c.what;
    }
}

TEST(AppendNote, WrittenBeforeTheLineGrowsTheFile)
{
    test::TempDir dir;
    dir.writeFile("time01.hvt", kOld);
    RecordFile f(230);
    ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok);
    std::string noteAtWrite;
    {
        test::FaultScope watch([&](RecordIoStep step) {
            if (step == RecordIoStep::Write && noteAtWrite.empty())
                noteAtWrite = dir.readFile("time01.hvt.hva");
            return false;
        });
        ASSERT_EQ(f.append(kLine), 3) << f.lastError();
    }
    EXPECT_EQ(says(noteAtWrite), says(note(kOld, kLine))); // on disk before the file grew
    ASSERT_EQ(f.append(kOld.substr(0, 230)), 4);
    EXPECT_EQ(says(dir.readFile("time01.hvt.hva")), says(note(kOld + kLine, kOld.substr(0, 230)))); // written over

    // The note cannot be written: the file is untouched and the line certainly absent.
    {
        test::FaultScope fault(RecordIoStep::Intent);
        EXPECT_EQ(f.append(kLine), 0);
    }
    EXPECT_FALSE(f.stateUnknown());
    EXPECT_EQ(f.count(), 4);

    // Neither the line nor taking it back goes through: the note stays for the next open,
    // which finds the line absent and leaves the file as it is.
    {
        test::FaultScope fault([](RecordIoStep s) { return s == RecordIoStep::Write || s == RecordIoStep::Truncate; });
        EXPECT_EQ(f.append(kLine), 0);
    }
    EXPECT_TRUE(f.stateUnknown());
    EXPECT_TRUE(f.close());
    ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok);
    EXPECT_EQ(f.count(), 4);
    // A rewrite makes the note void by its new generation before it changes the file.
    ASSERT_TRUE(f.removeRecord(4)) << f.lastError();
    AppendIntent left;
    JournalHeader header;
    ASSERT_TRUE(decodeAppendIntent(dir.readFile("time01.hvt.hva"), left));
    ASSERT_EQ(decodeJournalHeader(dir.readFile("time01.hvt.hvj").substr(0, kJournalHeaderSize), header),
              JournalStart::Header);
    EXPECT_NE(left.generation, header.generation);
    EXPECT_TRUE(f.close());
    EXPECT_EQ(dir.readFile("time01.hvt"), kOld + kLine);
}

// A journal found by the next open is newer than any note: the note is dropped unread, or a
// rewritten last line would be taken for a torn one.
TEST(AppendNote, AJournalSupersedesTheNote)
{
    test::TempDir dir;
    const std::string marked = std::string(229, 'n') + 'M';
    dir.writeFile("time01.hvt", kOld + kLine);
    dir.writeFile("time01.hvt.hva", test::earlierNote(460, kLine));
    dir.writeFile("time01.hvt.hvj", encodeJournal({RecordPatch{460, marked}}, 690));
    RecordFile f(230);
    ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok) << f.lastError();
    EXPECT_TRUE(f.close());
    EXPECT_EQ(dir.readFile("time01.hvt"), kOld + marked);
    EXPECT_FALSE(test::journalCommitted(dir / "time01.hvt.hvj"));
}
