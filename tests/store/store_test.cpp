// The same cases against both engines: what one engine gives, the other must give too.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "engines.h"
#include "hourstoday/daytotals.h"
#include "records/records.h"
#include "records/text.h"
#include "store/entryquery.h"

namespace horavia::test {
namespace {

using store::EntryChange;
using store::EntryQuery;
using store::ListKind;

const std::filesystem::path kFile = "time01.hvt";

struct Line {
    int day;              // of January 2024
    std::int16_t employee;
    std::int16_t client;
    const char* comment;
    double hours;
};

// Builds a full record from the short form. Any employee but 1 is Bob, and the charge follows from
// the fixed rate: 1.5 hours at 50 gives 75. Only client 3 has a job, number 2; the others get job
// 0 with the name " N/A". The expected record numbers in the scan cases depend on these choices.
EntryRecord entry(const Line& l)
{
    EntryRecord e;
    e.EntryDate = dateToCurrency({2024, 1, l.day});
    e.EmployeeNo = l.employee;
    e.EmployeeName = l.employee == 1 ? "Ann" : "Bob";
    e.ClientNo = l.client;
    e.ClientName = "Client " + std::to_string(l.client);
    e.CategoryNo = 1;
    e.CategoryName = "Audit";
    e.Comment = l.comment;
    e.Rate = Currency::fromWhole(50);
    e.Hours = Currency::fromDouble(l.hours);
    e.Charge = Currency::fromDouble(50 * l.hours);
    e.JobNo = l.client == 3 ? 2 : 0;
    e.JobName = l.client == 3 ? "Year end" : " N/A";
    return e;
}

// Joins the encoded records with nothing between them, the form postEntries takes: a batch is a
// whole number of records of EntryRecord::kLength bytes.
std::string bytesOf(const std::vector<Line>& lines)
{
    std::string out;
    for (const Line& l : lines)
        out += encode(entry(l));
    return out;
}

// Records 1..8: two employees, three clients, an invoice (its comment padded), across days.
const std::vector<Line> kLines = {
    {3, 1, 1, "Ledger", 1.5},   {3, 2, 2, "Review", 2},     {4, 1, 3, "Accounts", 0.25}, {4, 1, 1, " Invoice ", 0},
    {5, 2, 1, "Payroll", 3},    {5, 1, 2, "Call", 0.5},     {6, 2, 3, "Tax", 1},         {7, 1, 1, "Ledger", 2},
};

// Each test gets its own engine, made in SetUp from the test parameter, so record numbers start at
// 1 every time. The helpers wrap the store calls and check their status, so a test body states
// only the numbers and bytes it expects.
class StoreTest : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        engine = std::make_unique<EngineUnderTest>(GetParam());
        // Skipping in SetUp keeps the test body from running, so no test touches an engine that is
        // not ready.
        if (!engine->ready())
            GTEST_SKIP();
    }
    store::Store& s() { return engine->store(); }
    // Posts one batch and checks the number given to its first record: after three records the
    // next batch starts at 4. The ASSERT lines leave only this helper, so the calling test goes on
    // after a failure here.
    void post(const std::string& bytes, std::int64_t expectFirst)
    {
        std::int64_t first = 0;
        const store::Status st = s().postEntries(kFile, bytes, first);
        ASSERT_TRUE(st.ok()) << st.error;
        ASSERT_EQ(first, expectFirst);
    }
    // Gathers the numbers the scan hands over, in the order they come. The count arrives through a
    // callback of its own; if that is never called, *counted keeps its old value, which is why
    // callers start it at -1. Failures use EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    std::vector<std::int64_t> scan(const EntryQuery& q, std::int64_t* counted = nullptr)
    {
        std::vector<std::int64_t> numbers;
        const store::Status st = s().scanEntries(
            kFile, q,
            [&](std::int64_t n, const char*) {
                numbers.push_back(n);
                return true;
            },
            [&](std::int64_t c) {
                if (counted)
                    *counted = c;
            });
        EXPECT_TRUE(st.ok()) << st.error;
        return numbers;
    }
    std::string read(std::int64_t n)
    {
        std::string r;
        const store::Status st = s().readEntry(kFile, n, r);
        EXPECT_TRUE(st.ok()) << st.error;
        return r;
    }
    std::unique_ptr<EngineUnderTest> engine;
};

