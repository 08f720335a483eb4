// Rewriting a record file in place through its journal: the lock held throughout, the
// journal complete and flushed before the file changes, the file itself never renamed, and
// whatever a stopped rewrite left beside the file finished or dropped by the next open.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <utility>

#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <vector>

#include "childprocess.h"
#include "faultscope.h"
#include "fileholder.h"
#include "records/recordfile.h"
#include "records/recordjournal.h"
#include "records/text.h"
#include "sidefiles.h"
#include "tempdir.h"

using namespace horavia;
namespace fs = std::filesystem;

namespace {

std::string nameBytes(const std::string& text, std::int16_t number)
{
    return encode(NameRecord{text, number});
}

using test::FaultScope;

// The files beside which nothing may be left; the journal and the append note (see
// recordjournal.h) stay beside their file and are not counted: what they hold is.
std::vector<fs::path> filesIn(const fs::path& folder)
{
    std::vector<fs::path> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (!test::isSideFile(e.path()))
            names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

#ifndef _WIN32
ino_t inodeOf(const fs::path& p)
{
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}
#endif

} // namespace


TEST(Rewrite, ChangesTheFileInPlaceAndKeepsItLocked)
{
    test::TempDir dir;
    dir.enter(); // list files are opened by bare name in the data folder
    dir.writeFile("clients.dat", nameBytes("Old", 1) + nameBytes("Older", 2));
#ifndef _WIN32
    const ino_t before = inodeOf(dir / "clients.dat");
#endif
    RecordFile f(NameRecord::kLength);
    ASSERT_EQ(f.open("clients.dat"), FileStatus::Ok);
    const std::string fresh = nameBytes("New", 1);
    ASSERT_TRUE(f.replaceContents(fresh)) << f.lastError();

    // Still held: neither this process nor another gets in until close.
    RecordFile other(NameRecord::kLength);
    EXPECT_EQ(other.open("clients.dat"), FileStatus::InUse);
    {
        test::FileHolder holder(dir / "clients.dat");
        EXPECT_FALSE(holder.holding());
    }
    EXPECT_EQ(f.count(), 1);
    EXPECT_EQ(f.append(nameBytes("Added", 2)), 2);
    ASSERT_TRUE(f.close());

    EXPECT_EQ(dir.readFile("clients.dat"), fresh + nameBytes("Added", 2));
    EXPECT_EQ(filesIn(dir.path()), std::vector<fs::path>{"clients.dat"}); // no journal left
#ifndef _WIN32
    EXPECT_EQ(inodeOf(dir / "clients.dat"), before); // the same file, not a new one
#endif
    ASSERT_EQ(other.open("clients.dat"), FileStatus::Ok);
}

// The order every guarantee rests on: the journal whole, flushed and named before the file
// is touched; the file changed, sized and flushed before the journal goes.
TEST(Rewrite, JournalFlushedAndNamedBeforeTheFileChanges)
{
    test::TempDir dir;
    dir.writeFile("time01.hvt", std::string(690, 'o'));
    RecordFile f(230);
    ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok);

    std::vector<RecordIoStep> steps;
    bool committedAtApply = false;
    std::vector<RecordPatch> journalled;
    std::int64_t journalledSize = -1;
    std::uintmax_t targetAtApply = 0;
    FaultScope watch([&](RecordIoStep step) {
        steps.push_back(step);
        if (step == RecordIoStep::Apply) {
            committedAtApply = test::journalCommitted(dir / "time01.hvt.hvj");
            targetAtApply = fs::file_size(dir / "time01.hvt");
            EXPECT_TRUE(decodeJournal(test::journalBody(dir / "time01.hvt.hvj"), journalled, journalledSize));
        }
        return false;
    });
    // Record 2 of 3 goes: only the tail moves.
    ASSERT_TRUE(f.removeRecord(2)) << f.lastError();
    using S = RecordIoStep;
    // After the size query: the tail read into the journal's body, flushed, and the new
    // journal's name flushed; its header committed (written, flushed); once the journal is in
    // place the tail read again to be moved up within the file; the header retired.
    const std::vector<S> expected{S::Read,  S::Write, S::Flush, S::FolderFlush, S::Commit, S::Write,
                                  S::Flush, S::Apply, S::Read,  S::Write,       S::Truncate, S::Flush,
                                  S::Retire, S::Write, S::Flush};
    ASSERT_GE(steps.size(), expected.size());
    EXPECT_EQ(std::vector<S>(steps.end() - static_cast<long>(expected.size()), steps.end()), expected);
    EXPECT_TRUE(committedAtApply);
    EXPECT_FALSE(test::journalCommitted(dir / "time01.hvt.hvj"));
    EXPECT_EQ(targetAtApply, 690u); // untouched until the journal is in place
    ASSERT_EQ(journalled.size(), 1u);
    EXPECT_EQ(journalled[0].offset, 230);
    EXPECT_EQ(journalled[0].bytes, std::string(230, 'o'));
    EXPECT_EQ(journalledSize, 460);
    EXPECT_TRUE(f.close());
    EXPECT_EQ(dir.readFile("time01.hvt"), std::string(460, 'o'));
}

