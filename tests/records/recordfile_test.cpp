// The record file: counting, reading, writing and appending whole records, and the
// exclusive open that serialises machines sharing a data folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "childprocess.h"
#include "faultscope.h"
#include "fileholder.h"
#include "records/recordfile.h"
#include "records/text.h"
#include "tempdir.h"

using namespace horavia;

namespace {

NameRecord name(const std::string& text, std::int16_t number)
{
    return NameRecord{text, number};
}

// Expected bytes come from the library's own encode, so the comparisons built on them check where
// records land and in what order, not the encoding itself.
std::string nameBytes(const std::string& text, std::int16_t number)
{
    return encode(name(text, number));
}

} // namespace

TEST(RecordFile, OpeningAMissingFileCreatesItEmpty)
{
    test::TempDir dir;
    dir.enter(); // list files are opened by bare name in the data folder
    TypedRecordFile<NameRecord> f;
    ASSERT_EQ(f.open("clients.dat"), FileStatus::Ok);
    EXPECT_EQ(f.count(), 0);
    // Records are numbered from 1, so 1 is already past the end of an empty file.
    EXPECT_FALSE(f.read(1).has_value());
    f.close();
    ASSERT_TRUE(std::filesystem::exists(dir / "clients.dat"));
    EXPECT_EQ(std::filesystem::file_size(dir / "clients.dat"), 0u);
}

TEST(RecordFile, AppendWriteAndReadWholeRecords)
{
    test::TempDir dir;
    TypedRecordFile<NameRecord> f;
    ASSERT_EQ(f.open(dir / "category.dat"), FileStatus::Ok);
    EXPECT_EQ(f.append(name("Audit", 1)), 1);
    EXPECT_EQ(f.append(name("Tax", 2)), 2);
    EXPECT_TRUE(f.write(3, name("Payroll", 3))); // count() + 1 extends the file
    EXPECT_EQ(f.count(), 3);

    EXPECT_TRUE(f.write(2, name("Taxation", 0))); // a rename rewrites in place
    // With three records on file the numbers 1 to 4 can be written; 5 would leave record 4 without
    // content.
    EXPECT_FALSE(f.write(5, name("Gap", 5)));      // no holes
    EXPECT_FALSE(f.write(0, name("Zero", 0)));
    // raw() takes bytes as they are, and these 9 are not the 32 of a record, so the write is
    // refused rather than padded.
    EXPECT_FALSE(f.raw().write(1, "too short"));

    EXPECT_EQ(trimSpaces(f.read(2)->Name), "Taxation");
    EXPECT_EQ(f.read(2)->Number, 0);
    EXPECT_FALSE(f.read(0).has_value());
    EXPECT_FALSE(f.read(4).has_value());
    f.close();
    // The whole file is compared, so this also shows that the refused writes left nothing behind
    // and the rename did not touch its neighbours.
    EXPECT_EQ(dir.readFile("category.dat"),
              nameBytes("Audit", 1) + nameBytes("Taxation", 0) + nameBytes("Payroll", 3));
}

TEST(RecordFile, TornLengthsCountWholeRecordsOnly)
{
    const std::string one = nameBytes("Audit", 1);
    const struct {
        std::size_t length;
        std::int64_t count;
    } cases[] = {{0, 0}, {1, 0}, {31, 0}, {32, 1}, {33, 1}, {63, 1}, {64, 2}, {65, 2}};
    for (const auto& c : cases) {
        test::TempDir dir;
        std::string content;
        // Whole records are added until the length is reached, then the surplus is cut. For 33
        // that is two records, 64 bytes, cut to one record and 1 stray byte.
        while (content.size() < c.length)
            content += one;
        content.resize(c.length);
        dir.writeFile("jobnames.dat", content);

        TypedRecordFile<NameRecord> f;
        ASSERT_EQ(f.open(dir / "jobnames.dat"), FileStatus::Ok);
        EXPECT_EQ(f.count(), c.count) << c.length;
        EXPECT_EQ(static_cast<std::int64_t>(f.readAll().size()), c.count) << c.length;
        std::string block;
        // Ten records are asked for where at most two exist. The return value is the number found,
        // and the block holds their bytes without the torn tail: for 65 bytes, 2 records and 64
        // bytes.
        EXPECT_EQ(f.raw().readRange(1, 10, block), c.count) << c.length;
        EXPECT_EQ(block.size(), static_cast<std::size_t>(c.count) * 32) << c.length;
        EXPECT_FALSE(f.read(c.count + 1).has_value()) << c.length;
    }
}