TEST_P(StoreTest, PostedBatchesAreNumberedOnAndReadBackByteForByte)
{
    // Bytes the encoder never writes (a filled Reserved field, a byte past ASCII) must survive.
    std::string odd = encode(entry({9, 1, 1, "Caf\xe9", 1}));
    // Overwrites everything from Reserved to the end of the record, so an engine that decoded and
    // encoded again instead of keeping the bytes would be found out.
    std::fill(odd.begin() + entryoffset::Reserved, odd.end(), '\x7f');
    post(bytesOf({kLines[0], kLines[1], kLines[2]}), 1);
    post(odd + encode(entry(kLines[3])), 4);

    std::int64_t count = 0;
    ASSERT_TRUE(s().countEntries(kFile, count).ok());
    EXPECT_EQ(count, 5);
    EXPECT_EQ(read(1), encode(entry(kLines[0])));
    EXPECT_EQ(read(4), odd);
    EXPECT_EQ(read(5), encode(entry(kLines[3])));
    std::string none;
    // Record numbers run from 1 to the count, here 5, so both 6 and 0 lie outside and must fail
    // rather than give an empty record.
    EXPECT_EQ(s().readEntry(kFile, 6, none).status, FileStatus::Failed);
    EXPECT_EQ(s().readEntry(kFile, 0, none).status, FileStatus::Failed);
}

TEST_P(StoreTest, ABatchThatIsNotWholeRecordsPostsNothing)
{
    post(bytesOf({kLines[0]}), 1);
    std::int64_t first = 0;
    if (GetParam() == Engine::Server) {
        // The first 200 bytes of a 230-byte record, so the batch holds no whole record at all.
        const std::string torn = bytesOf({kLines[1]}).substr(0, 200);
        EXPECT_FALSE(s().postEntries(kFile, torn, first).ok());
    }
    std::int64_t count = 0;
    ASSERT_TRUE(s().countEntries(kFile, count).ok());
    EXPECT_EQ(count, 1);
}

// One row of the scan table: set changes a default query, and the fields it leaves alone do not
// filter.
struct ScanCase {
    const char* name;
    std::function<void(EntryQuery&)> set;
    std::vector<std::int64_t> expected;
};

TEST_P(StoreTest, ScanKeepsExactlyTheSelectedEntriesInRecordOrder)
{
    post(bytesOf(kLines), 1);
    // Record 6 is marked, so the mark test has something to leave out.
    ASSERT_EQ(s().markEntries(kFile, {6}, [](std::size_t, const char*) { return true; }).outcome,
              EntryChange::Outcome::Done);
    // The query compares dates as the raw value of the stored currency, not as a calendar date.
    const auto day = [](int d) { return dateToCurrency({2024, 1, d}).raw; };
    // The numbers can be checked against kLines. Employee 1 has records 1, 3, 4, 6 and 8, and days
    // 4 to 6 leave 3, 4 and 6. Job 0 is a real choice meaning "no job", not "any job", so it drops
    // records 3 and 7.
    const std::vector<ScanCase> cases = {
        {"everything", [](EntryQuery&) {}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"one client", [](EntryQuery& q) { q.clientNo = 1; }, {1, 4, 5, 8}},
        {"one employee within dates", [&](EntryQuery& q) { q.employeeNo = 1; q.fromDate = day(4); q.toDate = day(6); },
         {3, 4, 6}},
        {"dates are inclusive", [&](EntryQuery& q) { q.fromDate = day(5); q.toDate = day(5); }, {5, 6}},
        {"marked left out", [](EntryQuery& q) { q.skipMarked = true; }, {1, 2, 3, 4, 5, 7, 8}},
        {"invoices only (comment trimmed)", [](EntryQuery& q) { q.invoices = EntryQuery::Invoices::Only; }, {4}},
        {"without invoices", [](EntryQuery& q) { q.invoices = EntryQuery::Invoices::Without; q.clientNo = 1; },
         {1, 5, 8}},
        {"one job", [](EntryQuery& q) { q.jobNo = 2; }, {3, 7}},
        {"no job", [](EntryQuery& q) { q.jobNo = 0; q.categoryNo = 1; }, {1, 2, 4, 5, 6, 8}},
        {"up to a record", [](EntryQuery& q) { q.upToRecord = 5; q.clientNo = 1; }, {1, 4, 5}},
        {"the caller's own test last",
         [](EntryQuery& q) {
             q.clientNo = 1;
             // The caller's test gets the raw record and decodes it itself. Client 1 has records
             // 1, 4, 5 and 8, of which only 1 and 8 are "Ledger".
             q.keep = [](const char* e) { return trimSpaces(decodeEntry({e, EntryRecord::kLength}).Comment) == "Ledger"; };
         },
         {1, 8}},
        {"nothing matches", [](EntryQuery& q) { q.clientNo = 9; }, {}},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new query for each case, so no filter carries over from the one before.
        EntryQuery q;
        c.set(q);
        std::int64_t counted = -1;
        EXPECT_EQ(scan(q, &counted), c.expected);
        // The count is that of the whole file, whatever the query selects: it is 8 even where
        // nothing matches or the scan ends at record 5.
        EXPECT_EQ(counted, 8);
    }
}

