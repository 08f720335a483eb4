// Alphabetical summaries: which entries count, the one-pass sums against a scan per
// client, the client walk with its progress and cancel, and an entry file in use.

#include <gtest/gtest.h>

#include <random>

#include "entryfiles.h"
#include "fileholder.h"
#include "records/itemtext.h"
#include "records/numbers.h"
#include "reports/alphasummary.h"
#include "reports/reportgrid.h"

using namespace horavia;
using horavia::test::entry;

namespace {

// Runs the summary on small entry files in a temporary folder and checks its rows, grand totals,
// status and progress calls. A test writes entries, adjusts the filters if needed and calls run
// with the chooser's items. The file is summed by client number in one pass, then the items are
// walked in the order given, and unlisted clients follow on rows of their own. The recorder keeps
// its lists from run to run within a test, and its cancel answer looks at the client chosen last,
// so choosing must come before asking.
struct RecordingProgress final : SummaryProgress {
    std::vector<std::size_t> chosen;
    std::vector<std::pair<int, int>> shown;
    std::vector<std::size_t> startedWithListed;
    std::size_t cancelAt = 0; // the client at which a Cancel clicked earlier is seen
    void clientStarting(std::size_t, std::size_t listed) override { startedWithListed.push_back(listed); }
    void chooseClient(std::size_t k) override { chosen.push_back(k); }
    // Zero means no cancel and is tested first, so an empty list is not read. Otherwise the
    // request stays on from that client onwards.
    bool cancelRequested() override { return cancelAt != 0 && chosen.back() >= cancelAt; }
    void showProgress(int percent, int bar) override { shown.emplace_back(percent, bar); }
};

class AlphaSummaryTest : public ::testing::Test {
protected:
    // Declared before file, whose initialiser uses it: members are initialised in order of
    // declaration.
    test::TempDir dir;
    std::filesystem::path file = dir / "time01.hvt";
    // Dates are whole numbers of the form yyyymmdd. The empty braces leave the employee, category
    // and job filters unset, and the last value keeps marked entries out.
    SummaryFilters filters{19990101, 20501231, {}, {}, {}, false};
    RecordingProgress progress;

    void write(const std::vector<EntryRecord>& entries) { dir.writeFile("time01.hvt", test::entryBytes(entries)); }
    SummaryRun run(const std::vector<std::string>& items) { return runAlphaSummary(file, filters, items, progress); }
};

std::string amount(Currency c)
{
    return amountText(c);
}

} // namespace

TEST_F(AlphaSummaryTest, ClientsInChooserOrderWithoutEmptyOnesInvoicesCountingAndUnknownClientsOnTheirOwnRows)
{
    EntryRecord invoice = entry(20050301, 3, 0, -100);
    invoice.Comment = "Invoice";
    EntryRecord marked = entry(20050302, 3, 5, 225);
    marked.Marked = 1;
    // Client 3 gets 180.00 less the invoice's 100.00, while the marked 225.00 stays out. The
    // counted hours are 4 + 2.5 + 1 + 7 = 14.50.
    write({entry(20050101, 1, 2, 90), entry(20050102, 3, 4, 180), invoice, entry(20050103, 2, 1, -1),
           entry(20050104, 9, 7, 315), marked, entry(20050105, 1, 0.5, 22.5), entry(20050106, 4, 0, 0)});
    // Chooser order is alphabetical, not file order.
    const std::vector<std::string> items = {ItemText("Acme", 3), ItemText("Brennan", 1), ItemText("Quinn", 2),
                                            ItemText("Walsh", 4), ItemText("Young", 5)};

    SummaryRun r = run(items);
    ASSERT_EQ(r.status, SummaryStatus::Ok);
    EXPECT_FALSE(r.cancelled);
    ASSERT_EQ(r.lines.size(), 4u) << "Walsh's line has no hours and no charge, Young has no line";
    EXPECT_EQ(r.lines[0].itemText, items[0]);
    EXPECT_EQ(amount(r.lines[0].hours), "4.00");
    EXPECT_EQ(amount(r.lines[0].charge), "80.00") << "the invoice lowers the charge";
    EXPECT_EQ(r.lines[1].itemText, items[1]);
    EXPECT_EQ(amount(r.lines[1].hours), "2.50");
    EXPECT_EQ(amount(r.lines[1].charge), "112.50");
    EXPECT_EQ(r.lines[2].itemText, items[2]) << "hours and charge adding up to zero are still figures";
    EXPECT_EQ(amount(r.lines[2].hours), "1.00");
    EXPECT_EQ(amount(r.lines[2].charge), "-1.00");
    EXPECT_EQ(r.lines[3].itemText, "Client 9 (not in the list)") << "client 9 is in no chooser item";
    EXPECT_EQ(amount(r.lines[3].hours), "7.00");
    EXPECT_EQ(amount(r.lines[3].charge), "315.00");
    EXPECT_EQ(amount(r.totalHours), "14.50") << "the grand totals are those of every counted entry";
    EXPECT_EQ(amount(r.totalCharge), "506.50");

    // The marked entry now adds 5 hours and 225.00: 4.00 becomes 9.00, and 506.50 becomes 731.50.
    filters.showMarked = true;
    r = run(items);
    EXPECT_EQ(amount(r.lines[0].hours), "9.00");
    EXPECT_EQ(amount(r.totalCharge), "731.50");
}