TEST(RecordFile, AppendingToATornFileWritesOverTheStrayBytes)
{
    test::TempDir dir;
    // One whole record and 17 stray bytes count as 1 record, so the new one is number 2 and starts
    // at byte 230, over the strays. Added at the physical end instead, it would make the file 477
    // bytes long and leave every later record out of step.
    dir.writeFile("time01.hvt", std::string(230 + 17, 'x'));
    EntryRecord r;
    r.Comment = "after the tear";
    std::int64_t number = 0;
    ASSERT_EQ(appendRecord(dir / "time01.hvt", r, &number), FileStatus::Ok);
    EXPECT_EQ(number, 2);
    const std::string bytes = dir.readFile("time01.hvt");
    ASSERT_EQ(bytes.size(), 460u);
    EXPECT_EQ(bytes.substr(230), encode(r));
}

TEST(RecordFile, RangesAndScans)
{
    test::TempDir dir;
    std::string content;
    // Two full blocks and a last one of 5 records, so a scan has to carry its numbering across
    // blocks and cope with a short one.
    const int total = static_cast<int>(TypedRecordFile<NameRecord>::kScanBlock) * 2 + 5; // crosses block ends
    for (int n = 1; n <= total; ++n)
        content += nameBytes("Item " + std::to_string(n), static_cast<std::int16_t>(n));
    dir.writeFile("clients.dat", content + "torn");

    TypedRecordFile<NameRecord> f;
    ASSERT_EQ(f.open(dir / "clients.dat"), FileStatus::Ok);
    std::string block;
    // Only two records are left from total - 1 on, and the "torn" bytes after them are not
    // returned. As numbers start at 1, that record begins at byte (total - 2) * 32.
    EXPECT_EQ(f.raw().readRange(total - 1, 10, block), 2);
    EXPECT_EQ(block, content.substr(static_cast<std::size_t>(total - 2) * 32));
    EXPECT_EQ(f.raw().readRange(total + 1, 10, block), 0);
    EXPECT_EQ(f.raw().readRange(0, 10, block), 0);

    std::vector<std::int64_t> seen;
    // A visitor that returns nothing is given every record. One that returns bool, as further
    // down, ends the scan with false: records 1 and 2 give true, 3 gives false, which makes three
    // visits.
    f.scan([&](std::int64_t n, const NameRecord& r) {
        if (r.Number != n || trimSpaces(r.Name) != "Item " + std::to_string(n))
            ADD_FAILURE() << "record " << n << " read as " << r.Name;
        seen.push_back(n);
    });
    ASSERT_EQ(static_cast<int>(seen.size()), total);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

    int visited = 0;
    f.scan([&](std::int64_t n, const NameRecord&) {
        ++visited;
        return n < 3; // stop after the third
    });
    EXPECT_EQ(visited, 3);

    const std::vector<NameRecord> all = f.readAll();
    ASSERT_EQ(static_cast<int>(all.size()), total);
    EXPECT_EQ(trimSpaces(all.back().Name), "Item " + std::to_string(total));
}

TEST(RecordFile, FailuresOtherThanInUse)
{
    test::TempDir dir;
    RecordFile f(32);
    // Opening creates a missing file but not a missing folder.
    EXPECT_EQ(f.open(dir / "no such folder" / "clients.dat"), FileStatus::Failed);
    EXPECT_FALSE(f.lastError().empty());
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(f.open(dir.path()), FileStatus::Failed); // a folder is no record file
    // A file that is not open counts 0 records, unlike a failed size query on an open one, which
    // gives -1. The append below returns 0 for failure, which is never a record number.
    EXPECT_EQ(f.count(), 0);
    EXPECT_EQ(f.append(std::string(32, ' ')), 0);
}

TEST(ExclusiveOpen, SecondOpenInThisProcessIsInUseUntilTheFirstCloses)
{
    test::TempDir dir;
    dir.enter();
    TypedRecordFile<EntryRecord> first;
    ASSERT_EQ(first.open("time01.hvt"), FileStatus::Ok);
    TypedRecordFile<EntryRecord> second;
    EXPECT_EQ(second.open("time01.hvt"), FileStatus::InUse);
    EXPECT_EQ(second.open(dir / "time01.hvt"), FileStatus::InUse); // the same file by its full path
    EXPECT_FALSE(second.isOpen());

    // The lock travels with the open file when it is moved.
    RecordFile moved = std::move(first.raw());
    EXPECT_EQ(second.open("time01.hvt"), FileStatus::InUse);
    moved.close();
    EXPECT_EQ(second.open("time01.hvt"), FileStatus::Ok);
    // The object moved from can be used for another open; it is refused here because second now
    // holds the file.
    EXPECT_EQ(first.open("time01.hvt"), FileStatus::InUse);
}