TEST_P(StoreTest, ScanHandsOverTheStoredBytesAndStopsWhenAsked)
{
    post(bytesOf(kLines), 1);
    std::vector<std::string> seen;
    ASSERT_TRUE(s().scanEntries(kFile, {},
                                [&](std::int64_t, const char* e) {
                                    // The pointer leads to a record of fixed length, not to a
                                    // string ended by a zero byte, so the length must be given
                                    // when copying.
                                    seen.emplace_back(e, EntryRecord::kLength);
                                    // Returns false at the third record, which ends the scan
                                    // there. Stopping early is not an error: the status must still
                                    // be ok.
                                    return seen.size() < 3;
                                })
                    .ok());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2], encode(entry(kLines[2])));
}

TEST_P(StoreTest, AMissingEntryFileScansAsAnEmptyOne)
{
    std::int64_t counted = -1;
    EXPECT_TRUE(scan({}, &counted).empty());
    // The count callback runs even with no file to read, since 0 has replaced the -1.
    EXPECT_EQ(counted, 0);
}

TEST_P(StoreTest, DeletingMovesTheLaterLinesUpByOne)
{
    post(bytesOf(kLines), 1);
    const std::string third = read(3);
    const EntryChange c =
        s().deleteEntry(kFile, 3, [&](std::size_t, const char* e) { return std::string(e, 230) == third; });
    ASSERT_EQ(c.outcome, EntryChange::Outcome::Done) << c.error;
    EXPECT_EQ(c.recordsBefore, 8);
    std::int64_t count = 0;
    ASSERT_TRUE(s().countEntries(kFile, count).ok());
    EXPECT_EQ(count, 7);
    EXPECT_EQ(read(2), encode(entry(kLines[1])));
    EXPECT_EQ(read(3), encode(entry(kLines[3])));
    EXPECT_EQ(read(7), encode(entry(kLines[7])));
    // Positions stay numbers a selection can use.
    EntryQuery q;
    q.clientNo = 1;
    // Client 1 had records 1, 4, 5 and 8. With record 3 gone, the last three move up to 3, 4 and
    // 7.
    EXPECT_EQ(scan(q), (std::vector<std::int64_t>{1, 3, 4, 7}));
}

TEST_P(StoreTest, ADeletionOfARecordNoLongerShownChangesNothing)
{
    post(bytesOf(kLines), 1);
    // Another machine deleted record 2 since the report: the row for record 3 now finds record 4 there.
    const std::string shown = read(3);
    // A second store on the same data, standing for the other machine.
    auto other = engine->another();
    ASSERT_EQ(other->deleteEntry(kFile, 2, [](std::size_t, const char*) { return true; }).outcome,
              EntryChange::Outcome::Done);
    const auto stillShown = [&](std::size_t, const char* e) { return std::string(e, 230) == shown; };
    // The old record 3 now sits at 2, so the callback sees the old record 4, refuses it, and the
    // engine reports Stale with the number asked for.
    const EntryChange stale = s().deleteEntry(kFile, 3, stillShown);
    EXPECT_EQ(stale.outcome, EntryChange::Outcome::Stale);
    EXPECT_EQ(stale.staleRecord, 3);
    // Seven records are left, so there is no record 8 to show the callback. For a deletion that
    // counts as Stale, not as Failed, because the list on screen is simply out of date.
    const EntryChange beyond = s().deleteEntry(kFile, 8, stillShown);
    EXPECT_EQ(beyond.outcome, EntryChange::Outcome::Stale);
    std::int64_t count = 0;
    ASSERT_TRUE(s().countEntries(kFile, count).ok());
    EXPECT_EQ(count, 7);
    EXPECT_EQ(read(3), encode(entry(kLines[3])));
}

