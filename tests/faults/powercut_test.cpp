// Power cuts simulated at every change the record layer makes while deleting, marking,
// restoring, posting and rebuilding the lists, and while an open finishes what a crash left (see simulateddisk.h): whatever reached the disk, once the files are
// next opened each is byte for byte the old or the new one: a line reported as posted is
// there, and a line being posted is whole or absent, never torn. A kill keeps the system's cache, so only this shows that the flushes (of the files
// and of the folder around the journal's arrival and removal) are in the right places.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backup/backup.h"
#include "faultlines.h"
#include "faultscope.h"
#include "mainwin/listrebuild.h"
#include "realflushes.h"
#include "records/recordfile.h"
#include "records/recordjournal.h"
#include "reports/deletedlines.h"
#include "reports/marking.h"
#include "reports/reportdelete.h"
#include "sidefiles.h"
#include "simulateddisk.h"
#include "tempdir.h"

namespace fs = std::filesystem;
using namespace horavia;

namespace {

constexpr int kCuts = 200;

using Folder = std::map<std::string, std::string>; // file name -> contents; missing = empty

// One operation: the folder states it goes through, each reached when it reports the step
// before done, and how to run it (returning how many steps it reported done).
struct PowerCutCase {
    std::string name;
    std::vector<Folder> states;
    // Each file on its own is old or new (a restore rewrites file after file); otherwise the
    // whole folder is the state reported last or the next one.
    bool fileByFile = false;
    // Changes that fail as I/O errors would, in every run.
    std::function<bool(const RecordIoChange&)> refuse;
    // Large rewrites keep a spare journal beside the file: it may be left, in any state.
    bool spare = false;
    // What the folder holds before the run (side files too) when that is not states.front():
    // what a crash left for the run's first open to finish.
    Folder start;
    // Run on the folder before the disk is watched: a kill loses nothing from the cache, so
    // what it leaves is taken as on disk.
    std::function<void(const fs::path& data)> prepare;
    std::function<int(const fs::path& data)> run;
    // What the next user does before the folder is looked at, past what every open does (a
    // change that spans two files is settled by the program's next action on them).
    std::function<void(const fs::path& data)> settle;
};

std::string readBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void setFolder(const fs::path& data, const Folder& state)
{
    for (const auto& entry : fs::directory_iterator(data))
        fs::remove(entry.path());
    for (const auto& [name, bytes] : state)
        if (!bytes.empty())
            std::ofstream(data / name, std::ios::binary) << bytes;
}

std::string entries(int first, int last, int writer = 1)
{
    std::string bytes;
    for (int i = first; i <= last; ++i)
        bytes += encode(test::faultLine(writer, i));
    return bytes;
}

std::string names(int count, const std::string& stem)
{
    std::string bytes;
    for (int i = 1; i <= count; ++i)
        bytes += encode(NameRecord{stem + " " + std::to_string(i), std::int16_t(i)});
    return bytes;
}

// What the next user finds: the open of each data file finishes or drops what a cut left.
void openEach(const fs::path& data, const Folder& anyState)
{
    for (const auto& [name, bytes] : anyState) {
        RecordFile f(1);
        ASSERT_EQ(f.open(data / name), FileStatus::Ok) << f.lastError();
        ASSERT_TRUE(f.close());
    }
}

bool endsWith(const std::string& name, const std::string& end)
{
    return name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

// The data files as the next user reads them; a side file left over fails the test.
Folder dataFiles(const fs::path& data, const Folder& anyState)
{
    Folder now;
    for (const auto& entry : fs::directory_iterator(data)) {
        // The journal and the append note stay beside their file.
        std::string name = entry.path().filename().string();
        if (endsWith(name, ".hva") || endsWith(name, ".hvj"))
            name.resize(name.size() - 4);
        EXPECT_TRUE(anyState.count(name)) << entry.path().filename() << " left in the folder";
    }
    for (const auto& [name, bytes] : anyState)
        now[name] = fs::exists(data / name) ? readBytes(data / name) : std::string();
    return now;
}

std::string describe(const Folder& now, const std::vector<Folder>& states)
{
    std::string out;
    for (const auto& [name, bytes] : now) {
        out += "\n  " + name + ": " + std::to_string(bytes.size()) + " bytes, state";
        bool any = false;
        for (std::size_t s = 0; s < states.size(); ++s)
            if (states[s].at(name) == bytes) {
                out += " " + std::to_string(s);
                any = true;
            }
        if (!any)
            out += " none";
    }
    return out;
}

void cutRepeatedly(const PowerCutCase& c, std::uint64_t seed)
{
    test::TempDir dir(test::TempDir::quickBase());
    const fs::path data = dir / "data";
    fs::create_directories(data);
    const Folder& first = c.states.front();
    const Folder& start = c.start.empty() ? first : c.start;
    const auto setUp = [&] {
        setFolder(data, start);
        if (c.prepare)
            c.prepare(data);
    };
    const int last = static_cast<int>(c.states.size()) - 1;

    // Uncut, to count the changes and to check the states the case names.
    long changes = 0;
    {
        setUp();
        test::SimulatedDisk disk(data, seed);
        disk.refuse(c.refuse);
        const test::RealFlushes before = test::realFlushes();
        ASSERT_EQ(c.run(data), last);
        ASSERT_EQ(disk.blindSpot(), "");
        // Every flush the simulated disk counted on was made for real, and no other.
        const test::RealFlushes made = test::realFlushes();
        EXPECT_EQ(made.files - before.files, disk.fileFlushes()) << "file flushes announced but not made";
        EXPECT_EQ(made.folders - before.folders, disk.folderFlushes()) << "folder flushes announced but not made";
        changes = disk.changes();
        ASSERT_EQ(dataFiles(data, first), c.states.back())
            << describe(dataFiles(data, first), c.states);
    }

    int old = 0, reached = 0, torn = 0, lostNames = 0, cutRecoveries = 0;
    for (int trial = 0; trial < kCuts; ++trial) {
        SCOPED_TRACE("power cut " + std::to_string(trial));
        setUp();
        int reported = 0;
        {
            test::SimulatedDisk disk(data, seed + static_cast<std::uint64_t>(trial));
            disk.refuse(c.refuse);
            // Before each change in turn, and once after the last (the folder's names may
            // still wait in the cache).
            disk.cutBefore(1 + trial % (changes + 1));
            reported = c.run(data);
            ASSERT_EQ(disk.blindSpot(), "");
            disk.leaveWhatReachedTheDisk();
            torn += disk.tornFiles();
            lostNames += disk.lostNameChanges();
        }
        // Every third time the power fails again while the next open recovers.
        if (trial % 3 == 2) {
            test::SimulatedDisk disk(data, seed * 7 + static_cast<std::uint64_t>(trial));
            disk.cutBefore(1 + trial / 3 % 6);
            for (const auto& [name, bytes] : first) {
                RecordFile f(1);
                (void)f.open(data / name);
            }
            ASSERT_EQ(disk.blindSpot(), "");
            cutRecoveries += disk.powerFailed() ? 1 : 0;
            disk.leaveWhatReachedTheDisk();
        }
        openEach(data, first);
        if (c.settle)
            c.settle(data);
        if (testing::Test::HasFatalFailure())
            return;
        const Folder now = dataFiles(data, first);
        if (c.fileByFile) {
            for (const auto& [name, bytes] : now) {
                const bool isNew = bytes == c.states.back().at(name);
                ASSERT_TRUE(isNew || (reported < last && bytes == first.at(name)))
                    << name << " is neither old nor new, " << reported << " steps reported"
                    << describe(now, c.states);
            }
            (now == first ? old : reached) += 1;
        } else {
            const Folder& done = c.states[static_cast<std::size_t>(reported)];
            const bool isReported = now == done;
            const bool isNext = reported < last && now == c.states[static_cast<std::size_t>(reported) + 1];
            // A line being posted when the power failed is whole or absent, never torn, whether
            // or not it was reported.
            ASSERT_TRUE(isReported || isNext)
                << reported << " steps reported done, the folder holds" << describe(now, c.states);
            (isReported ? old : reached) += 1;
        }
    }
    std::printf("%s: %d power cuts over %ld changes (%d more during the recovery), %d files torn and %d name "
                "changes lost by the cache; afterwards %d as last reported, %d one step further, none torn\n",
                c.name.c_str(), kCuts, changes, cutRecoveries, torn, lostNames, old, reached);
    EXPECT_GT(torn, 0) << "no cut tore a file";
    EXPECT_GT(old, 0);
    EXPECT_GT(reached, 0);
}

ReportGrid everyNth(const std::string& bytes, int nth)
{
    ReportGrid grid;
    grid.beginReport();
    const int count = static_cast<int>(bytes.size() / EntryRecord::kLength);
    for (int n = nth; n <= count; n += nth)
        grid.addEntry(decodeEntry(bytes.substr(static_cast<std::size_t>(n - 1) * EntryRecord::kLength,
                                               EntryRecord::kLength)),
                      n);
    return grid;
}

} // namespace

// 30 lines of 230 bytes: a deletion near the start moves most of the file, over many sectors.
TEST(PowerCut, deletingAnEntryLeavesTheOldOrTheNewFile)
{
    PowerCutCase c;
    c.name = "deleting an entry";
    const std::string before = entries(1, 30);
    c.states = {{{"time01.hvt", before}}, {{"time01.hvt", entries(1, 3) + entries(5, 30)}}};
    c.run = [](const fs::path& data) {
        return deleteEntryRecord(data / "time01.hvt", 4, [](const EntryRecord&) { return true; }).status ==
                       DeleteStatus::Deleted
                   ? 1
                   : 0;
    };
    cutRepeatedly(c, 1001);
}

// A deletion keeps the line beside the entry file first: whatever a cut leaves, once the next
// user has listed the kept lines the line is in the entry file or kept, never both, never
// neither.
namespace {

const DeletionStamp kCutStamp{{{2026, 12, 18}, 9, 41, 0}, "machine-a"};

std::string keptFourth()
{
    KeptLine k;
    k.deletedAt = kCutStamp.when;
    k.machine = kCutStamp.machine;
    k.recordNumber = 4;
    k.line = entries(4, 4);
    k.before = entries(3, 3);
    k.follower = entries(5, 5);
    return encodeKeptLine(k);
}

void listKept(const fs::path& data)
{
    ASSERT_EQ(listKeptLines(data / "time01.hvt").status, FileStatus::Ok);
}

} // namespace

TEST(PowerCut, aDeletedLineIsKeptOrStillInTheFile)
{
    PowerCutCase c;
    c.name = "deleting an entry, keeping it";
    c.states = {{{"time01.hvt", entries(1, 30)}, {"time01-deleted.dat", ""}},
                {{"time01.hvt", entries(1, 3) + entries(5, 30)}, {"time01-deleted.dat", keptFourth()}}};
    c.run = [](const fs::path& data) {
        return deleteEntryRecord(data / "time01.hvt", 4, [](const EntryRecord&) { return true; }, &kCutStamp).status ==
                       DeleteStatus::Deleted
                   ? 1
                   : 0;
    };
    c.settle = listKept;
    cutRepeatedly(c, 1051);
}

// Put back, then a line posted: the line is back or still kept, and the posted line stays.
TEST(PowerCut, aLinePutBackIsInTheFileOrStillKept)
{
    PowerCutCase c;
    c.name = "putting a kept entry back, then posting";
    const std::string deleted = entries(1, 3) + entries(5, 30);
    c.states = {{{"time01.hvt", deleted}, {"time01-deleted.dat", keptFourth()}},
                {{"time01.hvt", entries(1, 30)}, {"time01-deleted.dat", ""}},
                {{"time01.hvt", entries(1, 31)}, {"time01-deleted.dat", ""}}};
    c.run = [](const fs::path& data) {
        const fs::path file = data / "time01.hvt";
        const KeptEntries kept = listKeptLines(file);
        if (kept.status != FileStatus::Ok || kept.lines.size() != 1 ||
            putBackKeptLine(file, kept.lines[0], false).status != PutBackStatus::PutBack)
            return 0;
        return appendRecord(file, test::faultLine(1, 31)) == FileStatus::Ok ? 2 : 1;
    };
    c.settle = listKept;
    cutRepeatedly(c, 1061);
}

// A line posted right after a deletion: a journal whose removal had not reached the disk
// would be redone at the next open and cut the posted line off.
TEST(PowerCut, aLinePostedAfterADeletionIsKept)
{
    PowerCutCase c;
    c.name = "deleting, then posting";
    const std::string deleted = entries(1, 3) + entries(5, 30);
    c.states = {{{"time01.hvt", entries(1, 30)}},
                {{"time01.hvt", deleted}},
                {{"time01.hvt", deleted + encode(test::faultLine(1, 31))}}};
    c.run = [](const fs::path& data) {
        const fs::path file = data / "time01.hvt";
        if (deleteEntryRecord(file, 4, [](const EntryRecord&) { return true; }).status != DeleteStatus::Deleted)
            return 0;
        return appendRecord(file, test::faultLine(1, 31)) == FileStatus::Ok ? 2 : 1;
    };
    cutRepeatedly(c, 1201);
}

// The line just posted is marked, then another is posted: what the first post wrote down
// about its line must not outlive the marking, or the next open would take the marked line
// for a torn one and cut it off.
TEST(PowerCut, aLinePostedThenMarkedIsKept)
{
    PowerCutCase c;
    c.name = "posting, marking that line, posting";
    const std::string posted = entries(1, 31);
    EntryRecord marked = test::faultLine(1, 31);
    marked.Marked = 1;
    const std::string afterMark = entries(1, 30) + encode(marked);
    c.states = {{{"time01.hvt", entries(1, 30)}},
                {{"time01.hvt", posted}},
                {{"time01.hvt", afterMark}},
                {{"time01.hvt", afterMark + encode(test::faultLine(1, 32))}}};
    const ReportGrid grid = everyNth(posted, 31);
    c.run = [grid](const fs::path& data) {
        const fs::path file = data / "time01.hvt";
        if (appendRecord(file, test::faultLine(1, 31)) != FileStatus::Ok)
            return 0;
        if (markEntries(file, grid).status != MarkStatus::Marked)
            return 1;
        return appendRecord(file, test::faultLine(1, 32)) == FileStatus::Ok ? 3 : 2;
    };
    cutRepeatedly(c, 1301);
}

// Every journal counted large: the first deletion leaves its journal as the spare, the second
// writes its shorter journal over it and cuts it to size. A cut at any moment of that leaves
// the spare torn or half cut at worst, which is never redone; and the spare, once taken back
// to the scratch name, is never brought back as the journal to cut the posted line off.
TEST(PowerCut, deletionsOverTheSpareJournalLeaveTheOldOrTheNewFile)
{
    test::SpareJournalScope everyJournal(1);
    PowerCutCase c;
    c.name = "deleting twice over the spare journal, then posting";
    c.spare = true;
    const std::string once = entries(1, 1) + entries(3, 30);
    const std::string twice = entries(1, 1) + entries(3, 19) + entries(21, 30);
    c.states = {{{"time01.hvt", entries(1, 30)}},
                {{"time01.hvt", once}},
                {{"time01.hvt", twice}},
                {{"time01.hvt", twice + encode(test::faultLine(1, 31))}}};
    c.run = [](const fs::path& data) {
        const fs::path file = data / "time01.hvt";
        const auto any = [](const EntryRecord&) { return true; };
        if (deleteEntryRecord(file, 2, any).status != DeleteStatus::Deleted)
            return 0;
        if (deleteEntryRecord(file, 19, any).status != DeleteStatus::Deleted)
            return 1;
        return appendRecord(file, test::faultLine(1, 31)) == FileStatus::Ok ? 3 : 2;
    };
    cutRepeatedly(c, 1401);
}

TEST(PowerCut, deletingTheOnlyEntryLeavesItOrAnEmptyFile)
{
    PowerCutCase c;
    c.name = "deleting the only entry";
    c.states = {{{"time01.hvt", entries(1, 1)}}, {{"time01.hvt", ""}}};
    c.run = [](const fs::path& data) {
        return deleteEntryRecord(data / "time01.hvt", 1, [](const EntryRecord&) { return true; }).status ==
                       DeleteStatus::FileRemoved
                   ? 1
                   : 0;
    };
    cutRepeatedly(c, 1501);
}

TEST(PowerCut, markingLeavesNoneOrEveryListedEntryMarked)
{
    PowerCutCase c;
    c.name = "marking";
    const std::string before = entries(1, 30);
    std::string after = before;
    for (int n = 3; n <= 30; n += 3) {
        EntryRecord r = test::faultLine(1, n);
        r.Marked = 1;
        after.replace(static_cast<std::size_t>(n - 1) * EntryRecord::kLength, EntryRecord::kLength, encode(r));
    }
    c.states = {{{"time01.hvt", before}}, {{"time01.hvt", after}}};
    const ReportGrid grid = everyNth(before, 3);
    c.run = [grid](const fs::path& data) {
        return markEntries(data / "time01.hvt", grid).status == MarkStatus::Marked ? 1 : 0;
    };
    cutRepeatedly(c, 2001);
}

// Three files replaced (one shrinking, one growing) and one brought anew.
TEST(PowerCut, restoringLeavesEachFileOldOrRestored)
{
    test::TempDir source;
    const Folder archived = {{"clients.dat", names(12, "Client")},
                             {"category.dat", names(2, "Cat")},
                             {"time01.hvt", entries(1, 25, 2)},
                             {"time02.hvt", entries(1, 9, 3)}};
    for (const auto& [name, bytes] : archived)
        std::ofstream(source / name, std::ios::binary) << bytes;
    const fs::path archive = source.path() / "backup.zip";
    ASSERT_EQ(BackupDataFiles(archive, source.path()), ZipResult::Ok);
    for (const auto& [name, bytes] : archived)
        fs::remove(source / name);

    PowerCutCase c;
    c.name = "restoring";
    c.fileByFile = true;
    c.states = {{{"clients.dat", names(20, "Old client")},
                 {"category.dat", names(1, "Old")},
                 {"time01.hvt", entries(1, 12)},
                 {"time02.hvt", ""}},
                archived};
    c.run = [archive](const fs::path& data) { return RestoreDataFiles(archive, data) == ZipResult::Ok ? 1 : 0; };
    cutRepeatedly(c, 3001);
}

// Four lines posted one by one to "time02.hvt", which holds `already` lines first (none: it
// does not exist yet): every line reported posted is there, and at most the one being posted besides.
namespace {

PowerCutCase postingCase(const char* name, int already)
{
    PowerCutCase c;
    c.name = name;
    constexpr int kLines = 4;
    for (int n = 0; n <= kLines; ++n)
        c.states.push_back({{"time02.hvt", entries(1, already + n)}});
    c.run = [already](const fs::path& data) {
        int posted = 0;
        while (posted < kLines &&
               appendRecord(data / "time02.hvt", test::faultLine(1, already + 1 + posted)) == FileStatus::Ok)
            ++posted;
        return posted;
    };
    return c;
}

} // namespace

TEST(PowerCut, postingNeverLosesALineReportedPosted)
{
    PowerCutCase c = postingCase("posting", 0);
    cutRepeatedly(c, 4001);
}

TEST(PowerCut, postingToAFileWithLinesNeverLosesALineReportedPosted)
{
    PowerCutCase c = postingCase("posting to a file with lines", 7);
    cutRepeatedly(c, 5001);
}

// The F10 list rebuild creates the missing lists under one flush of their folder and settles
// the four appends together: each list still gains all of its missing names or none, never a
// torn record, and a rebuild reported complete is on disk whole.
TEST(PowerCut, rebuildingTheListsLeavesEachListWithoutOrWithAllItsNewNames)
{
    std::string lines;
    for (int i = 1; i <= 120; ++i) {
        EntryRecord r = test::faultLine(1 + i % 5, i);
        r.ClientName = "Client " + std::to_string(i % 40);
        r.CategoryName = "Category " + std::to_string(i % 9);
        r.JobName = i % 3 ? "Job " + std::to_string(i % 25) : " N/A";
        lines += encode(r);
    }
    // One list with names of its own, the others missing.
    const Folder before = {{"time01.hvt", lines},
                           {"clients.dat", names(3, "Client")},
                           {"category.dat", ""},
                           {"jobnames.dat", ""},
                           {"employ.dat", ""}};
    Folder after;
    {
        test::TempDir scratch(test::TempDir::quickBase());
        setFolder(scratch.path(), before);
        ASSERT_TRUE(RebuildListFiles(scratch.path()).complete());
        for (const auto& [name, bytes] : before)
            after[name] = readBytes(scratch / name);
    }
    PowerCutCase c;
    c.name = "list rebuild";
    c.states = {before, after};
    c.fileByFile = true;
    c.run = [](const fs::path& data) { return RebuildListFiles(data).complete() ? 1 : 0; };
    cutRepeatedly(c, 6001);
}

// Another machine takes a list the rebuild has just created, before the rebuild locks it: that
// list's folder is flushed at once, for the other machine may post to it; the notes of the
// other new lists still reach the disk, with their names, before those lists grow.
TEST(PowerCut, aRebuildWhoseNewListAnotherMachineTookLeavesTheOthersWhole)
{
    std::string lines;
    for (int i = 1; i <= 60; ++i) {
        EntryRecord r = test::faultLine(1 + i % 5, i);
        r.ClientName = "Client " + std::to_string(i % 20);
        r.CategoryName = "Category " + std::to_string(i % 9);
        r.JobName = i % 3 ? "Job " + std::to_string(i % 25) : " N/A";
        lines += encode(r);
    }
    const Folder before = {{"time01.hvt", lines}, {"clients.dat", ""}, {"category.dat", ""},
                           {"jobnames.dat", ""},  {"employ.dat", ""}};
    // The rebuild, with "clients.dat" taken by another machine as the rebuild locks its first list.
    const auto run = [](const fs::path& data) {
        std::optional<RecordFile> other;
        bool taking = false;
        test::FaultScope takeIt([&](RecordIoStep step) {
            if (step == RecordIoStep::Opened && !other && !taking) {
                taking = true;
                other.emplace(NameRecord::kLength);
                (void)other->open(data / "clients.dat");
            }
            return false;
        });
        const RebuildOutcome outcome = RebuildListFiles(data);
        if (other)
            other->close();
        // Every list but the taken one rebuilt.
        return !outcome.lists.empty() && std::all_of(outcome.lists.begin(), outcome.lists.end(), [](const ListRebuild& l) {
            return l.file == "clients.dat" ? l.status == FileStatus::InUse : l.status == FileStatus::Ok;
        });
    };
    Folder after;
    {
        test::TempDir scratch(test::TempDir::quickBase());
        setFolder(scratch.path(), before);
        EXPECT_TRUE(run(scratch.path())); // all but the taken list
        for (const auto& [name, bytes] : before)
            after[name] = readBytes(scratch / name);
    }
    ASSERT_TRUE(after.at("clients.dat").empty());
    ASSERT_FALSE(after.at("category.dat").empty());
    PowerCutCase c;
    c.name = "list rebuild with a list taken";
    c.states = {before, after};
    c.fileByFile = true;
    c.run = [run](const fs::path& data) { return run(data) ? 1 : 0; };
    cutRepeatedly(c, 7001);
}

// What an open finishes must be on disk before it returns: a power cut just after it (a line
// posted meanwhile, or not yet) must not bring back what the open finished. Without the
// flush of the redone file, the disk could hold the retired journal beside a half-changed
// file; nothing would redo it again.
TEST(PowerCut, aRewriteAnOpenCompletedStaysCompleted)
{
    const std::string before = entries(1, 30);
    const std::string deleted = entries(1, 3) + entries(5, 30);
    const std::string posted = deleted + encode(test::faultLine(1, 31));
    // A deletion of line 4 killed after its commit, at the step named.
    const auto killedAt = [](RecordIoStep killed) {
        return [killed](const fs::path& data) {
            bool applying = false;
            test::FaultScope kill([&](RecordIoStep step) {
                applying = applying || step == RecordIoStep::Apply;
                return applying && step == killed;
            });
            const DeleteResult outcome = deleteEntryRecord(data / "time01.hvt", 4, [](const EntryRecord&) { return true; });
            ASSERT_EQ(outcome.status, DeleteStatus::Failed);
            ASSERT_TRUE(test::journalCommitted(data / "time01.hvt.hvj"));
        };
    };
    struct Stopped {
        const char* what;
        Folder start;
        std::function<void(const fs::path&)> prepare;
    };
    const std::vector<Stopped> stopped{
        {"a deletion killed before it changed the file", {{"time01.hvt", before}}, killedAt(RecordIoStep::Write)},
        {"a deletion killed before it cut the file to size", {{"time01.hvt", before}}, killedAt(RecordIoStep::Truncate)},
        {"an earlier version's journal of a deletion",
         {{"time01.hvt", before},
          {"time01.hvt.hvj", encodeJournal({{3 * EntryRecord::kLength, entries(5, 30)}}, 29 * EntryRecord::kLength)}},
         {}},
    };
    std::uint64_t seed = 8001;
    for (const Stopped& s : stopped) {
        SCOPED_TRACE(s.what);
        PowerCutCase c;
        c.name = std::string("opening after ") + s.what + ", then posting";
        c.start = s.start;
        c.prepare = s.prepare;
        // Whatever the open reached, the next open completes the deletion.
        c.states = {{{"time01.hvt", deleted}}, {{"time01.hvt", deleted}}, {{"time01.hvt", posted}}};
        c.run = [](const fs::path& data) {
            const fs::path file = data / "time01.hvt";
            RecordFile f(EntryRecord::kLength);
            if (f.open(file) != FileStatus::Ok || !f.close())
                return 0;
            return appendRecord(file, test::faultLine(1, 31)) == FileStatus::Ok ? 2 : 1;
        };
        cutRepeatedly(c, seed);
        seed += 100;
        if (HasFatalFailure())
            return;
    }
}


// A torn line the open cut off must stay cut off. The note that described it stops doing so
// once something else is written down beside the file: here an earlier version's note, made
// void by the header a failed rewrite leaves in the journal when it withdraws its commit.
// Without the flush of the cut, the torn bytes could come back with nothing left to say what
// they are, and stay at the end of the file.
TEST(PowerCut, aTornLineAnOpenCutOffStaysCutOff)
{
    const std::string line4 = encode(test::faultLine(9, 4)); // another machine's, torn
    PowerCutCase c;
    c.name = "opening a file with a torn line, a rewrite withdrawn, then posting";
    c.start = {{"time01.hvt", entries(1, 3) + line4.substr(0, 100)},
               {"time01.hvt.hva", test::earlierNote(3 * EntryRecord::kLength, line4)}};
    c.states = {{{"time01.hvt", entries(1, 3)}}, {{"time01.hvt", entries(1, 4)}}};
    c.run = [](const fs::path& data) {
        const fs::path file = data / "time01.hvt";
        {
            RecordFile f(EntryRecord::kLength);
            if (f.open(file) != FileStatus::Ok)
                return 0;
            EntryRecord marked = test::faultLine(1, 2);
            marked.Marked = 1;
            test::FaultScope commitFails(RecordIoStep::Commit);
            EXPECT_FALSE(f.write(2, encode(marked)));
        }
        return appendRecord(file, test::faultLine(1, 4)) == FileStatus::Ok ? 1 : 0;
    };
    cutRepeatedly(c, 9001);
}

// A file removed by hand (its side files stay beside it, as they always do) and posted to
// again: the open that makes it anew flushes its name to disk; the append note, which is not
// new, brings no flush of the folder with it.
TEST(PowerCut, postingToAFileMadeAnewNeverLosesALineReportedPosted)
{
    PowerCutCase c = postingCase("posting to a file removed by hand", 0);
    c.start = {{"time02.hvt", entries(1, 2)}};
    c.prepare = [](const fs::path& data) {
        ASSERT_EQ(appendRecord(data / "time02.hvt", test::faultLine(1, 3)), FileStatus::Ok);
        fs::remove(data / "time02.hvt");
        ASSERT_TRUE(fs::exists(data / "time02.hvt.hva"));
    };
    cutRepeatedly(c, 10001);
}
