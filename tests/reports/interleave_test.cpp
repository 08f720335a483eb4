// Two deleters and a marker on one entry file at once, interleaved through the record layer's
// step seam rather than by timing: the second runs whole at each step of the first, the third
// at each step of the second, in every order. Whatever each is told, the file then holds
// every line exactly once except the ones reported deleted, and the listed lines all marked
// or none; users who try again once told "in use" or "changed" end with the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../faults/faultlines.h"
#include "faultscope.h"
#include "records/recordfile.h"
#include "reports/marking.h"
#include "reports/reportdelete.h"
#include "tempdir.h"

namespace fs = std::filesystem;
using namespace horavia;

namespace {

constexpr int kLines = 20;
constexpr int kFirstDeleted = 4;
constexpr int kSecondDeleted = 10;
const std::vector<int> kMarked = {12, 14, 16};

bool isLine(const EntryRecord& r, int line)
{
    return test::identify(r).line == line && test::identify(r).writer == 1;
}

std::vector<EntryRecord> readLines(const fs::path& file)
{
    std::vector<EntryRecord> lines;
    EXPECT_EQ(readAllRecords(file, lines), FileStatus::Ok);
    return lines;
}

// The record number `line` has now; 0 when it is gone.
std::int64_t numberOf(const fs::path& file, int line)
{
    const std::vector<EntryRecord> lines = readLines(file);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (isLine(lines[i], line))
            return static_cast<std::int64_t>(i) + 1;
    return 0;
}

// One user's action, tried once as the report shows it; again() runs it on a fresh report.
struct Actor {
    std::string name;
    std::function<bool()> once; // true when it took effect
    std::function<bool()> again;
    bool done = false;
};

// Runs actors[0], actors[1] whole at actors[0]'s step `at[0]`, actors[2] whole at actors[1]'s
// step `at[1]`; each level counts its own steps. Returns how many levels started.
int runNested(std::vector<Actor>& actors, const std::vector<long>& at)
{
    std::vector<long> steps(actors.size(), 0);
    int depth = 0;
    int started = 1;
    std::function<void(int)> run = [&](int level) {
        depth = level;
        actors[static_cast<std::size_t>(level)].done = actors[static_cast<std::size_t>(level)].once();
        depth = level - 1;
    };
    test::FaultScope seam([&](RecordIoStep) {
        const std::size_t level = static_cast<std::size_t>(depth);
        if (level + 1 < actors.size() && ++steps[level] == at[level]) {
            ++started;
            run(depth + 1);
            depth = static_cast<int>(level);
        }
        return false;
    });
    run(0);
    return started;
}

void expectConsistent(const fs::path& file, bool firstDeleted, bool secondDeleted, bool marked,
                      const std::string& where)
{
    int expectedLine = 0;
    const std::vector<EntryRecord> lines = readLines(file);
    std::size_t at = 0;
    for (int line = 1; line <= kLines; ++line) {
        if ((line == kFirstDeleted && firstDeleted) || (line == kSecondDeleted && secondDeleted))
            continue;
        ++expectedLine;
        ASSERT_LT(at, lines.size()) << "line " << line << " missing, " << where;
        EntryRecord expected = test::faultLine(1, line);
        const bool listed = std::find(kMarked.begin(), kMarked.end(), line) != kMarked.end();
        expected.Marked = listed && marked ? 1 : 0;
        ASSERT_EQ(encode(lines[at]), encode(expected)) << "record " << at + 1 << ", " << where;
        ++at;
    }
    ASSERT_EQ(lines.size(), at) << "lines twice or foreign lines, " << where;
}

} // namespace