TEST(Rewrite, AFailureBeforeTheJournalIsInPlaceLeavesTheOldFile)
{
    // Each the first time it comes: the journal's write, its flush, its rename, the folder.
    for (const RecordIoStep failing :
         {RecordIoStep::Write, RecordIoStep::Flush, RecordIoStep::Commit, RecordIoStep::FolderFlush}) {
        test::TempDir dir;
        const std::string old = nameBytes("Kept", 1);
        dir.writeFile("category.dat", old);
        RecordFile f(NameRecord::kLength);
        ASSERT_EQ(f.open(dir / "category.dat"), FileStatus::Ok);
        {
            bool failed = false;
            FaultScope fault([&](RecordIoStep step) { return step == failing && !std::exchange(failed, true); });
            EXPECT_FALSE(f.replaceContents(nameBytes("Lost", 1) + nameBytes("Lost", 2)));
        }
        EXPECT_FALSE(f.lastError().empty());
        EXPECT_EQ(f.lastError().find("next opened"), std::string::npos) << f.lastError();
        // Still the old file, still held and usable, and nothing left to redo it later.
        EXPECT_EQ(f.count(), 1);
        EXPECT_EQ(f.append(nameBytes("Then", 2)), 2);
        EXPECT_TRUE(f.close());
        EXPECT_EQ(dir.readFile("category.dat"), old + nameBytes("Then", 2)) << static_cast<int>(failing);
        EXPECT_EQ(filesIn(dir.path()), std::vector<fs::path>{"category.dat"}) << static_cast<int>(failing);
    }
}

// Once the journal is in place the change is decided: a failure while the file changes is
// reported, and the next open completes it.
TEST(Rewrite, AFailureWhileTheFileChangesIsCompletedByTheNextOpen)
{
    for (const RecordIoStep failing : {RecordIoStep::Write, RecordIoStep::Truncate, RecordIoStep::Flush}) {
        test::TempDir dir;
        dir.writeFile("jobnames.dat", nameBytes("One", 1) + nameBytes("Two", 2) + nameBytes("Three", 3));
        RecordFile f(NameRecord::kLength);
        ASSERT_EQ(f.open(dir / "jobnames.dat"), FileStatus::Ok);
        {
            bool applying = false;
            FaultScope fault([&](RecordIoStep step) {
                applying = applying || step == RecordIoStep::Apply;
                return applying && step == failing;
            });
            EXPECT_FALSE(f.removeRecord(1));
        }
        EXPECT_NE(f.lastError().find("next opened"), std::string::npos) << f.lastError();
        f.close();
        EXPECT_TRUE(test::journalCommitted(dir / "jobnames.dat.hvj"));
        RecordFile again(NameRecord::kLength);
        ASSERT_EQ(again.open(dir / "jobnames.dat"), FileStatus::Ok) << again.lastError();
        EXPECT_EQ(again.count(), 2);
        EXPECT_TRUE(again.close());
        EXPECT_EQ(dir.readFile("jobnames.dat"), nameBytes("Two", 2) + nameBytes("Three", 3));
        EXPECT_EQ(filesIn(dir.path()), std::vector<fs::path>{"jobnames.dat"});
    }
}