TEST(ExclusiveOpen, AnotherProcessHoldingTheFileMeansInUse)
{
    test::TempDir dir;
    dir.enter();
    test::FileHolder holder("clients.dat");
    ASSERT_TRUE(holder.holding());
    TypedRecordFile<NameRecord> f;
    EXPECT_EQ(f.open("clients.dat"), FileStatus::InUse);
    EXPECT_EQ(appendRecord("clients.dat", name("Acme", 1)), FileStatus::InUse);
    holder.release();
    EXPECT_EQ(f.open("clients.dat"), FileStatus::Ok);
    // Number 1 shows that the append refused above added nothing.
    EXPECT_EQ(f.append(name("Acme", 1)), 1);
}

TEST(ExclusiveOpen, AnotherProcessFindsOurFileInUse)
{
    test::TempDir dir;
    TypedRecordFile<NameRecord> f;
    ASSERT_EQ(f.open(dir / "clients.dat"), FileStatus::Ok);
    {
        // The same path is tried before and after our close, so the refusal here comes from our
        // lock and not from the holder or the path.
        test::FileHolder holder(dir / "clients.dat");
        EXPECT_FALSE(holder.holding());
    }
    f.close();
    test::FileHolder holder(dir / "clients.dat");
    EXPECT_TRUE(holder.holding());
}

TEST(ExclusiveOpen, ManyProcessesAppendingAtOnceLoseNothing)
{
    test::TempDir dir;
    const auto file = dir / "time01.hvt";
    constexpr int kWriters = 4;
    constexpr int kLines = 60;
    const std::filesystem::path helper = test::buildPath(HORAVIA_APPEND_RECORDS_EXE);
    {
        std::vector<std::unique_ptr<test::ChildProcess>> writers;
        for (int w = 1; w <= kWriters; ++w) {
            // Each holds the file briefly per line, so the others meet it in use.
            writers.push_back(std::make_unique<test::ChildProcess>(
                helper, std::vector<std::string>{file.string(), std::to_string(w), std::to_string(kLines), "300"}));
            ASSERT_TRUE(writers.back()->started());
        }
        // All writers must have ended before the file is read, or lines would be missing and the
        // open could meet the file in use.
        for (auto& w : writers)
            EXPECT_EQ(w->wait(), 0);
    }

    // 4 writers with 60 lines each make 240 records of 230 bytes, 55200 in all. A lost line and a
    // doubled one would cancel out here; the comparison per writer at the end tells them apart.
    ASSERT_EQ(std::filesystem::file_size(file), static_cast<std::uintmax_t>(kWriters * kLines) * EntryRecord::kLength);
    std::vector<EntryRecord> lines;
    ASSERT_EQ(readAllRecords(file, lines), FileStatus::Ok);
    std::map<int, std::vector<int>> byWriter;
    for (const EntryRecord& r : lines) {
        // Every field of a line must come from the same write: nothing torn or mixed.
        const int w = r.EmployeeNo;
        const int line = static_cast<int>(r.Hours.raw / 10000);
        EXPECT_EQ(trimSpaces(r.EmployeeName), "Writer " + std::to_string(w));
        EXPECT_EQ(trimSpaces(r.Comment), "line " + std::to_string(line));
        EXPECT_EQ(r.Charge.raw, (w * 100000LL + line) * 10000);
        EXPECT_EQ(r.JobName, " N/A" + std::string(26, ' '));
        EXPECT_TRUE(std::all_of(r.Reserved.begin(), r.Reserved.end(), [](char c) { return c == 0; }));
        byWriter[w].push_back(line);
    }
    // The loop below sees only writers that have lines, so one that is missing altogether has to
    // be caught here.
    ASSERT_EQ(static_cast<int>(byWriter.size()), kWriters);
    std::vector<int> expected(kLines);
    for (int i = 0; i < kLines; ++i)
        expected[static_cast<std::size_t>(i)] = i + 1;
    for (const auto& [w, seen] : byWriter)
        EXPECT_EQ(seen, expected) << "writer " << w; // all present, each writer's in its own order
}