TEST_F(AlphaSummaryTest, GrandTotalsAreThoseOfEveryCountedEntryWhateverTheClientsSums)
{
    // 5 hours charged 225.00 and invoiced 230.00: 5.00 and -5.00, which add up to zero.
    EntryRecord invoice = entry(20050301, 2, 0, -230);
    invoice.Comment = "Invoice";
    write({entry(20050101, 1, 2, 90), entry(20050201, 2, 5, 225), invoice, entry(20050302, 3, 0, 40),
           entry(20050303, 4, 3, 0)});
    const SummaryRun r = run({ItemText("Byrne", 2), ItemText("Cole", 3), ItemText("Daly", 4), ItemText("Egan", 1)});
    ASSERT_EQ(r.status, SummaryStatus::Ok);
    // One figure other than zero is enough for a row: Cole has only a charge and Daly only hours.
    std::vector<std::string> listed;
    for (const SummaryLine& l : r.lines)
        listed.push_back(ItemName(l.itemText) + " " + amount(l.hours) + " " + amount(l.charge));
    EXPECT_EQ(listed, (std::vector<std::string>{"Byrne 5.00 -5.00", "Cole 0.00 40.00", "Daly 3.00 0.00",
                                                "Egan 2.00 90.00"}));
    // 2 + 5 + 3 hours, and 90 + 225 - 230 + 40 in charges. Totals that skipped Byrne for adding up
    // to zero would be 5.00 and 130.00.
    EXPECT_EQ(amount(r.totalHours), "10.00");
    EXPECT_EQ(amount(r.totalCharge), "125.00");
}