// What a process that stopped at each moment leaves, and what the next open makes of it.
TEST(Recovery, EveryOpenFinishesOrDropsWhatAStoppedRewriteLeft)
{
    const std::string old = std::string(230, 'a') + std::string(230, 'b') + std::string(230, 'c');
    const std::string fresh = std::string(230, 'a') + std::string(230, 'c');
    const std::string journal = encodeJournal({{230, std::string(230, 'c')}}, 460);
    struct Case {
        const char* what;
        std::string file;        // as the stop left it
        const char* sideName;    // what lies beside it
        std::string sideBytes;
        std::string expected;    // after the next open
    };
    const std::vector<Case> cases{
        {"stopped while writing the journal", old, "time01.hvt.hvj.new", journal.substr(0, 100), old},
        {"stopped with the journal written, before its rename", old, "time01.hvt.hvj.new", journal, old},
        {"stopped with the journal in place, file untouched", old, "time01.hvt.hvj", journal, fresh},
        {"stopped half way through the file", std::string(230, 'a') + std::string(100, 'c') + std::string(360, 'b'),
         "time01.hvt.hvj", journal, fresh},
        {"stopped before the size was set", std::string(230, 'a') + std::string(230, 'c') + std::string(230, 'c'),
         "time01.hvt.hvj", journal, fresh},
        {"stopped before the journal went", fresh, "time01.hvt.hvj", journal, fresh},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        dir.writeFile("time01.hvt", c.file);
        dir.writeFile(c.sideName, c.sideBytes);
        for (int open = 0; open < 2; ++open) { // and nothing more happens at the open after
            RecordFile f(230);
            ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok) << c.what << ": " << f.lastError();
            EXPECT_TRUE(f.close());
            EXPECT_EQ(dir.readFile("time01.hvt"), c.expected) << c.what;
            EXPECT_EQ(filesIn(dir.path()), std::vector<fs::path>{"time01.hvt"}) << c.what;
        }
    }
}

// A journal under its final name that does not read back whole means the disk broke its
// promise; the file is not guessed at, and the journal is kept for someone to look at.
TEST(Recovery, ADamagedJournalStopsTheOpenAndIsKept)
{
    test::TempDir dir;
    dir.writeFile("time01.hvt", std::string(460, 'a'));
    std::string journal = encodeJournal({{0, std::string(230, 'z')}}, 230);
    journal[40] ^= 1;
    dir.writeFile("time01.hvt.hvj", journal);
    RecordFile f(230);
    EXPECT_EQ(f.open(dir / "time01.hvt"), FileStatus::Failed);
    EXPECT_NE(f.lastError().find("damaged"), std::string::npos) << f.lastError();
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(dir.readFile("time01.hvt"), std::string(460, 'a'));
    EXPECT_EQ(dir.readFile("time01.hvt.hvj"), journal);
}

TEST(Recovery, JournalNamesNeverMeetAcrossFiles)
{
    // Whole names plus a suffix: case-differing names stay apart, short names stay beside
    // their file, and no journal matches a data file pattern.
    EXPECT_NE(journalNameFor("time01.hvt"), journalNameFor("time01.HVT"));
    EXPECT_EQ(journalNameFor(fs::path("data") / "a"), fs::path("data") / "a.hvj");
    EXPECT_EQ(journalScratchFor(fs::path("data") / "ab"), fs::path("data") / "ab.hvj.new");
    EXPECT_NE(journalNameFor("x.hvt").extension(), ".hvt");
    EXPECT_NE(journalScratchFor("x.dat").extension(), ".dat");

    std::vector<RecordPatch> patches;
    std::int64_t size = 0;
    const std::string j = encodeJournal({{5, "abc"}, {0, ""}}, 9);
    ASSERT_TRUE(decodeJournal(j, patches, size));
    EXPECT_EQ(size, 9);
    ASSERT_EQ(patches.size(), 2u);
    EXPECT_EQ(patches[0].offset, 5);
    EXPECT_EQ(patches[0].bytes, "abc");
    for (std::size_t cut = 0; cut < j.size(); ++cut)
        EXPECT_FALSE(decodeJournal(j.substr(0, cut), patches, size)) << cut;
}

