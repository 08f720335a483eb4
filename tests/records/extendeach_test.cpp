// Several files extended together (the F10 list rebuild's four lists): each settled as one
// append settles it and with its own outcome, but with the missing files created under one
// flush of their folder and the flushes of the notes and of the records each given at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "faultscope.h"
#include "records/recordfault.h"
#include "records/recordfile.h"
#include "records/recordjournal.h"
#include "sidefiles.h"
#include "tempdir.h"

using namespace horavia;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kLength = 32;

std::string records(char letter, int count)
{
    std::string bytes;
    for (int i = 0; i < count; ++i)
        bytes += std::string(kLength - 1, letter) + static_cast<char>('0' + i % 10);
    return bytes;
}

// Three files of one folder, held by the test's RecordFiles.
struct Three {
    explicit Three(const test::TempDir& dir)
    {
        for (const char* name : {"a.dat", "b.dat", "c.dat"})
            extensions.push_back({&files.emplace_back(kLength), dir / name});
    }
    std::deque<RecordFile> files;
    std::vector<RecordFile::Extension> extensions;
};

// A note an earlier append left beside a file of `size` bytes (an open keeps it).
std::string oldNote(std::int64_t size)
{
    AppendIntent note;
    note.before = size;
    note.length = static_cast<std::int64_t>(kLength);
    return encodeAppendIntent(note);
}

// What to append to each file, by index.
RecordFile::ExtensionDecision appending(std::vector<std::optional<std::string>> bytes)
{
    return [bytes = std::move(bytes)](std::size_t i) { return bytes.at(i); };
}

#ifndef _WIN32
// Every change the record layer makes, in order, as "kind name"; `refuse` fails the ones it names.
class ChangeLog {
public:
    explicit ChangeLog(std::function<bool(const RecordIoChange&)> refuse = {}) : m_refuse(std::move(refuse))
    {
        setRecordIoWatch([this](const RecordIoChange& c) {
            static const char* const kinds[] = {"open", "write", "truncate", "flush", "rename", "remove", "folder"};
            changes.push_back(std::string(kinds[static_cast<int>(c.kind)]) + " " + c.file.filename().string());
            return m_refuse && m_refuse(c);
        });
    }
    ~ChangeLog() { setRecordIoWatch({}); }
    ChangeLog(const ChangeLog&) = delete;
    ChangeLog& operator=(const ChangeLog&) = delete;
    long countOf(const std::string& change) const { return std::count(changes.begin(), changes.end(), change); }
    long kindCount(const std::string& kind) const
    {
        return std::count_if(changes.begin(), changes.end(),
                             [&](const std::string& c) { return c.rfind(kind + " ", 0) == 0; });
    }
    // Where a change first comes; past the end when it never does.
    std::size_t at(const std::string& change) const
    {
        return static_cast<std::size_t>(std::find(changes.begin(), changes.end(), change) - changes.begin());
    }
    std::vector<std::string> changes;

private:
    std::function<bool(const RecordIoChange&)> m_refuse;
};
#endif

} // namespace