TEST_F(AlphaSummaryTest, SumsThatDoNotFitEndTheRunWithoutTotals)
{
    // Each line is a value the forms accept; two of them do not fit in a Currency.
    const auto big = [](int date, int client) {
        EntryRecord e = entry(date, client, 1, 0);
        // Set directly as a whole amount, not through entry's charge argument. One such value
        // fits, but the 1,000,000,000,000,000 of two does not.
        e.Charge = Currency::fromWhole(500'000'000'000'000);
        return e;
    };
    const std::vector<std::string> items = {ItemText("Acme", 1), ItemText("Brennan", 2), ItemText("Quinn", 3)};

    // One client's own sum.
    write({entry(20050101, 1, 1, 10), big(20050102, 2), big(20050103, 2)});
    SummaryRun r = run(items);
    EXPECT_EQ(r.status, SummaryStatus::TooLarge);
    EXPECT_EQ(r.error, kTotalTooLarge);
    ASSERT_EQ(r.lines.size(), 1u) << "the lines before it stay";
    EXPECT_EQ(ItemName(r.lines[0].itemText), "Acme");

    // Each client's sum fits, their grand total does not.
    write({big(20050102, 1), big(20050103, 2)});
    r = run(items);
    EXPECT_EQ(r.status, SummaryStatus::TooLarge);
    EXPECT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(amountText(r.lines[1].charge), "500000000000000.00") << "each line shown exactly";

    // The lines of a client the chooser lacks are shown on a row of their own: a sum there
    // that does not fit ends the run like any other.
    write({big(20050102, 7), big(20050103, 7), entry(20050104, 1, 1, 10)});
    // Client 7 is dealt with after the chooser's clients, so Acme's row is already there when its
    // sum fails.
    r = run(items);
    EXPECT_EQ(r.status, SummaryStatus::TooLarge);
    EXPECT_EQ(r.lines.size(), 1u);

    // Only the final sums must fit: a client's sum and the grand total may pass the range
    // on the way (+1, +6e14, +2, +6e14, +3, -6e14).
    const auto charged = [](int date, int client, double charge) { return entry(date, client, 0, charge); };
    write({charged(20050101, 1, 1), charged(20050102, 1, 6e14), charged(20050103, 2, 2), charged(20050104, 1, 6e14),
           charged(20050105, 2, 3), charged(20050106, 1, -6e14)});
    // Client 1 ends at 1 + 600,000,000,000,000 and client 2 at 2 + 3 = 5, which together give the
    // total ending in 006.
    r = run(items);
    ASSERT_EQ(r.status, SummaryStatus::Ok);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(amount(r.lines[0].charge), "600000000000001.00");
    EXPECT_EQ(amount(r.totalCharge), "600000000000006.00");
    write({charged(20050101, 1, 6e14), charged(20050102, 2, 6e14), charged(20050103, 3, -6e14)});
    r = run(items);
    ASSERT_EQ(r.status, SummaryStatus::Ok) << "the grand total passes the range after Brennan and comes back";
    EXPECT_EQ(amount(r.totalCharge), "600000000000000.00");
}

TEST_F(AlphaSummaryTest, FiltersMatchByNumberAndDatesIncludeBothEnds)
{
    EntryRecord renamed = entry(20050601, 1, 3, 135, 2);
    renamed.EmployeeName = "Old name of employee 2";
    // Only the renamed entry's 3 hours and the 2 of 30 June count. The others fail on the employee
    // or by a single day, and their 1, 8 or 16 hours would each show in the sum.
    write({entry(20050101, 1, 1, 45, 1), renamed, entry(20041231, 1, 8, 360, 2), entry(20050630, 1, 2, 90, 2),
           entry(20050701, 1, 16, 720, 2)});
    filters.from = 20050101;
    filters.to = 20050630;
    filters.employeeNo = 2;
    const SummaryRun r = run({ItemText("Brennan", 1)});
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(amount(r.lines[0].hours), "5.00");

    filters.employeeNo.reset();
    filters.categoryNo = 2; // no entry has category 2
    EXPECT_TRUE(run({ItemText("Brennan", 1)}).lines.empty());
}

TEST_F(AlphaSummaryTest, NoClientsOrNoEntryInRangeGiveZeroTotals)
{
    write({});
    SummaryRun r = run({});
    EXPECT_EQ(r.status, SummaryStatus::Ok);
    EXPECT_TRUE(r.lines.empty());
    EXPECT_EQ(amount(r.totalHours), "0.00");
    EXPECT_EQ(amount(r.totalCharge), "0.00");
    EXPECT_TRUE(progress.chosen.empty());

    // An empty client list still leaves no line out of the grand totals.
    write({entry(20050101, 1, 1, 45)});
    r = run({});
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0].itemText, "Client 1 (not in the list)");
    EXPECT_EQ(amount(r.totalHours), "1.00");
    EXPECT_EQ(amount(r.totalCharge), "45.00");
    // The row for an unlisted client is made without choosing anything, as the chooser has no item
    // for it.
    EXPECT_TRUE(progress.chosen.empty());

    filters.from = 20060101;
    r = run({ItemText("Brennan", 1)});
    EXPECT_TRUE(r.lines.empty());
    // Exactly one, because the two runs before had no clients to walk and the recorder was not
    // cleared in between.
    EXPECT_EQ(progress.chosen.size(), 1u) << "the clients are still walked";

    write({});
    EXPECT_TRUE(run({ItemText("Brennan", 1)}).lines.empty());
}