// Earlier versions renamed a file aside to "<name>.replaced" while they replaced it; one that
// stopped between its renames left the whole file there.
TEST(Recovery, AFileStrandedAsideByAnEarlierVersion)
{
    {
        // The name is missing or empty: the aside contents take it back.
        test::TempDir dir;
        dir.writeFile("time01.hvt.replaced", std::string(460, 'o'));
        RecordFile f(230);
        ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok) << f.lastError();
        EXPECT_EQ(f.count(), 2);
        EXPECT_TRUE(f.close());
        EXPECT_EQ(dir.readFile("time01.hvt"), std::string(460, 'o'));
        EXPECT_EQ(filesIn(dir.path()), std::vector<fs::path>{"time01.hvt"});
    }
    {
        // The name has lines of its own: which belong where cannot be known, so both stay.
        test::TempDir dir;
        dir.writeFile("time01.hvt", std::string(230, 'n'));
        dir.writeFile("time01.hvt.replaced", std::string(460, 'o'));
        RecordFile f(230);
        ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok);
        EXPECT_TRUE(f.close());
        EXPECT_EQ(dir.readFile("time01.hvt"), std::string(230, 'n'));
        EXPECT_EQ(dir.readFile("time01.hvt.replaced"), std::string(460, 'o'));
    }
}

TEST(RemoveRecord, FirstMiddleLastAndOnly)
{
    const std::string a(230, 'a'), b(230, 'b'), c(230, 'c');
    struct Case {
        std::string file;
        std::int64_t remove;
        std::string expected;
    };
    const std::vector<Case> cases{
        {a + b + c, 1, b + c},
        {a + b + c, 2, a + c},
        {a + b + c, 3, a + b},
        {a, 1, ""},
        {a + b + "torn", 2, a}, // a torn tail goes with the rewrite
    };
    for (const Case& k : cases) {
        test::TempDir dir;
        dir.writeFile("time01.hvt", k.file);
        RecordFile f(230);
        ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok);
        EXPECT_FALSE(f.removeRecord(0));
        EXPECT_FALSE(f.removeRecord(4));
        ASSERT_TRUE(f.removeRecord(k.remove)) << f.lastError();
        EXPECT_TRUE(f.close());
        EXPECT_EQ(dir.readFile("time01.hvt"), k.expected) << k.remove;
        EXPECT_TRUE(fs::exists(dir / "time01.hvt")); // emptied, never removed
    }
}

// An append that fails is taken back, so the line is certainly absent and a retry cannot
// post it twice; only when taking it back fails too is the line's state unknown.
TEST(SettledAppend, AFailedAppendIsTakenBackOrSaidToBeUnknown)
{
    struct Case {
        const char* what;
        std::vector<RecordIoStep> failing; // every call of these
        bool unknown;
    };
    const std::vector<Case> cases{
        {"write fails", {RecordIoStep::Write}, false},
        {"flush fails", {RecordIoStep::Flush}, true}, // the flush after taking back fails too
        {"write and the cut fail", {RecordIoStep::Write, RecordIoStep::Truncate}, true},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        dir.writeFile("time01.hvt", std::string(230, 'o'));
        RecordFile f(230);
        ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok);
        {
            FaultScope fault([&](RecordIoStep s) {
                return std::find(c.failing.begin(), c.failing.end(), s) != c.failing.end();
            });
            EXPECT_EQ(f.append(std::string(230, 'n')), 0) << c.what;
        }
        EXPECT_EQ(f.stateUnknown(), c.unknown) << c.what;
        if (c.unknown)
            EXPECT_NE(f.lastError().find("not known"), std::string::npos) << f.lastError();
        else
            EXPECT_EQ(f.count(), 1) << c.what;
        EXPECT_TRUE(f.close());
    }
    {
        // The flush fails once: the line is cut off again and flushed.
        test::TempDir dir;
        dir.writeFile("time01.hvt", std::string(230, 'o'));
        RecordFile f(230);
        ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok);
        {
            bool failed = false;
            FaultScope fault([&](RecordIoStep s) { return s == RecordIoStep::Flush && !std::exchange(failed, true); });
            EXPECT_EQ(f.append(std::string(230, 'n')), 0);
        }
        EXPECT_FALSE(f.stateUnknown());
        EXPECT_EQ(f.count(), 1);
        EXPECT_EQ(f.append(std::string(230, 'n')), 2);
        EXPECT_TRUE(f.close());
        EXPECT_EQ(dir.readFile("time01.hvt"), std::string(230, 'o') + std::string(230, 'n'));
    }
}

