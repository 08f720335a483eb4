// The journal and the append note as a shared folder has them: kept, found by opening them
// (never by trusting that a name is missing), judged by what they hold, never followed
// through a link, and usable by every account that may use the data file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "faultscope.h"
#include "fileholder.h"
#include "records/recordfile.h"
#include "records/recordjournal.h"
#include "sidefiles.h"
#include "tempdir.h"

using namespace horavia;
namespace fs = std::filesystem;

namespace {

std::string records(char fill, int n)
{
    return std::string(static_cast<std::size_t>(n) * 230, fill);
}

std::string numbered(int n)
{
    std::string out;
    for (int i = 1; i <= n; ++i)
        out += std::string(230, static_cast<char>('A' + i % 26));
    return out;
}

std::string without(const std::string& file, int record)
{
    std::string out = file;
    out.erase(static_cast<std::size_t>(record - 1) * 230, 230);
    return out;
}

// A deletion of record 2 stopped once its journal was committed, part way into the file.
void leaveACommittedDeletion(const fs::path& file)
{
    RecordFile f(230);
    ASSERT_EQ(f.open(file), FileStatus::Ok);
    bool applying = false;
    test::FaultScope fault([&](RecordIoStep s) {
        applying = applying || s == RecordIoStep::Apply;
        return applying && s == RecordIoStep::Truncate;
    });
    EXPECT_FALSE(f.removeRecord(2));
    EXPECT_NE(f.lastError().find("will be completed"), std::string::npos) << f.lastError();
}

} // namespace

// A machine whose cache of names still says "no such file" for the journal another machine
// left must find it all the same: the side files are opened, not looked up.
TEST(SideFiles, AJournalHiddenFromTheLookupIsStillRedone)
{
    test::TempDir dir;
    const std::string before = numbered(6);
    dir.writeFile("time01.hvt", before);
    leaveACommittedDeletion(dir / "time01.hvt");
    ASSERT_TRUE(test::journalCommitted(dir / "time01.hvt.hvj"));
    {
        test::FaultScope stale(RecordIoStep::Lookup); // every plain open answers "no such file"
        RecordFile f(230);
        ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok) << f.lastError();
        EXPECT_EQ(f.append(records('n', 1)), 6) << f.lastError(); // after the completed deletion
        EXPECT_TRUE(f.close());
    }
    RecordFile again(230);
    ASSERT_EQ(again.open(dir / "time01.hvt"), FileStatus::Ok) << again.lastError();
    EXPECT_EQ(again.count(), 6); // the line posted is kept
    EXPECT_TRUE(again.close());
    EXPECT_TRUE(dir.readFile("time01.hvt") == without(before, 2) + records('n', 1));
}

// A RecordFile whose rewrite stopped after its commit completes it before it changes anything
// else, so the next open's redo cannot cut off what it did meanwhile.
TEST(SideFiles, ARecordFileCompletesItsUnfinishedRewriteBeforeTheNextChange)
{
    test::TempDir dir;
    const std::string before = numbered(6);
    dir.writeFile("time01.hvt", before);
    RecordFile f(230);
    ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok);
    {
        bool applying = false;
        test::FaultScope fault([&](RecordIoStep s) {
            applying = applying || s == RecordIoStep::Apply;
            return applying && s == RecordIoStep::Write;
        });
        EXPECT_FALSE(f.removeRecord(2));
        EXPECT_NE(f.lastError().find("will be completed"), std::string::npos) << f.lastError();
        // While the change cannot be completed, nothing else is changed.
        EXPECT_EQ(f.append(records('x', 1)), 0);
        EXPECT_NE(f.lastError().find("will be completed"), std::string::npos) << f.lastError();
    }
    EXPECT_EQ(f.append(records('n', 1)), 6) << f.lastError();
    EXPECT_FALSE(test::journalCommitted(dir / "time01.hvt.hvj"));
    EXPECT_TRUE(f.close());
    RecordFile again(230);
    ASSERT_EQ(again.open(dir / "time01.hvt"), FileStatus::Ok) << again.lastError();
    EXPECT_TRUE(again.close());
    EXPECT_TRUE(dir.readFile("time01.hvt") == without(before, 2) + records('n', 1));
}

// An earlier version's journal (complete) is still redone, and written over so it is done once.
TEST(SideFiles, AnEarlierVersionsJournalIsRedoneOnce)
{
    test::TempDir dir;
    const std::string before = numbered(3);
    dir.writeFile("time01.hvt", before);
    dir.writeFile("time01.hvt.hvj", encodeJournal({{230, before.substr(460)}}, 460));
    for (int open = 0; open < 2; ++open) {
        RecordFile f(230);
        ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok) << f.lastError();
        if (open == 0) {
            EXPECT_EQ(f.append(records('n', 1)), 3);
        }
        EXPECT_TRUE(f.close());
    }
    EXPECT_TRUE(dir.readFile("time01.hvt") == without(before, 2) + records('n', 1));
    EXPECT_FALSE(test::journalCommitted(dir / "time01.hvt.hvj"));
}