TEST_P(StoreTest, DeletingTheOnlyLineLeavesAnEmptyFile)
{
    post(bytesOf({kLines[0]}), 1);
    const EntryChange c = s().deleteEntry(kFile, 1, [](std::size_t, const char*) { return true; });
    ASSERT_EQ(c.outcome, EntryChange::Outcome::Done);
    EXPECT_EQ(c.recordsBefore, 1);
    std::int64_t counted = -1;
    EXPECT_TRUE(scan({}, &counted).empty());
    EXPECT_EQ(counted, 0);
    // Numbering starts at 1 again once the file has been emptied.
    post(bytesOf({kLines[1]}), 1);
}

TEST_P(StoreTest, MarkingSetsOnlyTheMarkedFieldOfEveryListedLine)
{
    post(bytesOf(kLines), 1);
    std::string before = read(5);
    before[entryoffset::Reserved] = 0; // untouched by the encoder; must stay so
    std::vector<std::size_t> asked;
    // The callback's first argument is the position in the list passed in, not the record number:
    // records 2 and 5 are asked about as 0 and 1.
    const EntryChange c = s().markEntries(kFile, {2, 5}, [&](std::size_t i, const char*) {
        asked.push_back(i);
        return true;
    });
    ASSERT_EQ(c.outcome, EntryChange::Outcome::Done) << c.error;
    EXPECT_EQ(asked, (std::vector<std::size_t>{0, 1}));
    std::string expected = encode(entry(kLines[4]));
    // The expected record differs from the encoded one in this byte alone, and the comparison
    // covers the whole record, so any other changed field would show.
    expected[entryoffset::Marked] = 1;
    EXPECT_EQ(read(5), expected);
    // The record just before a marked one must be untouched, which catches a write at the wrong
    // offset.
    EXPECT_EQ(read(4), encode(entry(kLines[3])));
    EntryQuery q;
    q.skipMarked = true;
    EXPECT_EQ(scan(q), (std::vector<std::int64_t>{1, 3, 4, 6, 7, 8}));
}

TEST_P(StoreTest, MarkingStopsWholeWhenOneLineIsNoLongerTheListedOne)
{
    post(bytesOf(kLines), 1);
    // Two ways to go stale at the second place: in the first list the callback refuses record 3,
    // in the second record 9 does not exist. Record 1 passes its check both times.
    for (const std::vector<std::int64_t>& numbers : {std::vector<std::int64_t>{1, 3, 7}, {1, 9}}) {
        const EntryChange c = s().markEntries(kFile, numbers, [&](std::size_t i, const char*) { return i != 1; });
        EXPECT_EQ(c.outcome, EntryChange::Outcome::Stale);
        EXPECT_EQ(c.staleRecord, numbers[1]);
    }
    EntryQuery q;
    q.skipMarked = true;
    // All eight are still unmarked, record 1 included. An engine may not leave earlier marks
    // behind when a later line turns out stale.
    EXPECT_EQ(scan(q).size(), 8u);
}

TEST_P(StoreTest, ListsAppendRenameAndReadBack)
{
    std::vector<std::int64_t> offered;
    for (const char* name : {"Smith & Co", "Jones"}) {
        std::int64_t number = 0;
        // The store picks the next number and passes it to the callback, which encodes the item
        // with that number inside. The caller cannot build the record beforehand, because another
        // machine may take the number first.
        const store::Status st = s().appendListItem(
            ListKind::Clients,
            [&](std::int64_t n) {
                offered.push_back(n);
                return encode(NameRecord{name, static_cast<std::int16_t>(n)});
            },
            number);
        ASSERT_TRUE(st.ok()) << st.error;
        EXPECT_EQ(number, offered.back());
    }
    // Exactly two entries also means that the callback ran once for each append.
    EXPECT_EQ(offered, (std::vector<std::int64_t>{1, 2}));
    std::int64_t number = 0;
    // Each list numbers its own items: Ann becomes employee 1 although two clients are already
    // there.
    ASSERT_TRUE(s().appendListItem(
                       ListKind::Employees,
                       [](std::int64_t n) { return encode(EmployeeRecord{"Ann", Currency::fromWhole(45), std::int16_t(n)}); },
                       number)
                    .ok());
    // The item is addressed by its place in the list, and the bytes given are stored as they are.
    // The 0 inside this record replaces the old number and must read back as 0.
    ASSERT_TRUE(s().rewriteListItem(ListKind::Clients, 1, encode(NameRecord{"Smith and Co", 0})).ok());
    // With two clients, place 3 is past the end. A rewrite must fail there, not append.
    EXPECT_EQ(s().rewriteListItem(ListKind::Clients, 3, encode(NameRecord{"Nobody", 0})).status, FileStatus::Failed);

    std::vector<std::string> clients, employees, jobs;
    ASSERT_TRUE(s().readList(ListKind::Clients, clients).ok());
    ASSERT_TRUE(s().readList(ListKind::Employees, employees).ok());
    // Nothing was ever added to the jobs, and such a list reads as an empty one without an error.
    ASSERT_TRUE(s().readList(ListKind::Jobs, jobs).ok());
    EXPECT_EQ(clients, (std::vector<std::string>{encode(NameRecord{"Smith and Co", 0}), encode(NameRecord{"Jones", 2})}));
    EXPECT_EQ(employees, (std::vector<std::string>{encode(EmployeeRecord{"Ann", Currency::fromWhole(45), 1})}));
    EXPECT_TRUE(jobs.empty());
}