// Several whole records go in as one append: all of them, or after a failure none.
TEST(SettledAppend, SeveralRecordsGoInTogetherOrNotAtAll)
{
    test::TempDir dir;
    dir.writeFile("clients.dat", std::string(32, 'o'));
    RecordFile f(32);
    ASSERT_EQ(f.open(dir / "clients.dat"), FileStatus::Ok);
    {
        FaultScope fault(RecordIoStep::Write);
        EXPECT_EQ(f.append(std::string(3 * 32, 'x')), 0);
    }
    EXPECT_FALSE(f.stateUnknown());
    EXPECT_EQ(f.count(), 1);
    EXPECT_EQ(f.append(std::string(32 + 16, 'h')), 0) << "a torn record is no record";
    EXPECT_EQ(f.append(std::string()), 0);
    EXPECT_EQ(f.count(), 1);
    EXPECT_EQ(f.append(std::string(32, 'a') + std::string(32, 'b') + std::string(32, 'c')), 2);
    EXPECT_EQ(f.append(std::string(32, 'd')), 5);
    EXPECT_TRUE(f.close());
    EXPECT_EQ(dir.readFile("clients.dat"), std::string(32, 'o') + std::string(32, 'a') + std::string(32, 'b') +
                                                 std::string(32, 'c') + std::string(32, 'd'));
}

TEST(Rewrite, NeedsTheFileOpen)
{
    test::TempDir dir;
    RecordFile f(32);
    EXPECT_FALSE(f.replaceContents(nameBytes("Nowhere", 1)));
    EXPECT_TRUE(filesIn(dir.path()).empty());
}

// An open caught between its open and its lock while a rewrite runs: it finds the file in
// use, and the file it then opens is the rewritten one, under the same name.
TEST(Rewrite, AnOpenDuringARewriteIsInUseAndThenSeesTheNewFile)
{
    test::TempDir dir;
    dir.writeFile("time01.hvt", std::string(690, 'o'));
    RecordFile deleter(230);
    ASSERT_EQ(deleter.open(dir / "time01.hvt"), FileStatus::Ok);
    RecordFile poster(230);
    FileStatus duringApply = FileStatus::Ok;
    {
        bool once = false;
        FaultScope seam([&](RecordIoStep step) {
            if (step == RecordIoStep::Apply && !std::exchange(once, true))
                duringApply = poster.open(dir / "time01.hvt");
            return false;
        });
        ASSERT_TRUE(deleter.removeRecord(1));
    }
    EXPECT_EQ(duringApply, FileStatus::InUse);
    EXPECT_TRUE(deleter.close());
    ASSERT_EQ(poster.open(dir / "time01.hvt"), FileStatus::Ok);
    EXPECT_EQ(poster.append(std::string(230, 'p')), 3);
    EXPECT_TRUE(poster.close());
    EXPECT_EQ(dir.readFile("time01.hvt"), std::string(460, 'o') + std::string(230, 'p'));
    EXPECT_EQ(filesIn(dir.path()), std::vector<fs::path>{"time01.hvt"});
}

