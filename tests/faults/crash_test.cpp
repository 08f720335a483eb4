// Processes killed (SIGKILL, as a power cut or the task manager would) at random points of
// the operations that rewrite whole files or many records. After each kill every data file
// holds the old or the new contents, whole; nothing left behind stops the next run; and the
// next run finishes the job.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "backup/backup.h"
#include "faultlines.h"
#include "mainwin/listrebuild.h"
#include "records/childprocess.h"
#include "records/recordfile.h"
#include "reports/deletedlines.h"
#include "reports/marking.h"
#include "reports/reportdelete.h"
#include "tempdir.h"

namespace fs = std::filesystem;
using namespace horavia;
using SteadyClock = std::chrono::steady_clock;

namespace {

// Timed kills per operation; kills at chosen record-file steps come on top.
constexpr int kTrials = 200;
constexpr int kMaxStepTrials = 200;

struct TrialCounts {
    int stepKills = 0;     // killed just before one of the run's record-file steps
    int timedKills = 0;    // killed after a random time
    int killedEarly = 0;   // before anything changed
    int killedMidway = 0;  // some but not all of the work done
    int finishedFirst = 0; // the operation ended before the kill
};

// What a kill left, as the operation's own check of the folder saw it.
struct Progress {
    bool changed = false;
    bool finished = false;
};

// One operation under test: how to start it, how to set the folder back, how to check what
// a kill left (failing the test when something is torn), and how to check the next run.
struct CrashOperation {
    std::string name;
    std::vector<std::string> arguments;
    std::function<void()> reset;
    std::function<void(int trial, Progress&)> inspect;
    std::function<void(int trial)> nextRun;
};

const fs::path& crashChild()
{
    static const fs::path child = test::buildPath(HORAVIA_CRASH_CHILD_EXE);
    return child;
}

std::vector<std::string> withPrefix(std::vector<std::string> prefix, const std::vector<std::string>& arguments)
{
    prefix.insert(prefix.end(), arguments.begin(), arguments.end());
    return prefix;
}

// How long one uninterrupted run takes, start-up included, and how many record-file steps it makes.
std::pair<long long, long> measure(const CrashOperation& op, const fs::path& countFile)
{
    std::vector<long long> times;
    for (int i = 0; i < 3; ++i) {
        op.reset();
        const auto start = SteadyClock::now();
        test::ChildProcess child(crashChild(), op.arguments);
        EXPECT_EQ(child.wait(), 0);
        times.push_back(std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    op.reset();
    test::ChildProcess counting(crashChild(), withPrefix({"count-steps", countFile.string()}, op.arguments));
    EXPECT_EQ(counting.wait(), 0);
    std::ifstream in(countFile);
    long steps = 0;
    in >> steps;
    return {times[1], steps};
}

// Kills the operation at every point it can be killed at, inspects, and lets the next run
// finish the work: first just before each record-file step (an even spread of them when
// there are many), then at random times over a whole run.
TrialCounts killRepeatedly(const CrashOperation& op, const fs::path& scratch, unsigned seed)
{
    const auto [window, steps] = measure(op, scratch / "steps.txt");
    EXPECT_GT(steps, 0);
    std::mt19937 random(seed);
    TrialCounts counts;
    const long stepTrials = std::min<long>(steps, kMaxStepTrials);
    for (long trial = 0; trial < stepTrials + kTrials; ++trial) {
        op.reset();
        bool killed = true;
        if (trial < stepTrials) {
            const long step = 1 + trial * steps / stepTrials;
            test::ChildProcess child(crashChild(), withPrefix({"kill-at", std::to_string(step)}, op.arguments));
            killed = child.wait() != 0;
            ++counts.stepKills;
        } else {
            test::ChildProcess child(crashChild(), op.arguments);
            EXPECT_TRUE(child.started());
            std::this_thread::sleep_for(std::chrono::microseconds(random() % static_cast<unsigned>(window + 1)));
            child.kill();
            killed = child.wait() != 0;
            ++counts.timedKills;
        }
        Progress p;
        op.inspect(static_cast<int>(trial), p);
        if (testing::Test::HasFatalFailure())
            return counts;
        if (!killed || p.finished)
            ++counts.finishedFirst;
        else if (p.changed)
            ++counts.killedMidway;
        else
            ++counts.killedEarly;
        op.nextRun(static_cast<int>(trial));
        if (testing::Test::HasFatalFailure())
            return counts;
    }
    std::printf("%s: %ld record-file steps per run, %d kills before a chosen step and %d after a random time "
                "(up to %lld us): %d before any change, %d part-way, %d after the end; none left a torn file\n",
                op.name.c_str(), steps, counts.stepKills, counts.timedKills, window, counts.killedEarly,
                counts.killedMidway, counts.finishedFirst);
    return counts;
}

// What the next user of a file finds: the open finishes a rewrite a kill cut short.
void settle(const fs::path& p)
{
    RecordFile f(1);
    ASSERT_EQ(f.open(p), FileStatus::Ok) << f.lastError();
    ASSERT_TRUE(f.close());
}

std::string readBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

template <typename Record> std::string records(int count, const std::function<Record(int)>& make)
{
    std::string bytes;
    for (int i = 1; i <= count; ++i)
        bytes += encode(make(i));
    return bytes;
}

std::string names(int count, const std::string& stem)
{
    return records<NameRecord>(count, [&](int i) {
        return NameRecord{stem + " " + std::to_string(i), std::int16_t(i)};
    });
}

std::string employees(int count, int rate)
{
    return records<EmployeeRecord>(count, [&](int i) {
        return EmployeeRecord{"Employee " + std::to_string(i), Currency::fromWhole(rate), std::int16_t(i)};
    });
}

std::string entries(int count, int writer)
{
    return records<EntryRecord>(count, [&](int i) { return test::faultLine(writer, i); });
}

// The entry file's data files besides `keep`: a leftover taken for an entry file would show
// its lines twice in reports.
void expectNoOtherEntryFile(const fs::path& data, const std::string& keep, int trial)
{
    for (const auto& entry : fs::directory_iterator(data)) {
        const std::string name = entry.path().filename().string();
        ASSERT_FALSE(name != keep && MatchesPattern(name, "*.hvt")) << name << " left behind, trial " << trial;
    }
}

std::string withoutRecord(const std::string& bytes, std::int64_t n)
{
    std::string out = bytes;
    out.erase(static_cast<std::size_t>(n - 1) * EntryRecord::kLength, EntryRecord::kLength);
    return out;
}

bool isLine(const EntryRecord& r, int writer, int line)
{
    const test::LineId id = test::identify(r);
    return id.writer == writer && id.line == line && encode(r) == encode(test::faultLine(writer, line));
}

} // namespace

TEST(CrashSuite, restoreKilledAnywhereLeavesEachFileOldOrNewAndTheNextRestoreCompletes)
{
    test::TempDir dir(test::TempDir::quickBase());
    const fs::path data = dir / "data";
    const fs::path source = dir / "source";
    const fs::path archive = dir / "timesheets.zip";
    fs::create_directories(data);
    fs::create_directories(source);

    // The data folder before the restore, and what the archive brings back (one file new).
    const std::map<std::string, std::string> before = {
        {"employ.dat", employees(5, 40)},  {"clients.dat", names(20, "Old client")},
        {"category.dat", names(4, "Old")}, {"jobnames.dat", names(9, "Old job")},
        {"time01.hvt", entries(1500, 1)},
    };
    const std::map<std::string, std::string> archived = {
        {"employ.dat", employees(7, 55)},   {"clients.dat", names(30, "Client")}, {"category.dat", names(6, "Cat")},
        {"jobnames.dat", names(12, "Job")}, {"time01.hvt", entries(4000, 2)},     {"time02.hvt", entries(800, 3)},
    };
    for (const auto& [name, bytes] : archived)
        writeBytes(source / name, bytes);
    ASSERT_EQ(BackupDataFiles(archive, source), ZipResult::Ok);
    writeBytes(data / "notes.txt", "not a data file");

    CrashOperation op;
    op.name = "restore";
    op.arguments = {"restore", archive.string(), data.string()};
    op.reset = [&] {
        for (const auto& [name, bytes] : before)
            writeBytes(data / name, bytes);
        fs::remove(data / "time02.hvt");
    };
    op.inspect = [&](int trial, Progress& p) {
        std::size_t changed = 0;
        for (const auto& [name, bytes] : archived) {
            if (fs::exists(data / name))
                settle(data / name);
            const bool exists = fs::exists(data / name);
            const std::string now = exists ? readBytes(data / name) : std::string();
            const auto old = before.find(name);
            // A file the restore brings anew is created empty to be locked before it is
            // replaced; to every reader an empty file is the same as a missing one.
            const bool isOld = old == before.end() ? now.empty() : (exists && now == old->second);
            ASSERT_TRUE(isOld || now == bytes) << name << " is neither the old nor the restored file, trial " << trial
                                               << ": " << now.size() << " bytes of " << bytes.size();
            changed += isOld ? 0 : 1;
        }
        ASSERT_EQ(readBytes(data / "notes.txt"), "not a data file");
        p.changed = changed > 0;
        p.finished = changed == archived.size();
    };
    op.nextRun = [&](int trial) {
        ASSERT_EQ(RestoreDataFiles(archive, data), ZipResult::Ok) << "trial " << trial;
        for (const auto& [name, bytes] : archived)
            ASSERT_EQ(readBytes(data / name), bytes) << name << ", trial " << trial;
    };
    const TrialCounts counts = killRepeatedly(op, dir.path(), 20241215);
    EXPECT_GT(counts.killedMidway, 0) << "no kill landed in the middle of a restore";

    // Scratch copies of killed restores stay; none may ever be taken for data.
    int leftovers = 0;
    for (const auto& entry : fs::directory_iterator(data)) {
        const std::string name = entry.path().filename().string();
        if (!archived.count(name) && name != "notes.txt") {
            ++leftovers;
            EXPECT_FALSE(MatchesPattern(name, "*.dat") || MatchesPattern(name, "*.hvt")) << name;
        }
    }
    std::printf("restore: %d scratch files left behind by killed runs, none in the way of the next run\n", leftovers);
}

TEST(CrashSuite, listRebuildKilledAnywhereLeavesWholeRecordsAndTheNextRebuildCompletesIt)
{
    test::TempDir dir(test::TempDir::quickBase());
    const fs::path data = dir / "data";
    fs::create_directories(data);
    // Lines naming many clients, categories, jobs and employees, some in other spellings.
    std::string lines;
    for (int i = 1; i <= 1500; ++i) {
        EntryRecord r = test::faultLine(1 + i % 23, i);
        r.ClientName = (i % 2 ? "Client " : "CLIENT ") + std::to_string(i % 211);
        r.CategoryName = "Category " + std::to_string(i % 17);
        r.JobName = i % 5 ? "Job " + std::to_string(i % 97) : " N/A";
        lines += encode(r);
    }
    const std::map<std::string, std::string> before = {
        {"clients.dat", names(3, "Client")}, {"category.dat", ""}, {"employ.dat", employees(2, 30)}};

    CrashOperation op;
    op.name = "list rebuild";
    op.arguments = {"rebuild", data.string()};
    op.reset = [&] {
        writeBytes(data / "time01.hvt", lines);
        for (const auto& [list, name] : rebuildListFiles())
            fs::remove(data / name);
        for (const auto& [name, bytes] : before)
            writeBytes(data / name, bytes);
    };

    // What an uninterrupted rebuild makes of each list.
    op.reset();
    ASSERT_TRUE(RebuildListFiles(data).complete());
    std::map<std::string, std::string> rebuilt;
    for (const auto& [list, name] : rebuildListFiles())
        rebuilt[name] = readBytes(data / name);

    op.inspect = [&](int trial, Progress& p) {
        // The rebuild only appends, in a fixed order: whatever a kill leaves is a whole-record
        // beginning of the finished list.
        p.finished = true;
        for (const auto& [list, name] : rebuildListFiles()) {
            if (fs::exists(data / name))
                settle(data / name);
            const std::string now = fs::exists(data / name) ? readBytes(data / name) : std::string();
            const std::size_t length = name == "employ.dat" ? EmployeeRecord::kLength : NameRecord::kLength;
            ASSERT_EQ(now.size() % length, 0u) << name << " holds a torn record, trial " << trial;
            ASSERT_EQ(rebuilt[name].compare(0, now.size(), now), 0) << name << ", trial " << trial;
            const auto old = before.find(name);
            p.changed |= now.size() > (old == before.end() ? 0 : old->second.size());
            p.finished &= now == rebuilt[name];
        }
        ASSERT_EQ(readBytes(data / "time01.hvt"), lines) << "the entry file changed, trial " << trial;
    };
    op.nextRun = [&](int trial) {
        ASSERT_TRUE(RebuildListFiles(data).complete()) << "trial " << trial;
        for (const auto& [list, name] : rebuildListFiles())
            ASSERT_EQ(readBytes(data / name), rebuilt[name]) << name << ", trial " << trial;
    };
    const TrialCounts counts = killRepeatedly(op, dir.path(), 20241216);
    EXPECT_GT(counts.killedMidway, 0) << "no kill landed in the middle of a rebuild";
}

TEST(CrashSuite, deletingAnEntryKilledAnywhereLeavesTheOldOrTheNewFileAndTheNextDeletionWorks)
{
    test::TempDir dir(test::TempDir::quickBase());
    const fs::path data = dir / "data";
    fs::create_directories(data);
    const fs::path entryFile = data / "time01.hvt";
    constexpr std::int64_t kDeleted = 700;
    const std::string before = entries(1500, 1);
    const std::string after = withoutRecord(before, kDeleted);

    CrashOperation op;
    op.name = "deleting an entry";
    op.arguments = {"delete", entryFile.string(), std::to_string(kDeleted)};
    // Scratch files of killed runs are left in place: the next deletion must cope with them.
    op.reset = [&] { writeBytes(entryFile, before); };
    op.inspect = [&](int trial, Progress& p) {
        settle(entryFile);
        const std::string now = readBytes(entryFile);
        ASSERT_TRUE(now == before || now == after)
            << "the entry file is neither the old nor the new one, trial " << trial << ": " << now.size() << " bytes";
        expectNoOtherEntryFile(data, "time01.hvt", trial);
        p.changed = p.finished = now == after;
    };
    op.nextRun = [&](int trial) {
        // The user runs the report again and deletes the line if it is still there; its row
        // number no longer shows it once the killed run got through.
        const bool done = readBytes(entryFile) == after;
        const auto isDeletedLine = [](const EntryRecord& r) { return isLine(r, 1, kDeleted); };
        const DeleteResult again = deleteEntryRecord(entryFile, kDeleted, isDeletedLine);
        ASSERT_EQ(again.status, done ? DeleteStatus::Stale : DeleteStatus::Deleted)
            << again.error << ", trial " << trial;
        ASSERT_EQ(readBytes(entryFile), after) << "trial " << trial;
        // And the file takes the next deletion as usual.
        const DeleteResult next = deleteEntryRecord(entryFile, 1, [](const EntryRecord& r) { return isLine(r, 1, 1); });
        ASSERT_EQ(next.status, DeleteStatus::Deleted) << next.error << ", trial " << trial;
        ASSERT_EQ(readBytes(entryFile), withoutRecord(after, 1)) << "trial " << trial;
    };
    const TrialCounts counts = killRepeatedly(op, dir.path(), 20241217);
    EXPECT_GT(counts.killedEarly, 0) << "no kill landed before the deletion took effect";
    EXPECT_GT(counts.finishedFirst, 0) << "no deletion got through";
}

// A deletion that keeps the line, and putting it back, each killed anywhere: once the next
// user has listed the kept lines, the line is in the entry file or kept, never both, never
// neither; and the next deletion or put-back works on what the kill left.
TEST(CrashSuite, deletingAndPuttingBackKilledAnywhereNeitherLoseNorDoubleTheLine)
{
    test::TempDir dir(test::TempDir::quickBase());
    const fs::path data = dir / "data";
    fs::create_directories(data);
    const fs::path entryFile = data / "time01.hvt";
    const fs::path keptFile = data / "time01-deleted.dat";
    constexpr std::int64_t kDeleted = 700;
    const std::string before = entries(1500, 1);
    const std::string after = withoutRecord(before, kDeleted);
    const auto record = [&before](std::int64_t n) {
        return before.substr(static_cast<std::size_t>(n - 1) * EntryRecord::kLength, EntryRecord::kLength);
    };
    KeptLine kept; // as the crash child keeps it
    kept.deletedAt = {{2026, 12, 18}, 10, 0, 0};
    kept.machine = "killed-machine";
    kept.recordNumber = kDeleted;
    kept.line = record(kDeleted);
    kept.before = record(kDeleted - 1);
    kept.follower = record(kDeleted + 1);

    // Set through the store, so that what a killed run left beside a file (a journal to redo,
    // a note of a line it appended) cannot apply to the contents put there.
    const auto setFolder = [&](bool deleted) {
        for (const auto& [file, bytes] : {std::pair{entryFile, deleted ? after : before},
                                          std::pair{keptFile, deleted ? encodeKeptLine(kept) : std::string()}}) {
            RecordFile f(1);
            ASSERT_EQ(f.open(file), FileStatus::Ok) << f.lastError();
            ASSERT_TRUE(f.replaceContents(bytes)) << f.lastError();
            ASSERT_TRUE(f.close());
        }
    };
    // The next user lists the kept lines; `deleted` tells which of the two the folder then is.
    const auto look = [&](int trial, bool& deleted) {
        settle(entryFile);
        const KeptEntries listed = listKeptLines(entryFile);
        ASSERT_EQ(listed.status, FileStatus::Ok) << listed.error << ", trial " << trial;
        ASSERT_EQ(listed.unreadable, 0) << "trial " << trial;
        const std::string now = readBytes(entryFile);
        ASSERT_TRUE(now == before || now == after)
            << "the entry file is neither the old nor the new one, trial " << trial << ": " << now.size() << " bytes";
        deleted = now == after;
        ASSERT_EQ(listed.lines.size(), deleted ? 1u : 0u) << "trial " << trial;
        if (deleted) {
            EXPECT_TRUE(listed.lines[0].line == kept.line) << "trial " << trial;
            EXPECT_EQ(listed.lines[0].recordNumber, kDeleted) << "trial " << trial;
        }
        ASSERT_EQ(readBytes(keptFile).size() % kKeptLineLength, 0u) << "trial " << trial;
    };
    // Whichever it is, the next action takes it to the other.
    const auto turnOver = [&](int trial) {
        const bool deleted = readBytes(entryFile) == after;
        if (deleted) {
            const KeptEntries listed = listKeptLines(entryFile);
            ASSERT_EQ(listed.lines.size(), 1u) << "trial " << trial;
            const PutBackResult r = putBackKeptLine(entryFile, listed.lines[0], false);
            ASSERT_EQ(r.status, PutBackStatus::PutBack) << r.error << ", trial " << trial;
            ASSERT_EQ(r.at, kDeleted) << "trial " << trial;
        } else {
            const DeletionStamp stamp{kept.deletedAt, kept.machine};
            const DeleteResult r =
                deleteEntryRecord(entryFile, kDeleted, [](const EntryRecord&) { return true; }, &stamp);
            ASSERT_EQ(r.status, DeleteStatus::Deleted) << r.error << ", trial " << trial;
        }
        bool now = false;
        look(trial, now);
        ASSERT_NE(now, deleted) << "trial " << trial;
    };

    CrashOperation deleting;
    deleting.name = "deleting an entry, keeping it";
    deleting.arguments = {"delete-keep", entryFile.string(), std::to_string(kDeleted)};
    deleting.reset = [&] { setFolder(false); };
    deleting.inspect = [&](int trial, Progress& p) {
        bool deleted = false;
        look(trial, deleted);
        p.changed = p.finished = deleted;
    };
    deleting.nextRun = turnOver;
    TrialCounts counts = killRepeatedly(deleting, dir.path(), 20241220);
    EXPECT_GT(counts.killedEarly, 0) << "no kill landed before the deletion took effect";
    EXPECT_GT(counts.finishedFirst, 0) << "no deletion got through";

    CrashOperation puttingBack;
    puttingBack.name = "putting a kept entry back";
    puttingBack.arguments = {"put-back", entryFile.string()};
    puttingBack.reset = [&] { setFolder(true); };
    puttingBack.inspect = [&](int trial, Progress& p) {
        bool deleted = false;
        look(trial, deleted);
        p.changed = p.finished = !deleted;
    };
    puttingBack.nextRun = turnOver;
    counts = killRepeatedly(puttingBack, dir.path(), 20241221);
    EXPECT_GT(counts.killedEarly, 0) << "no kill landed before the put-back took effect";
    EXPECT_GT(counts.finishedFirst, 0) << "no put-back got through";
}

TEST(CrashSuite, markingKilledAnywhereLeavesEachRecordOldOrMarkedAndTheNextMarkingCompletesIt)
{
    test::TempDir dir(test::TempDir::quickBase());
    const fs::path data = dir / "data";
    fs::create_directories(data);
    const fs::path entryFile = data / "time01.hvt";
    constexpr int kLines = 1500;
    constexpr int kNth = 7; // the report lists every seventh entry
    const std::string before = entries(kLines, 1);
    std::string after = before;
    for (int n = kNth; n <= kLines; n += kNth) {
        EntryRecord r = test::faultLine(1, n);
        r.Marked = 1;
        after.replace(static_cast<std::size_t>(n - 1) * EntryRecord::kLength, EntryRecord::kLength, encode(r));
    }

    CrashOperation op;
    op.name = "marking";
    op.arguments = {"mark", entryFile.string(), std::to_string(kNth)};
    op.reset = [&] { writeBytes(entryFile, before); };
    op.inspect = [&](int trial, Progress& p) {
        settle(entryFile);
        const std::string now = readBytes(entryFile);
        ASSERT_EQ(now.size(), before.size()) << "trial " << trial;
        int marked = 0;
        for (std::size_t at = 0; at < now.size(); at += EntryRecord::kLength) {
            const std::string record = now.substr(at, EntryRecord::kLength);
            const bool isNew = record == after.substr(at, EntryRecord::kLength);
            ASSERT_TRUE(isNew || record == before.substr(at, EntryRecord::kLength))
                << "record " << at / EntryRecord::kLength + 1 << " is neither old nor marked, trial " << trial;
            marked += isNew && after.compare(at, EntryRecord::kLength, before, at, EntryRecord::kLength) != 0;
        }
        expectNoOtherEntryFile(data, "time01.hvt", trial);
        p.changed = marked > 0;
        p.finished = now == after;
    };
    op.nextRun = [&](int trial) {
        // The report run again lists the listed entries not yet marked; marking those finishes the job.
        const std::string now = readBytes(entryFile);
        ReportGrid grid;
        grid.beginReport();
        for (int n = kNth; n <= kLines; n += kNth) {
            const EntryRecord r =
                decodeEntry(now.substr(static_cast<std::size_t>(n - 1) * EntryRecord::kLength, EntryRecord::kLength));
            if (r.Marked == 0)
                grid.addEntry(r, n);
        }
        const MarkResult result = markEntries(entryFile, grid);
        ASSERT_EQ(result.status, now == after ? MarkStatus::NoneListed : MarkStatus::Marked)
            << result.error << ", trial " << trial;
        ASSERT_EQ(readBytes(entryFile), after) << "trial " << trial;
    };
    const TrialCounts counts = killRepeatedly(op, dir.path(), 20241218);
    // One rewrite marks them all: once the file is next opened, none or every one is marked.
    EXPECT_EQ(counts.killedMidway, 0) << "a kill left some entries marked and others not";
    EXPECT_GT(counts.killedEarly, 0) << "no kill landed before the marking took effect";
    EXPECT_GT(counts.finishedFirst, 0) << "no marking got through";
}

// Posting line after line, killed anywhere: once the file is next opened it holds lines 1 to
// m in order, every line the poster reported posted among them and at most the one it was
// writing besides; the user posting the rest then has every line exactly once.
TEST(CrashSuite, postingKilledAnywhereNeverLosesAReportedLineNorPostsOneTwice)
{
    test::TempDir dir(test::TempDir::quickBase());
    const fs::path data = dir / "data";
    fs::create_directories(data);
    const fs::path entryFile = data / "time01.hvt";
    const fs::path reported = dir / "reported.txt";
    constexpr int kLines = 60;

    CrashOperation op;
    op.name = "posting";
    op.arguments = {"post", entryFile.string(), std::to_string(kLines), reported.string()};
    op.reset = [&] {
        writeBytes(entryFile, "");
        fs::remove(reported);
    };
    int present = 0;
    op.inspect = [&](int trial, Progress& p) {
        settle(entryFile);
        const std::string now = readBytes(entryFile);
        ASSERT_EQ(now.size() % EntryRecord::kLength, 0u) << "a torn line, trial " << trial;
        present = static_cast<int>(now.size() / EntryRecord::kLength);
        for (int n = 1; n <= present; ++n)
            ASSERT_TRUE(isLine(decodeEntry(std::string_view(now).substr((n - 1) * EntryRecord::kLength,
                                                                         EntryRecord::kLength)),
                               1, n))
                << "line " << n << ", trial " << trial;
        int said = 0;
        std::ifstream in(reported);
        for (int k = 0; in >> k;)
            said = k;
        ASSERT_GE(present, said) << "a line reported posted is missing, trial " << trial;
        ASSERT_LE(present, said + 1) << "trial " << trial;
        p.changed = present > 0;
        p.finished = present == kLines;
    };
    op.nextRun = [&](int trial) {
        for (int n = present + 1; n <= kLines; ++n)
            ASSERT_EQ(appendRecord(entryFile, test::faultLine(1, n)), FileStatus::Ok) << "trial " << trial;
        ASSERT_EQ(readBytes(entryFile), entries(kLines, 1)) << "trial " << trial;
    };
    const TrialCounts counts = killRepeatedly(op, dir.path(), 20241218);
    EXPECT_GT(counts.killedMidway, 0) << "no kill landed in the middle of a posting";
}