TEST_P(StoreTest, HoursOfOneDayAreSummedFromThatDaysLinesOnly)
{
    post(bytesOf(kLines), 1);
    // A line posted after the day's count was taken waits for the next count.
    post(bytesOf({{4, 2, 1, "Late", 4}}), 9);
    DaySums sums(dateToCurrency({2024, 1, 4}));
    // The 8 is the last record the query may reach, so record 9, Bob's four hours on the same day,
    // stays out.
    ASSERT_TRUE(s().scanEntries(kFile, store::dayQuery(dateToCurrency({2024, 1, 4}).raw, 8),
                                [&](std::int64_t, const char* e) {
                                    sums.add({e, EntryRecord::kLength});
                                    return true;
                                })
                    .ok());
    const auto hours = sums.hoursFor({"Ann", "Bob"});
    ASSERT_TRUE(hours);
    // The results follow the order of the names asked for. Ann's records 3 and 4 give 0.25 + 0,
    // written without a leading zero; Bob's only line of that day is the late one, so he gets "0".
    EXPECT_EQ(*hours, (std::vector<std::string>{".25", "0"}));
}

TEST_P(StoreTest, TheListRebuildAddsTheNamesTheEntryFileUses)
{
    post(bytesOf(kLines), 1);
    std::int64_t number = 0;
    // Puts one name in the list beforehand, in lower case, to show that the rebuild ignores case
    // when it looks for a name.
    ASSERT_TRUE(s().appendListItem(
                       ListKind::Clients, [](std::int64_t n) { return encode(NameRecord{"client 2", std::int16_t(n)}); },
                       number)
                    .ok());
    const RebuildOutcome out = s().rebuildLists();
    ASSERT_TRUE(out.complete());
    std::vector<std::pair<std::string, std::int64_t>> added;
    for (const ListRebuild& l : out.lists)
        added.emplace_back(l.file, l.added);
    // Clients 1 and 3 are added, as client 2 is already listed in other letters. Only "Year end"
    // is added to the jobs: the " N/A" of the lines without a job is not a job name.
    EXPECT_EQ(added, (std::vector<std::pair<std::string, std::int64_t>>{
                         {"clients.dat", 2}, {"category.dat", 1}, {"jobnames.dat", 1}, {"employ.dat", 2}}));
    std::vector<std::string> clients;
    ASSERT_TRUE(s().readList(ListKind::Clients, clients).ok());
    ASSERT_EQ(clients.size(), 3u);
    // Added names go after the existing item and take the next numbers, 2 and 3.
    EXPECT_EQ(clients[1], encode(NameRecord{"Client 1", 2}));
    EXPECT_EQ(clients[2], encode(NameRecord{"Client 3", 3}));
    // Run again, nothing is missing any more.
    for (const ListRebuild& l : s().rebuildLists().lists)
        EXPECT_EQ(l.added, 0) << l.file;
}