#ifndef _WIN32
// Links planted under the side files' names are never followed: what they point at stays as
// it was, and the side file becomes a file of its own.
TEST(SideFiles, ALinkUnderASideFilesNameIsNeverFollowed)
{
    for (const char* side : {"time01.hvt.hvj", "time01.hvt.hva"}) {
        test::TempDir dir;
        const std::string precious(9000, 'p');
        dir.writeFile("elsewhere.bin", precious);
        dir.writeFile("time01.hvt", numbered(4));
        fs::create_symlink(dir / "elsewhere.bin", dir / side);
        RecordFile f(230);
        ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok) << side << ": " << f.lastError();
        ASSERT_TRUE(f.removeRecord(1)) << side << ": " << f.lastError();
        ASSERT_EQ(f.append(records('n', 1)), 4) << side << ": " << f.lastError();
        EXPECT_TRUE(f.close());
        EXPECT_TRUE(dir.readFile("elsewhere.bin") == precious) << side;
        EXPECT_FALSE(fs::is_symlink(dir / side)) << side;
        EXPECT_TRUE(dir.readFile("time01.hvt") == without(numbered(4), 1) + records('n', 1)) << side;
    }
}

// A journal committed for another file of the same name (the file was replaced by a sync
// tool's copy since) is neither redone over the new file nor dropped: the open stops and says so.
TEST(SideFiles, AJournalOfAReplacedFileStopsTheOpen)
{
    test::TempDir dir;
    dir.writeFile("time01.hvt", numbered(6));
    leaveACommittedDeletion(dir / "time01.hvt");
    const std::string replacement = numbered(5);
    dir.writeFile("copy.tmp", replacement); // a sync tool's new file, renamed over the old one
    fs::rename(dir / "copy.tmp", dir / "time01.hvt");
    RecordFile f(230);
    EXPECT_EQ(f.open(dir / "time01.hvt"), FileStatus::Failed);
    EXPECT_NE(f.lastError().find("time01.hvt.hvj"), std::string::npos) << f.lastError();
    EXPECT_TRUE(dir.readFile("time01.hvt") == replacement);
}

// The side files take the data file's group and mode at each open, so an account that may use
// the data file may also write them, and a mode the administrator changes later is followed.
TEST(SideFiles, TheSideFilesFollowTheDataFilesModeAndGroup)
{
    test::TempDir dir;
    dir.writeFile("time01.hvt", numbered(2));
    const auto modeOf = [](const fs::path& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    for (const mode_t mode : {mode_t{0640}, mode_t{0666}}) {
        ASSERT_EQ(::chmod((dir / "time01.hvt").c_str(), mode), 0);
        RecordFile f(230);
        ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok) << f.lastError();
        ASSERT_GT(f.append(records('n', 1)), 0);
        EXPECT_TRUE(f.close());
        EXPECT_EQ(modeOf(dir / "time01.hvt.hvj"), mode);
        EXPECT_EQ(modeOf(dir / "time01.hvt.hva"), mode);
    }
    // Another name for the same file (a link to it) finds the same side files.
    fs::create_symlink(dir / "time01.hvt", dir / "alias.hvt");
    RecordFile viaLink(230);
    ASSERT_EQ(viaLink.open(dir / "alias.hvt"), FileStatus::Ok) << viaLink.lastError();
    EXPECT_TRUE(viaLink.close());
    EXPECT_FALSE(fs::exists(dir / "alias.hvt.hvj"));
    EXPECT_FALSE(fs::exists(dir / "alias.hvt.hva"));
}
#endif

#ifdef _WIN32
// A virus scanner, indexer or backup agent holding a side file makes the file in use for that
// moment, never a failure; once it lets go the post goes through.
TEST(SideFiles, AnotherProgramHoldingASideFileIsInUseThenLetsGo)
{
    test::TempDir dir;
    dir.writeFile("time01.hvt", numbered(2));
    {
        RecordFile first(230); // makes the side files
        ASSERT_EQ(first.open(dir / "time01.hvt"), FileStatus::Ok) << first.lastError();
        EXPECT_TRUE(first.close());
    }
    for (const char* side : {"time01.hvt.hva", "time01.hvt.hvj"}) {
        test::FileHolder scanner(dir / side);
        ASSERT_TRUE(scanner.holding()) << side;
        RecordFile f(230);
        EXPECT_EQ(f.open(dir / "time01.hvt"), FileStatus::InUse) << side << ": " << f.lastError();
        scanner.release();
        ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok) << side << ": " << f.lastError();
        EXPECT_GT(f.append(records('n', 1)), 0) << f.lastError();
        EXPECT_TRUE(f.close());
    }
}
#endif