TEST(Interleaving, TwoDeletersAndAMarkerAtOnceLeaveEveryLineOnceAndTheMarksAllOrNone)
{
    test::TempDir dir(test::TempDir::quickBase());
    const fs::path file = dir / "time01.hvt";
    std::string original;
    for (int n = 1; n <= kLines; ++n)
        original += encode(test::faultLine(1, n));

    // The report each user acts on was made before any of them started.
    ReportGrid listed;
    listed.beginReport();
    for (int n : kMarked)
        listed.addEntry(decodeEntry(encode(test::faultLine(1, n))), n);
    const auto deleter = [&](const std::string& name, int line) {
        Actor a;
        a.name = name;
        a.once = [&file, line] {
            const DeleteResult r = deleteEntryRecord(file, line, [line](const EntryRecord& e) { return isLine(e, line); });
            EXPECT_TRUE(r.status == DeleteStatus::Deleted || r.status == DeleteStatus::InUse ||
                        r.status == DeleteStatus::Stale)
                << r.error;
            return r.status == DeleteStatus::Deleted;
        };
        a.again = [&file, line] {
            const std::int64_t n = numberOf(file, line);
            return deleteEntryRecord(file, n, [line](const EntryRecord& e) { return isLine(e, line); }).status ==
                   DeleteStatus::Deleted;
        };
        return a;
    };
    Actor marker;
    marker.name = "marker";
    marker.once = [&] {
        const MarkResult r = markEntries(file, listed);
        EXPECT_TRUE(r.status == MarkStatus::Marked || r.status == MarkStatus::InUse || r.status == MarkStatus::Stale)
            << r.error;
        return r.status == MarkStatus::Marked;
    };
    marker.again = [&] {
        ReportGrid fresh;
        fresh.beginReport();
        for (int line : kMarked)
            fresh.addEntry(decodeEntry(encode(test::faultLine(1, line))), numberOf(file, line));
        const MarkResult r = markEntries(file, fresh);
        EXPECT_EQ(r.status, MarkStatus::Marked) << r.error << " stale record " << r.staleRecord;
        return r.status == MarkStatus::Marked;
    };
    const std::vector<Actor> cast = {deleter("first deleter", kFirstDeleted),
                                     deleter("second deleter", kSecondDeleted), marker};

    int schedules = 0, allDone = 0, refusedInUse = 0;
    for (const std::vector<int>& order :
         std::vector<std::vector<int>>{{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}}) {
        for (long outerStep = 1;; ++outerStep) {
            bool middleStarted = false;
            for (long middleStep = 1;; ++middleStep) {
                std::ofstream(file, std::ios::binary | std::ios::trunc) << original;
                std::vector<Actor> actors;
                for (int i : order)
                    actors.push_back(cast[static_cast<std::size_t>(i)]);
                const int started = runNested(actors, {outerStep, middleStep});
                if (started < 2)
                    break;
                middleStarted = true;
                ++schedules;
                const std::string where = actors[0].name + " at step " + std::to_string(outerStep) + ", " +
                                          actors[1].name + " at step " + std::to_string(middleStep);
                const auto doneOf = [&](int castIndex) {
                    for (std::size_t i = 0; i < order.size(); ++i)
                        if (order[i] == castIndex)
                            return actors[i].done;
                    return false;
                };
                expectConsistent(file, doneOf(0), doneOf(1), doneOf(2), where);
                if (testing::Test::HasFatalFailure())
                    return;
                bool each = true;
                for (Actor& a : actors) {
                    each = each && a.done;
                    if (!a.done) {
                        ++refusedInUse;
                        ASSERT_TRUE(a.again()) << a.name << " trying again, " << where;
                    }
                }
                allDone += each ? 1 : 0;
                expectConsistent(file, true, true, true, where + ", after trying again");
                if (testing::Test::HasFatalFailure())
                    return;
                if (started < 3)
                    break;
            }
            if (!middleStarted)
                break;
        }
    }
    std::printf("%d interleavings of two deleters and a marker: %d with all three through at once, %d refusals "
                "(in use or changed) that went through when tried again\n",
                schedules, allDone, refusedInUse);
#ifdef _WIN32
    // The open itself holds the file on Windows: whatever runs inside another's step finds it in use.
    EXPECT_EQ(allDone, 0);
#else
    // Between an open and its lock another action can still run whole.
    EXPECT_GT(allDone, 0);
#endif
    EXPECT_GT(refusedInUse, 0);
}