TEST(ReplaceContents, PostingWhileAnotherProcessKeepsReplacingLosesNoLine)
{
    test::TempDir dir(test::TempDir::quickBase());
    const auto file = dir / "time01.hvt";
    const auto stop = dir / "writers.done";
    constexpr int kWriters = 3;
    constexpr int kLines = 150;
    constexpr int kReplacements = 1000;
#ifdef _WIN32
    // Windows holds the file from the open itself; each retry costs a trip to the Wine server.
    const std::vector<std::string> pacing{"0", "500", "100", "0"};
#else
    // Writers retry at once and take a while between open and lock, so they are often
    // caught with the file open while the rewriter changes it.
    const std::vector<std::string> pacing{"0", "500", "0", "200"};
#endif
    {
        test::ChildProcess replacer(test::buildPath(HORAVIA_REPLACE_RECORDS_EXE),
                                    {"same", file.string(), "230", std::to_string(kReplacements), stop.string()});
        ASSERT_TRUE(replacer.started());
        std::vector<std::unique_ptr<test::ChildProcess>> writers;
        for (int w = 1; w <= kWriters; ++w) {
            std::vector<std::string> arguments{file.string(), std::to_string(w), std::to_string(kLines)};
            arguments.insert(arguments.end(), pacing.begin(), pacing.end());
            writers.push_back(
                std::make_unique<test::ChildProcess>(test::buildPath(HORAVIA_APPEND_RECORDS_EXE), arguments));
            ASSERT_TRUE(writers.back()->started());
        }
        for (auto& w : writers)
            EXPECT_EQ(w->wait(), 0);
        dir.writeFile("writers.done", "");
        EXPECT_EQ(replacer.wait(), 0); // it did at least kReplacements, each one checked
    }

    std::vector<EntryRecord> lines;
    ASSERT_EQ(readAllRecords(file, lines), FileStatus::Ok);
    std::map<int, std::vector<int>> byWriter;
    for (const EntryRecord& r : lines)
        byWriter[r.EmployeeNo].push_back(static_cast<int>(r.Hours.raw / 10000));
    std::vector<int> expected(kLines);
    for (int i = 0; i < kLines; ++i)
        expected[static_cast<std::size_t>(i)] = i + 1;
    ASSERT_EQ(static_cast<int>(byWriter.size()), kWriters);
    for (const auto& [w, seen] : byWriter)
        EXPECT_EQ(seen, expected) << "writer " << w;
}

// A crash or task manager at any point of a rewrite leaves the complete old or the complete
// new file under the name once it is next opened.
TEST(ReplaceContents, AProcessKilledAtAnyMomentLeavesTheOldOrTheNewFile)
{
    test::TempDir dir;
    const auto file = dir / "time01.hvt";
    const std::string a(23000, 'a');
    const std::string b(46000, 'b');
    dir.writeFile("time01.hvt", a);
#ifdef _WIN32
    // Starting a process under Wine takes a good part of a second, so fewer, later kills.
    constexpr int kTrials = 25;
    std::uniform_int_distribution<int> micros(150000, 600000);
#else
    constexpr int kTrials = 200;
    std::uniform_int_distribution<int> micros(0, 4000);
#endif
    std::mt19937 random(12345);
    int sawA = 0, sawB = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        test::ChildProcess child(test::buildPath(HORAVIA_REPLACE_RECORDS_EXE),
                                {"flip", file.string(), std::to_string(a.size()), std::to_string(b.size())});
        ASSERT_TRUE(child.started());
        // The kill lands a random moment after one of the first replacements has ended, whether
        // the machine is idle or so busy that a child takes longer to start than the random wait.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::uintmax_t shown = a.size();
        for (int changes = 1 + trial % 3; changes > 0;) {
            std::error_code ec;
            const std::uintmax_t size = std::filesystem::file_size(file, ec);
            if (!ec && (size == a.size() || size == b.size()) && size != shown) {
                shown = size;
                --changes;
                continue;
            }
            ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "trial " << trial << ": no replacement seen";
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(micros(random)));
        child.kill();
        // A kill while the file was being changed leaves the journal; the next open redoes it.
        {
            RecordFile f(1);
            ASSERT_EQ(f.open(file), FileStatus::Ok) << f.lastError();
            ASSERT_TRUE(f.close());
        }
        const std::string now = dir.readFile("time01.hvt");
        ASSERT_TRUE(now == a || now == b) << "trial " << trial << ": " << now.size() << " bytes";
        (now == a ? sawA : sawB) += 1;
    }
    // Both outcomes seen: the kills did land while replacements were under way.
    EXPECT_GT(sawA, 0);
    EXPECT_GT(sawB, 0);
    // Nothing is left beside the file once it has been opened.
    RecordFile f(1);
    ASSERT_EQ(f.open(file), FileStatus::Ok);
    ASSERT_TRUE(f.replaceContents("done"));
    EXPECT_TRUE(f.close());
    EXPECT_EQ(filesIn(dir.path()), std::vector<fs::path>{"time01.hvt"});
}