TEST(ExtendEach, EachFileGainsItsRecordsAndTheMissingOnesAreCreated)
{
    test::TempDir dir;
    dir.writeFile("a.dat", records('a', 2));
    Three three(dir);
    RecordFile::extendEach(three.extensions, appending({records('x', 3), records('y', 1), records('z', 2)}));
    for (const RecordFile::Extension& e : three.extensions) {
        EXPECT_EQ(e.status, FileStatus::Ok) << e.name << ": " << e.file->lastError();
        EXPECT_FALSE(e.file->isOpen()) << e.name << " is let go";
    }
    EXPECT_EQ(three.extensions[0].first, 3);
    EXPECT_EQ(three.extensions[1].first, 1);
    EXPECT_EQ(three.extensions[2].first, 1);
    EXPECT_EQ(dir.readFile("a.dat"), records('a', 2) + records('x', 3));
    EXPECT_EQ(dir.readFile("b.dat"), records('y', 1));
    EXPECT_EQ(dir.readFile("c.dat"), records('z', 2));
    // Each append's note stays beside its file, as one append leaves it.
    AppendIntent a, c;
    ASSERT_TRUE(decodeAppendIntent(dir.readFile("a.dat.hva"), a));
    ASSERT_TRUE(decodeAppendIntent(dir.readFile("c.dat.hva"), c));
    EXPECT_EQ(a.before, 2 * static_cast<std::int64_t>(kLength));
    EXPECT_EQ(a.length, 3 * static_cast<std::int64_t>(kLength));
    EXPECT_EQ(a.checksum, checksumOf(records('x', 3)));
    EXPECT_EQ(c.before, 0);
    EXPECT_EQ(c.checksum, checksumOf(records('z', 2)));

    // Again: the files now exist, and each gains on from its own end.
    Three again(dir);
    RecordFile::extendEach(again.extensions, appending({records('p', 1), records('q', 1), records('r', 1)}));
    EXPECT_EQ(again.extensions[0].first, 6);
    EXPECT_EQ(again.extensions[1].first, 2);
    EXPECT_EQ(again.extensions[2].first, 3);
    EXPECT_EQ(dir.readFile("b.dat"), records('y', 1) + records('q', 1));
}