TEST_F(AlphaSummaryTest, ScanRangeComesFromTheTwoBoundarySearches)
{
    write({entry(20040101, 1, 1, 1), entry(20050101, 1, 1, 1), entry(20040601, 1, 1, 1), entry(20050301, 1, 1, 1),
           entry(20060101, 1, 1, 1)});
    filters.from = 20050101;
    filters.to = 20051231;
    const ClientScan scan = sumEntriesByClient(file, filters);
    // Record numbers start at 1, and the range reaches from the first entry within the dates to
    // the last.
    EXPECT_EQ(scan.range.first, 2);
    EXPECT_EQ(scan.range.last, 4);
    // Record 3, from 2004, lies inside the range but outside the dates, so the pass must still
    // check each date: 2.00, not 3.00.
    EXPECT_EQ(amount(scan.table.at(1).hours), "2.00");
}

TEST_F(AlphaSummaryTest, ProgressWalksTheClientsAndCancelStopsBeforeTheNextOne)
{
    write({entry(20050101, 1, 1, 45), entry(20050101, 2, 2, 90), entry(20050101, 3, 3, 135)});
    const std::vector<std::string> items = {ItemText("A", 1), ItemText("B", 2), ItemText("C", 3)};
    SummaryRun r = run(items);
    // Percentages are cut, not rounded, so two clients of three give 66. The bar ends at 6000,
    // here in steps of 2000.
    const std::vector<std::pair<int, int>> expected = {{33, 2000}, {66, 4000}, {100, 6000}};
    EXPECT_EQ(progress.shown, expected);
    EXPECT_EQ(progress.chosen, (std::vector<std::size_t>{1, 2, 3}));
    EXPECT_EQ(progress.startedWithListed, (std::vector<std::size_t>{0, 1, 2}));

    progress = RecordingProgress{};
    // Client 1 is listed and shown. The cancel is seen once client 2 is chosen but before its row
    // is added, which leaves one row and one progress call.
    progress.cancelAt = 2;
    r = run(items);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.stoppedAt, 2u) << "the chooser is left on the client where it stopped";
    ASSERT_EQ(r.lines.size(), 1u) << "the current client is not summed";
    EXPECT_EQ(r.lines[0].itemText, items[0]);
    EXPECT_EQ(progress.shown.size(), 1u);
}

TEST_F(AlphaSummaryTest, AnEntryFileHeldElsewhereIsReportedAndNothingIsWalked)
{
    write({entry(20050101, 1, 1, 45)});
    // Keeps the file held until the end of the test, so the run meets it in use; the entries are
    // written before that.
    test::FileHolder holder(file);
    ASSERT_TRUE(holder.holding());
    const SummaryRun r = run({ItemText("A", 1)});
    EXPECT_EQ(r.status, SummaryStatus::InUse);
    EXPECT_TRUE(progress.chosen.empty());
}

