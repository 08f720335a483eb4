// Replacing a record file's whole contents: the lock held throughout, the scratch file
// beside the target, flushed before the swap, and no line appended to a replaced file.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "childprocess.h"
#include "faultscope.h"
#include "fileholder.h"
#include "records/recordfile.h"
#include "records/text.h"
#include "tempdir.h"

using namespace horavia;
namespace fs = std::filesystem;

namespace {

std::string nameBytes(const std::string& text, std::int16_t number)
{
    return encode(NameRecord{text, number});
}

using test::FaultScope;

std::vector<fs::path> filesIn(const fs::path& folder)
{
    std::vector<fs::path> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(ReplaceContents, SwapsInTheNewContentsAndKeepsTheFileLocked)
{
    test::TempDir dir;
    dir.enter(); // entry files are opened by bare name in the data folder
    dir.writeFile("clients.dat", nameBytes("Old", 1) + nameBytes("Older", 2));
    dir.writeFile("clients.dat.tmp", "left over by a run that stopped");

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
    // The open file is the new one: it reads and appends there.
    EXPECT_EQ(f.count(), 1);
    EXPECT_EQ(f.append(nameBytes("Added", 2)), 2);
    ASSERT_TRUE(f.close());

    EXPECT_EQ(dir.readFile("clients.dat"), fresh + nameBytes("Added", 2));
    EXPECT_EQ(filesIn(dir.path()), std::vector<fs::path>{"clients.dat"}); // no scratch or aside file left
    ASSERT_EQ(other.open("clients.dat"), FileStatus::Ok);
}

TEST(ReplaceContents, TypedRecordsAndAChosenScratchName)
{
    test::TempDir dir;
    TypedRecordFile<NameRecord> f;
    ASSERT_EQ(f.open(dir / "jobnames.dat"), FileStatus::Ok);
    ASSERT_EQ(f.append(NameRecord{"Audit", 1}), 1);

    std::vector<fs::path> seenAtFlush;
    FaultScope watch([&](RecordIoStep step) {
        if (step == RecordIoStep::Flush)
            seenAtFlush = filesIn(dir.path());
        return false;
    });
    ASSERT_TRUE(f.replaceRecords({NameRecord{"Tax", 1}, NameRecord{"Payroll", 2}}, dir / "scratch.part"));
    EXPECT_EQ(seenAtFlush, (std::vector<fs::path>{"jobnames.dat", "scratch.part"}));
    std::vector<NameRecord> all;
    ASSERT_TRUE(f.readAll(all));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(trimSpaces(all[1].Name), "Payroll");
    EXPECT_TRUE(f.close());
    EXPECT_EQ(filesIn(dir.path()), std::vector<fs::path>{"jobnames.dat"});
}

TEST(ReplaceContents, WrittenFlushedThenSwappedThenNothingMore)
{
    test::TempDir dir;
    dir.writeFile("time01.hvt", std::string(230, 'o'));
    RecordFile f(230);
    ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok);

    // Sizes, not contents: on Windows neither file can be read while it is held.
    std::vector<RecordIoStep> steps;
    std::uintmax_t targetAtRename = 0;
    std::uintmax_t scratchAtRename = 0;
    FaultScope watch([&](RecordIoStep step) {
        steps.push_back(step);
        if (step == RecordIoStep::Rename) {
            targetAtRename = fs::file_size(dir / "time01.hvt");
            scratchAtRename = fs::file_size(dir / "time01.hvt.tmp");
        }
        return false;
    });
    ASSERT_TRUE(f.replaceContents(std::string(460, 'n')));
    const std::vector<RecordIoStep> expected{RecordIoStep::Write, RecordIoStep::Flush, RecordIoStep::Rename};
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(targetAtRename, 230u); // untouched until the swap
    EXPECT_EQ(scratchAtRename, 460u);
    EXPECT_TRUE(f.close());
    EXPECT_EQ(dir.readFile("time01.hvt"), std::string(460, 'n'));
}

TEST(ReplaceContents, AFailureAtAnyStepLeavesTheOldFileInPlace)
{
    for (const RecordIoStep failing : {RecordIoStep::Write, RecordIoStep::Flush, RecordIoStep::Rename}) {
        test::TempDir dir;
        const std::string old = nameBytes("Kept", 1);
        dir.writeFile("category.dat", old);
        RecordFile f(NameRecord::kLength);
        ASSERT_EQ(f.open(dir / "category.dat"), FileStatus::Ok);
        {
            FaultScope fault([&](RecordIoStep step) { return step == failing; });
            EXPECT_FALSE(f.replaceContents(nameBytes("Lost", 1) + nameBytes("Lost", 2)));
        }
        EXPECT_FALSE(f.lastError().empty());
        // Still the old file, still held and usable.
        EXPECT_EQ(f.count(), 1);
        EXPECT_EQ(f.append(nameBytes("Then", 2)), 2);
        EXPECT_TRUE(f.close());
        EXPECT_EQ(dir.readFile("category.dat"), old + nameBytes("Then", 2)) << static_cast<int>(failing);
        EXPECT_EQ(filesIn(dir.path()), std::vector<fs::path>{"category.dat"});
    }
}

TEST(ReplaceContents, NeedsTheFileOpen)
{
    test::TempDir dir;
    RecordFile f(32);
    EXPECT_FALSE(f.replaceContents(nameBytes("Nowhere", 1), dir / "x.tmp"));
    EXPECT_TRUE(filesIn(dir.path()).empty());
}

TEST(ReplaceWith, APreparedFileTakesTheName)
{
    test::TempDir dir;
    dir.writeFile("employ.dat", std::string(40, 'o'));
    dir.writeFile("staged.part", std::string(80, 'n'));
    RecordFile f(40);
    ASSERT_EQ(f.open(dir / "employ.dat"), FileStatus::Ok);
    ASSERT_TRUE(f.replaceWith(dir / "staged.part")) << f.lastError();
    EXPECT_EQ(f.count(), 2);
    EXPECT_TRUE(f.close());
    EXPECT_EQ(dir.readFile("employ.dat"), std::string(80, 'n'));
    EXPECT_EQ(filesIn(dir.path()), std::vector<fs::path>{"employ.dat"});
}

// An open that got hold of a file that was replaced before it took the lock lets it go and
// opens the file now under the name.
TEST(ExclusiveOpen, AFileReplacedBeforeTheLockWasTakenIsOpenedAgain)
{
#ifdef _WIN32
    GTEST_SKIP() << "share mode 0 lets nobody rename or delete a held file";
#else
    test::TempDir dir;
    dir.writeFile("time01.hvt", std::string(230, 'o'));
    dir.writeFile("newer.part", std::string(460, 'n'));
    int locks = 0;
    FaultScope swapAtLock([&](RecordIoStep step) {
        if (step == RecordIoStep::Opened && ++locks == 1)
            fs::rename(dir / "newer.part", dir / "time01.hvt");
        return false;
    });
    RecordFile f(230);
    ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok);
    EXPECT_EQ(locks, 2);
    EXPECT_EQ(f.count(), 2); // the file now named time01.hvt, not the one first opened
    EXPECT_EQ(f.append(std::string(230, 'a')), 3);
    EXPECT_TRUE(f.close());
    EXPECT_EQ(dir.readFile("time01.hvt"), std::string(460, 'n') + std::string(230, 'a'));
#endif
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
    // caught holding a file that the replacer is about to rename over.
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

// A crash, power cut or task manager at any point of a replacement leaves the complete
// old or the complete new file under the name.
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
#ifdef _WIN32
        // A kill between the two renames leaves the old file aside; the next open puts it back.
        RecordFile f(1);
        ASSERT_EQ(f.open(file), FileStatus::Ok) << f.lastError();
        ASSERT_TRUE(f.close());
#endif
        const std::string now = dir.readFile("time01.hvt");
        ASSERT_TRUE(now == a || now == b) << "trial " << trial << ": " << now.size() << " bytes";
        (now == a ? sawA : sawB) += 1;
    }
    // Both outcomes seen: the kills did land while replacements were under way.
    EXPECT_GT(sawA, 0);
    EXPECT_GT(sawB, 0);
    // A scratch file left by a kill is cleared by the next replacement.
    RecordFile f(1);
    ASSERT_EQ(f.open(file), FileStatus::Ok);
    ASSERT_TRUE(f.replaceContents("done"));
    EXPECT_TRUE(f.close());
    EXPECT_EQ(filesIn(dir.path()), std::vector<fs::path>{"time01.hvt"});
}

#ifdef _WIN32
// Windows renames a held file aside while its replacement is swapped in.
TEST(ExclusiveOpen, ANameMissingWhileItsOldFileIsHeldAsideIsInUse)
{
    test::TempDir dir;
    dir.writeFile("time01.hvt.replaced", std::string(230, 'o'));
    {
        test::FileHolder replacer(dir / "time01.hvt.replaced");
        ASSERT_TRUE(replacer.holding());
        RecordFile f(230);
        EXPECT_EQ(f.open(dir / "time01.hvt"), FileStatus::InUse);
        EXPECT_FALSE(fs::exists(dir / "time01.hvt")); // no empty file made in its place
    }
    // The replacer is gone without renaming the new file in: the old contents come back.
    RecordFile f(230);
    ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok);
    EXPECT_EQ(f.count(), 1);
    EXPECT_TRUE(f.close());
    EXPECT_EQ(filesIn(dir.path()), std::vector<fs::path>{"time01.hvt"});
}
#endif