TEST(ExtendEach, AFileHeldElsewhereUnreadableOrGivenNothingIsLeftAsItIs)
{
    test::TempDir dir;
    for (const char* name : {"a.dat", "b.dat", "c.dat"})
        dir.writeFile(name, records('o', 1));
    RecordFile holder(kLength);
    ASSERT_EQ(holder.open(dir / "a.dat"), FileStatus::Ok);
    Three three(dir);
    std::vector<std::size_t> asked;
    RecordFile::extendEach(three.extensions, [&](std::size_t i) -> std::optional<std::string> {
        asked.push_back(i);
        EXPECT_TRUE(three.extensions[i].file->isOpen()) << "held while deciding";
        if (i == 1)
            return std::nullopt; // could not be read
        return std::string();
    });
    EXPECT_EQ(asked, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(three.extensions[0].status, FileStatus::InUse);
    EXPECT_EQ(three.extensions[1].status, FileStatus::Failed);
    EXPECT_EQ(three.extensions[2].status, FileStatus::Ok);
    EXPECT_TRUE(holder.close()); // Windows lets no one read a file held
    for (const RecordFile::Extension& e : three.extensions) {
        EXPECT_EQ(e.first, 0) << e.name;
        EXPECT_EQ(dir.readFile(e.name.filename().string()), records('o', 1)) << e.name;
        AppendIntent note;
        EXPECT_FALSE(decodeAppendIntent(test::sideBytes(e.name.string() + ".hva"), note))
            << "no note without an append, " << e.name;
    }
}

// Through the fault seam's steps, which every system has.
TEST(ExtendEach, AFailedWriteOrNoteLeavesEachFileAsItWasAndTheNextRunAddsEverything)
{
    test::TempDir dir;
    dir.writeFile("a.dat", records('a', 2));
    const std::vector<std::optional<std::string>> bytes = {records('x', 3), records('y', 1), records('z', 2)};
    {
        // No note can be written: nothing grows.
        test::FaultScope fault(RecordIoStep::Intent);
        Three three(dir);
        RecordFile::extendEach(three.extensions, appending(bytes));
        for (const RecordFile::Extension& e : three.extensions) {
            EXPECT_EQ(e.status, FileStatus::Failed) << e.name;
            EXPECT_EQ(e.first, 0) << e.name;
            EXPECT_NE(e.file->lastError().find("injected failure"), std::string::npos) << e.file->lastError();
        }
    }
    {
        // The second file's records cannot be written: it alone is cut back.
        int writes = 0;
        test::FaultScope fault([&](RecordIoStep s) { return s == RecordIoStep::Write && ++writes == 2; });
        Three three(dir);
        RecordFile::extendEach(three.extensions, appending(bytes));
        EXPECT_EQ(three.extensions[0].status, FileStatus::Ok);
        EXPECT_EQ(three.extensions[1].status, FileStatus::Failed);
        EXPECT_FALSE(three.extensions[1].file->stateUnknown());
        EXPECT_EQ(three.extensions[2].status, FileStatus::Ok);
        EXPECT_EQ(three.extensions[1].first, 0);
    }
    EXPECT_EQ(dir.readFile("a.dat"), records('a', 2) + records('x', 3));
    EXPECT_EQ(dir.readFile("b.dat"), "");
    EXPECT_EQ(dir.readFile("c.dat"), records('z', 2));
    {
        // No flush goes through, nor the taking back: whether the records are in is not
        // known, and the next open settles it by the note.
        test::FaultScope fault(RecordIoStep::Flush);
        Three three(dir);
        RecordFile::extendEach(three.extensions, appending({records('x', 1), records('y', 1), records('z', 1)}));
        for (const RecordFile::Extension& e : three.extensions) {
            EXPECT_EQ(e.status, FileStatus::Failed) << e.name;
            EXPECT_TRUE(e.file->stateUnknown()) << e.name;
        }
    }
    for (const char* name : {"a.dat", "b.dat", "c.dat"}) {
        RecordFile f(kLength);
        ASSERT_EQ(f.open(dir / name), FileStatus::Ok) << f.lastError();
        EXPECT_TRUE(f.close());
    }
    EXPECT_EQ(dir.readFile("a.dat"), records('a', 2) + records('x', 3));
    EXPECT_EQ(dir.readFile("b.dat"), "");
    EXPECT_EQ(dir.readFile("c.dat"), records('z', 2));
    Three three(dir);
    RecordFile::extendEach(three.extensions, appending({std::string(), records('y', 1), std::string()}));
    EXPECT_EQ(three.extensions[1].status, FileStatus::Ok);
    EXPECT_EQ(dir.readFile("b.dat"), records('y', 1));
}

#ifndef _WIN32
// The order the disk sees: the new names and every note flushed before any file grows, the
// folder once for all of them, and each file's records flushed before it is let go.
TEST(ExtendEach, OneFolderFlushAndEveryNoteOnDiskBeforeAnyFileGrows)
{
    test::TempDir dir;
    dir.writeFile("a.dat", records('a', 2));
    dir.writeFile("a.dat.hva", oldNote(2 * kLength));
    Three three(dir);
    ChangeLog log;
    RecordFile::extendEach(three.extensions, appending({records('x', 3), records('y', 1), records('z', 2)}));
    for (const RecordFile::Extension& e : three.extensions)
        ASSERT_EQ(e.status, FileStatus::Ok) << e.name << ": " << e.file->lastError();
    EXPECT_EQ(log.kindCount("folder"), 1) << "b.dat and c.dat, and their notes, are new";
    EXPECT_EQ(log.kindCount("flush"), 6) << "three notes and three files";
    std::size_t firstWrite = log.changes.size();
    for (const char* name : {"a.dat", "b.dat", "c.dat"})
        firstWrite = std::min(firstWrite, log.at(std::string("write ") + name));
    ASSERT_LT(firstWrite, log.changes.size());
    for (const char* name : {"a.dat", "b.dat", "c.dat"}) {
        const std::string file = name;
        EXPECT_LT(log.at("flush " + file + ".hva"), firstWrite) << file;
        EXPECT_LT(log.at("write " + file), log.at("flush " + file)) << file;
    }
    const auto folder = std::find_if(log.changes.begin(), log.changes.end(),
                                     [](const std::string& c) { return c.rfind("folder ", 0) == 0; });
    EXPECT_LT(static_cast<std::size_t>(folder - log.changes.begin()), firstWrite);
    EXPECT_GT(static_cast<std::size_t>(folder - log.changes.begin()), log.at("open c.dat.hva"))
        << "after the last note was made";
}

TEST(ExtendEach, WithoutNewNamesTheFolderIsNotFlushed)
{
    test::TempDir dir;
    for (const char* name : {"a.dat", "b.dat", "c.dat"}) {
        dir.writeFile(name, "");
        dir.writeFile(std::string(name) + ".hva", oldNote(0));
    }
    Three three(dir);
    ChangeLog log;
    RecordFile::extendEach(three.extensions, appending({records('x', 1), std::string(), records('z', 1)}));
    EXPECT_EQ(log.kindCount("folder"), 0);
    EXPECT_EQ(log.kindCount("flush"), 4);
    EXPECT_EQ(three.extensions[0].first, 1);
    EXPECT_EQ(three.extensions[1].first, 0);
    EXPECT_EQ(three.extensions[2].first, 1);
}

// The folder flush fails: the new files take nothing (their names may not be on disk), nor
// does a file whose note is new; a file whose note was already there is extended.
TEST(ExtendEach, AFailedFolderFlushFailsOnlyTheFilesWithNewNames)
{
    test::TempDir dir;
    dir.writeFile("a.dat", records('a', 1));
    dir.writeFile("a.dat.hva", oldNote(kLength));
    dir.writeFile("b.dat", records('b', 1));
    Three three(dir);
    {
        ChangeLog log([](const RecordIoChange& c) { return c.kind == RecordIoChange::Kind::FolderFlush; });
        RecordFile::extendEach(three.extensions, appending({records('x', 1), records('y', 1), records('z', 1)}));
        EXPECT_EQ(log.kindCount("folder"), 1) << "tried once for all";
        EXPECT_EQ(log.countOf("write c.dat"), 0);
        EXPECT_EQ(log.countOf("write b.dat"), 0);
    }
    EXPECT_EQ(three.extensions[0].status, FileStatus::Ok);
    EXPECT_EQ(three.extensions[0].first, 2);
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(three.extensions[i].status, FileStatus::Failed);
        EXPECT_EQ(three.extensions[i].first, 0);
        EXPECT_NE(three.extensions[i].file->lastError().find("flush the folder of"), std::string::npos)
            << three.extensions[i].file->lastError();
    }
    EXPECT_EQ(dir.readFile("a.dat"), records('a', 1) + records('x', 1));
    EXPECT_EQ(dir.readFile("b.dat"), records('b', 1));
    EXPECT_EQ(dir.readFile("c.dat"), "");
}