// The sums of one pass must be those of a separate scan of the range per client, for
// any mix of dates, filters, marks and client numbers.
TEST_F(AlphaSummaryTest, OnePassSumsEqualAScanPerClient)
{
    // The fixed seed repeats the same mixes on each execution of a build, so a reported round can
    // be reproduced.
    std::mt19937 rng(20050131);
    for (int round = 0; round < 20; ++round) {
        std::vector<EntryRecord> entries;
        const int count = std::uniform_int_distribution<int>(0, 400)(rng);
        for (int i = 0; i < count; ++i) {
            // Dates fall in 2004 to 2006 with days up to 28, which exist in every month. Clients
            // are 0 to 13, hours -1.00 to 7.99 and charges -100.00 to 799.99, so sums can cancel
            // out or go negative.
            EntryRecord e = entry(20040101 + 10000 * (rng() % 3) + 100 * (rng() % 12) + rng() % 28,
                                  static_cast<int>(rng() % 14), static_cast<double>(rng() % 900) / 100.0 - 1,
                                  static_cast<double>(rng() % 90000) / 100.0 - 100, 1 + static_cast<int>(rng() % 3));
            e.CategoryNo = static_cast<std::int16_t>(1 + rng() % 2);
            e.JobNo = static_cast<std::int16_t>(rng() % 3);
            e.Marked = static_cast<std::int16_t>(rng() % 5 == 0);
            entries.push_back(e);
        }
        write(entries);
        // Starts on 1 June 2004 or 2005 and ends on 1 June 2005 or 2006. The later start with the
        // earlier end leaves a single day.
        filters = SummaryFilters{20040601 + 10000 * static_cast<std::int64_t>(rng() % 2),
                                 20050601 + 10000 * static_cast<std::int64_t>(rng() % 2),
                                 {},
                                 {},
                                 {},
                                 rng() % 2 == 0};
        if (rng() % 2)
            filters.employeeNo = 1 + static_cast<int>(rng() % 3);
        if (rng() % 3 == 0)
            filters.categoryNo = 1 + static_cast<int>(rng() % 2);
        // Job 0 can be drawn too; an optional holding 0 is not the same as one left unset.
        if (rng() % 3 == 0)
            filters.jobNo = static_cast<int>(rng() % 3);
        std::vector<std::string> items;
        // Client 1 is named "Client 99" and client 12 "Client 88", so rows sorted by name, or
        // numbers taken from the name, would show up as differences.
        for (int c = 1; c <= 12; ++c) // clients 0 and 13 are in no chooser: rows of their own
            items.push_back(ItemText("Client " + std::to_string(100 - c), c));

        progress = RecordingProgress{};
        const SummaryRun r = run(items);
        ASSERT_EQ(r.status, SummaryStatus::Ok);

        std::vector<SummaryLine> expected;
        Currency hoursTotal, chargeTotal;
        // The slow way to the same figures: every item tests all the entries one by one, without
        // the boundary searches or the table by client.
        for (const std::string& item : items) {
            Currency hours, charge;
            for (const EntryRecord& e : entries)
                if (EntryCountsForClient(e, filters, ItemNumber(item))) {
                    hours = hours + e.Hours;
                    charge = charge + e.Charge;
                }
            // Compares the exact raw amounts, so a row is dropped only when both are truly zero,
            // not when they would merely print as 0.00.
            if (hours.raw == 0 && charge.raw == 0)
                continue;
            expected.push_back({item, hours, charge});
            hoursTotal = hoursTotal + hours;
            chargeTotal = chargeTotal + charge;
        }
        // Rows for unlisted clients come last and by rising number, so 0 stands before 13.
        for (const int unknown : {0, 13}) {
            Currency hours, charge;
            bool counted = false;
            for (const EntryRecord& e : entries)
                if (EntryCountsForClient(e, filters, unknown)) {
                    hours = hours + e.Hours;
                    charge = charge + e.Charge;
                    counted = true;
                }
            if (!counted || (hours.raw == 0 && charge.raw == 0))
                continue;
            expected.push_back({"Client " + std::to_string(unknown) + " (not in the list)", hours, charge});
            hoursTotal = hoursTotal + hours;
            chargeTotal = chargeTotal + charge;
        }
        // Ends the test if the counts differ, because the loop below indexes both lists by the
        // same position.
        ASSERT_EQ(r.lines.size(), expected.size()) << "round " << round;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(r.lines[i].itemText, expected[i].itemText);
            EXPECT_EQ(r.lines[i].hours, expected[i].hours);
            EXPECT_EQ(r.lines[i].charge, expected[i].charge);
        }
        // These totals were added up from the listed rows alone, yet they equal those of all
        // counted entries, since each dropped row adds zero.
        EXPECT_EQ(r.totalHours, hoursTotal);
        EXPECT_EQ(r.totalCharge, chargeTotal);
    }
}