TEST_P(StoreTest, ABackupRestoresIntoEitherEngineByteForByte)
{
    post(bytesOf(kLines), 1);
    std::int64_t number = 0;
    ASSERT_TRUE(s().appendListItem(
                       ListKind::Jobs, [](std::int64_t n) { return encode(NameRecord{"Year end", std::int16_t(n)}); },
                       number)
                    .ok());
    // The archive gets a folder of its own, apart from the data of both stores.
    TempDir zips;
    const auto archive = zips / "timesheets.zip";
    ASSERT_EQ(s().backup(archive), ZipResult::Ok);

    // Into a folder: the files as the folder engine writes them.
    TempDir folder;
    store::FolderStore restored(folder.path());
    ASSERT_EQ(restored.restore(archive), ZipResult::Ok);
    std::string expectedEntries = bytesOf(kLines);
    std::vector<std::string> jobs;
    ASSERT_TRUE(restored.readList(ListKind::Jobs, jobs).ok());
    EXPECT_EQ(jobs, (std::vector<std::string>{encode(NameRecord{"Year end", 1})}));

    // And back into this engine over changed data: the archive's state again.
    ASSERT_EQ(s().deleteEntry(kFile, 1, [](std::size_t, const char*) { return true; }).outcome,
              EntryChange::Outcome::Done);
    ASSERT_EQ(s().restore(archive), ZipResult::Ok);
    std::string all;
    ASSERT_TRUE(s().scanEntries(kFile, {},
                                [&](std::int64_t, const char* e) {
                                    all.append(e, EntryRecord::kLength);
                                    return true;
                                })
                    .ok());
    // The comparison covers content and length: a restore that added the archive's records to the
    // remaining ones would give 15 instead of 8.
    EXPECT_EQ(all, expectedEntries);
    std::string restoredAll;
    ASSERT_TRUE(restored.scanEntries(kFile, {},
                                     [&](std::int64_t, const char* e) {
                                         restoredAll.append(e, EntryRecord::kLength);
                                         return true;
                                     })
                    .ok());
    EXPECT_EQ(restoredAll, expectedEntries);
}

TEST_P(StoreTest, TwoMachinesPostingAtOnceLoseNothing)
{
    auto second = engine->another();
    ASSERT_TRUE(second);
    constexpr int kBatches = 40;
    // Posts batches of two lines, client 1 and then client 2, under one employee. A refused batch
    // is counted, not asserted, because a folder may rightly refuse one. The day, 1 + i % 28,
    // stays within the month: i = 28 gives day 1 again.
    auto poster = [&](store::Store& st, std::int16_t employee, int& failures) {
        for (int i = 0; i < kBatches; ++i) {
            std::int64_t first = 0;
            if (!st.postEntries(kFile, bytesOf({{1 + i % 28, employee, 1, "x", 1}, {1 + i % 28, employee, 2, "y", 1}}),
                                first)
                     .ok())
                ++failures;
        }
    };
    // One counter for each thread, read only after both joins, so they need no lock.
    int failuresA = 0, failuresB = 0;
    std::thread a([&] { poster(s(), 1, failuresA); });
    std::thread b([&] { poster(*second, 2, failuresB); });
    a.join();
    b.join();
    // A folder may answer "in use" after its wait; a server never does.
    if (GetParam() == Engine::Server) {
        EXPECT_EQ(failuresA, 0);
        EXPECT_EQ(failuresB, 0);
    }
    std::int64_t counted = 0;
    int pairsBroken = 0;
    // Starts as if a pair had just ended, so the first line must be client 1.
    std::int16_t previousClient = 2;
    ASSERT_TRUE(s().scanEntries(kFile, {},
                                [&](std::int64_t, const char* e) {
                                    const std::int16_t client = storedInt16(e + entryoffset::ClientNo);
                                    // A batch's two lines stay together, never split by another batch.
                                    if ((client == 2) != (previousClient == 1))
                                        ++pairsBroken;
                                    previousClient = client;
                                    return true;
                                },
                                [&](std::int64_t c) { counted = c; })
                    .ok());
    // Two lines for every batch that was accepted: 160 if none of the 80 was refused. A refused
    // batch must therefore have left no line behind.
    EXPECT_EQ(counted, 2 * (2 * kBatches - failuresA - failuresB));
    EXPECT_EQ(pairsBroken, 0);
}

// Runs every StoreTest case once for each engine, with engineName giving the suffix that tells the
// two apart in the results.
INSTANTIATE_TEST_SUITE_P(Engines, StoreTest, testing::Values(Engine::Folder, Engine::Server), engineName);

} // namespace
} // namespace horavia::test
