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

std::string note(std::int64_t before, const std::string& line)
{
    return encodeAppendIntent({before, static_cast<std::int64_t>(line.size()), checksumOf(line)});
}

} // namespace

// What a power cut can leave of the file, with the note beside it, and what the next open makes of it.
TEST(AppendNote, TheNextOpenKeepsAWholeLineAndCutsATornOne)
{
    std::string damagedNote = note(460, kLine);
    damagedNote[6] ^= 1;
    std::string wrongByte = kLine;
    wrongByte[100] = 'x';
    struct Case {
        const char* what;
        std::string file;
        std::string noteBytes;
        std::string after;
        bool noteKept = true; // for the next append to write over
    };
    const std::vector<Case> cases{
        {"the whole line reached the disk", kOld + kLine, note(460, kLine), kOld + kLine},
        {"the size did, a sector of the line did not", kOld + std::string(230, '\0'), note(460, kLine), kOld},
        {"one byte differs", kOld + wrongByte, note(460, kLine), kOld},
        {"part of the size", kOld + kLine.substr(0, 100), note(460, kLine), kOld},
        {"nothing of the line", kOld, note(460, kLine), kOld},
        // The note's own writing was cut short: its append had not begun.
        {"damaged note", kOld + kLine, damagedNote, kOld + kLine, false},
        {"half a note", kOld + kLine, note(460, kLine).substr(0, 20), kOld + kLine, false},
        // Only sizes the append itself could leave are judged.
        {"the file moved on since", kOld + std::string(460, '\0'), note(460, kLine), kOld + std::string(460, '\0')},
        {"a torn tail from before the note", kOld.substr(0, 300), note(460, kLine), kOld.substr(0, 300)},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        dir.writeFile("time01.hvt", c.file);
        dir.writeFile("time01.hvt.hva", c.noteBytes);
        RecordFile f(230);
        ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok) << c.what << ": " << f.lastError();
        EXPECT_TRUE(f.close());
        EXPECT_EQ(dir.readFile("time01.hvt"), c.after) << c.what;
        EXPECT_EQ(fs::exists(dir / "time01.hvt.hva"), c.noteKept) << c.what;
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
    EXPECT_EQ(noteAtWrite, note(460, kLine)); // on disk before the file grew
    ASSERT_EQ(f.append(kOld.substr(0, 230)), 4);
    EXPECT_EQ(dir.readFile("time01.hvt.hva"), note(690, kOld.substr(0, 230))); // written over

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
    // A rewrite takes the note away before it changes the file.
    ASSERT_TRUE(f.removeRecord(4)) << f.lastError();
    EXPECT_FALSE(fs::exists(dir / "time01.hvt.hva"));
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
    dir.writeFile("time01.hvt.hva", note(460, kLine));
    dir.writeFile("time01.hvt.hvj", encodeJournal({RecordPatch{460, marked}}, 690));
    RecordFile f(230);
    ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok) << f.lastError();
    EXPECT_TRUE(f.close());
    EXPECT_EQ(dir.readFile("time01.hvt"), kOld + marked);
    EXPECT_FALSE(fs::exists(dir / "time01.hvt.hva"));
    EXPECT_FALSE(test::journalCommitted(dir / "time01.hvt.hvj"));
}