// A flaky network share: each failing system call reaches the caller as a failure, and
// nothing is written at a guessed position.
TEST(RecordFileFailures, AFailedSizeQueryWritesNothing)
{
    test::TempDir dir;
    const std::string before = nameBytes("First", 1) + nameBytes("Second", 2);
    dir.writeFile("clients.dat", before);
    TypedRecordFile<NameRecord> f;
    ASSERT_EQ(f.open(dir / "clients.dat"), FileStatus::Ok);
    {
        test::FaultScope fault(RecordIoStep::SizeQuery);
        // -1 keeps an unknown size apart from an empty file. Taken as 0, it would let the append
        // below write over the first record.
        EXPECT_EQ(f.count(), -1);
        EXPECT_EQ(f.append(name("Third", 3)), 0);
        EXPECT_FALSE(f.write(1, name("Third", 3)));
        EXPECT_FALSE(f.read(1).has_value());
        std::vector<NameRecord> all;
        // This form reports failure apart from the records, so an empty result cannot be mistaken
        // for an empty file.
        EXPECT_FALSE(f.readAll(all));
        EXPECT_TRUE(all.empty());
    }
    EXPECT_FALSE(f.lastError().empty());
    EXPECT_TRUE(f.close());
    EXPECT_EQ(dir.readFile("clients.dat"), before);

    test::FaultScope fault(RecordIoStep::SizeQuery);
    EXPECT_EQ(appendRecord(dir / "clients.dat", name("Third", 3)), FileStatus::Failed);
    EXPECT_EQ(dir.readFile("clients.dat"), before);
}

TEST(RecordFileFailures, AReadErrorIsNoShortFile)
{
    test::TempDir dir;
    std::string content;
    const int total = static_cast<int>(TypedRecordFile<NameRecord>::kScanBlock) + 10;
    for (int n = 1; n <= total; ++n)
        content += nameBytes("Item " + std::to_string(n), static_cast<std::int16_t>(n));
    dir.writeFile("clients.dat", content);

    // The second block fails: the scan has seen the first and says it did not finish.
    int reads = 0;
    // The counter moves only on Read steps, because && stops at the others, and only the second
    // read fails. Later reads work again, which readRange below relies on.
    test::FaultScope fault([&](RecordIoStep step) { return step == RecordIoStep::Read && ++reads == 2; });
    TypedRecordFile<NameRecord> f;
    ASSERT_EQ(f.open(dir / "clients.dat"), FileStatus::Ok);
    int seen = 0;
    EXPECT_FALSE(f.scan([&](std::int64_t, const NameRecord&) { ++seen; }));
    // Records already handed to the visitor are not taken back, so a caller has to go by what scan
    // returns and not by having seen records.
    EXPECT_EQ(seen, TypedRecordFile<NameRecord>::kScanBlock);
    std::string block;
    EXPECT_EQ(f.raw().readRange(1, 5, block), 5);
    f.close();

    reads = 1; // the next read fails
    std::vector<NameRecord> out;
    EXPECT_EQ(readAllRecords(dir / "clients.dat", out), FileStatus::Failed);
}

// An append is flushed to disk before it returns, so a close failing after it cannot make
// the line unposted: a retry would post it twice. A read that fails at close still fails.
TEST(RecordFileFailures, AFailedCloseAfterAFlushedAppendStillPosted)
{
    test::TempDir dir;
    test::FaultScope fault(RecordIoStep::Close);
    // Starts at a value no append returns, so the 1 below shows the number was set despite the
    // failing close.
    std::int64_t number = -1;
    EXPECT_EQ(appendRecord(dir / "category.dat", name("Audit", 1), &number), FileStatus::Ok);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(dir.readFile("category.dat"), encode(name("Audit", 1)));
    std::vector<NameRecord> out;
    EXPECT_EQ(readAllRecords(dir / "category.dat", out), FileStatus::Failed);
    RecordFile f(32);
    // Both calls above had their close fail, yet the file is not in use: a failed close still
    // gives up the lock.
    ASSERT_EQ(f.open(dir / "category.dat"), FileStatus::Ok);
    EXPECT_FALSE(f.close());
    EXPECT_FALSE(f.isOpen()); // closed all the same
    EXPECT_NE(f.lastError().find("close"), std::string::npos);
}