// One note or one file's flush refused: that file alone fails, unchanged; the others go on.
TEST(ExtendEach, ARefusedFlushFailsThatFileAlone)
{
    for (const std::string refused : {"b.dat.hva", "b.dat"}) {
        SCOPED_TRACE(refused);
        test::TempDir dir;
        for (const char* name : {"a.dat", "b.dat", "c.dat"})
            dir.writeFile(name, records('o', 1));
        Three three(dir);
        {
            ChangeLog log([&](const RecordIoChange& c) {
                return c.kind == RecordIoChange::Kind::Flush && c.file.filename() == refused;
            });
            RecordFile::extendEach(three.extensions, appending({records('x', 1), records('y', 2), records('z', 1)}));
        }
        EXPECT_EQ(three.extensions[0].status, FileStatus::Ok);
        EXPECT_EQ(three.extensions[1].status, FileStatus::Failed);
        EXPECT_EQ(three.extensions[1].first, 0);
        EXPECT_NE(three.extensions[1].file->lastError().find("flush"), std::string::npos);
        EXPECT_EQ(three.extensions[2].status, FileStatus::Ok);
        EXPECT_EQ(dir.readFile("a.dat"), records('o', 1) + records('x', 1));
        EXPECT_EQ(dir.readFile("b.dat"), records('o', 1));
        EXPECT_EQ(dir.readFile("c.dat"), records('o', 1) + records('z', 1));
    }
}
#endif
