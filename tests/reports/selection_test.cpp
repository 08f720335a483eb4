// Which entries the On Screen report lists, the grid it leaves behind, and the date boxes.
#include <gtest/gtest.h>

#include "entries.h"
#include "faultscope.h"
#include "fileholder.h"
#include "records/itemtext.h"
#include "records/readahead.h"
#include "reports/reports.h"
#include "scriptedmodal.h"
#include "tempdir.h"

using namespace horavia;
using test::Line;

namespace {

// Writes small entry files, runs the On Screen report over them and compares the resulting grid,
// status and totals with worked values. The fixture gives a test its own folder, grid and
// selection; run() replaces the file and refills the grid, and listed() and row() read it back.
// Grid and selection live as long as the test, so a second run keeps the boxes set earlier. The
// plain tests further down need no entry file: they check the date box conversions and refusals,
// and the chooser lists loaded from the working folder.
class ReportRun : public ::testing::Test {
protected:
    // Must stay declared before file, which is built from it: members are initialised in
    // declaration order.
    test::TempDir dir;
    std::filesystem::path file = dir / "time01.hvt";
    ReportGrid grid;
    ReportSelection selection;

    // Replaces the file's contents rather than adding to them, so record numbers start again from
    // 1 on a second call. The file must not be held open by another user at that moment, which is
    // why some tests call RunOnScreenReport directly.
    ReportRunResult run(const std::vector<Line>& lines)
    {
        test::writeEntries(file, lines);
        return RunOnScreenReport(file, selection, grid);
    }
    // Record numbers of the listed rows, in grid order.
    std::vector<std::int64_t> listed() const
    {
        std::vector<std::int64_t> out;
        // The totals row is not among entries(), so an empty result means that no entry was
        // listed, even when totals are shown.
        for (const ReportRow& r : grid.entries())
            out.push_back(r.recordNumber);
        return out;
    }
    // Row 0 holds the headings, so the first listed entry is row 1. Texts compare as the grid
    // holds them, with names padded to 30 characters.
    std::vector<std::string> row(int r) const
    {
        std::vector<std::string> cells;
        for (int c = 0; c < kReportColumns; ++c)
            cells.push_back(grid.cellText(r, c));
        return cells;
    }
};

// Fields other than the date keep the defaults of Line, such as client "Acme Ltd", category
// "Audit" and no mark, and the expected rows below rely on them.
Line dated(int date)
{
    Line l;
    l.date = date;
    return l;
}

TEST_F(ReportRun, DefaultSelectionListsEveryUnmarkedEntryInFileOrderWithTotals)
{
    Line a = dated(20050131);
    a.hours = 7.5;
    a.rate = 40;
    // An invoice line is listed by default and counts in totals.listed, though with zero hours and
    // rate it adds nothing to the sums.
    Line invoice = dated(20050201);
    invoice.comment = "Invoice";
    invoice.hours = 0;
    invoice.rate = 0;
    Line b = dated(19990101);
    b.hours = 2;
    b.rate = 60;
    // The second entry, one day before 1 January 1999, falls outside the default range, while the
    // last, on that day, is inside. Rows keep their position in the file as record number, hence
    // 1, 3, 4 and not 1, 2, 3.
    const auto result = run({a, dated(19981231), invoice, b});
    ASSERT_TRUE(result.completed());
    EXPECT_EQ(listed(), (std::vector<std::int64_t>{1, 3, 4}));
    // One heading row, three entries and the totals row.
    EXPECT_EQ(grid.rowCount(), 5);
    const std::string name = test::padded("Murphy", 30);
    EXPECT_EQ(row(1), (std::vector<std::string>{"31012005", name, test::padded("Acme Ltd", 30),
                                                test::padded("Audit", 30), test::padded(" N/A", 30),
                                                test::padded("work", 30), "7.50", "40.00", "300.00", "1"}));
    // Hours are 7.5 + 0 + 2 = 9.50 and charges 300 + 0 + 120 = 420.00. Rates are not summed, so
    // that cell stays empty.
    EXPECT_EQ(row(4), (std::vector<std::string>{"", "", "", "Totals", "", "", "9.50", "", "420.00", ""}));
    EXPECT_EQ(grid.cellText(0, 6), "Hours");
    // Records count from 1, so 0 marks a row that stands for no entry.
    EXPECT_EQ(grid.recordNumberAt(4), 0);
    EXPECT_EQ(result.totals.listed, 3);
}

TEST_F(ReportRun, BothEndsOfTheDateRangeAreIncluded)
{
    // Boxes hold day, month, year, while entries hold year, month, day: 01022005 stands for
    // 20050201.
    selection.fromText = "01022005";
    selection.toText = "28022005";
    // The first and last entries lie one day outside the range, so an end shifted by a day either
    // way would show.
    run({dated(20050131), dated(20050201), dated(20050215), dated(20050228), dated(20050301)});
    EXPECT_EQ(listed(), (std::vector<std::int64_t>{2, 3, 4}));
}

// An empty box converts to 0. As a lower limit, 0 lets any of these dates through; as an upper
// limit, it lies below them all.
TEST_F(ReportRun, EmptiedFromBoxHasNoLowerLimitAndEmptiedToBoxListsNothing)
{
    selection.fromText = "";
    run({dated(19000101), dated(20050101)});
    EXPECT_EQ(listed(), (std::vector<std::int64_t>{1, 2}));
    selection.fromText = "01011999";
    selection.toText = "";
    run({dated(19000101), dated(20050101)});
    EXPECT_TRUE(listed().empty());
}

TEST_F(ReportRun, BothInvoiceBoxesTickedListNothingWithZeroTotals)
{
    Line invoice = dated(20050101);
    // The blanks around the word must not stop the entry from counting as an invoice.
    invoice.comment = "  Invoice ";
    // The two boxes are separate filters that both apply: one drops record 2, the other record 1.
    // The run still completes and puts its totals directly under the headings.
    selection.ignoreInvoices = selection.invoicesOnly = true;
    const auto result = run({dated(20050101), invoice});
    ASSERT_TRUE(result.completed());
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(row(1), (std::vector<std::string>{"", "", "", "Totals", "", "", "0.00", "", "0.00", ""}));

    selection.ignoreInvoices = false;
    run({dated(20050101), invoice});
    EXPECT_EQ(listed(), std::vector<std::int64_t>{2});
    selection.ignoreInvoices = true;
    selection.invoicesOnly = false;
    run({dated(20050101), invoice});
    EXPECT_EQ(listed(), std::vector<std::int64_t>{1});
}

TEST_F(ReportRun, MarkedEntriesAppearOnlyWithShowMarkedItems)
{
    Line marked = dated(20050101);
    marked.marked = 1;
    run({marked, dated(20050102)});
    EXPECT_EQ(listed(), std::vector<std::int64_t>{2});
    // Ticking the box adds the marked entries to the others; it does not narrow the list to them.
    selection.showMarkedItems = true;
    run({marked, dated(20050102)});
    EXPECT_EQ(listed(), (std::vector<std::int64_t>{1, 2}));
}

TEST_F(ReportRun, RenamedClientIsFoundByNumberOrByItsOldNameWithExactNameOnly)
{
    // Posted as "Old Name" (client 2); the list has since renamed client 2.
    Line old = dated(20050101);
    old.client = "Old Name";
    old.clientNo = 2;
    Line other = dated(20050102);
    other.client = "Someone Else";
    other.clientNo = 3;
    const std::vector<Line> lines{old, other};
    // The names differ, so the match rests on client number 2 alone.
    selection.client = {ItemText("New Name", 2), true};
    run(lines);
    EXPECT_EQ(listed(), std::vector<std::int64_t>{1});
    // With this set the number no longer helps: "New Name" is compared with the stored "Old Name"
    // and fails.
    selection.exactNameOnly = true;
    run(lines);
    EXPECT_TRUE(listed().empty());
    // Case and surrounding blanks do not count under the exact name.
    selection.client = {ItemText("OLD name", 7), true};
    // Number 7 belongs to neither entry, so record 1 can only have been found by its name.
    run(lines);
    EXPECT_EQ(listed(), std::vector<std::int64_t>{1});
    // A chooser back on "  ALL" filters nothing.
    selection.client = {kAllItem, chooserFilterOn(kAllItem)};
    run(lines);
    EXPECT_EQ(listed(), (std::vector<std::int64_t>{1, 2}));
}

TEST_F(ReportRun, EachChooserFiltersOnItsOwnField)
{
    Line l = dated(20050101);
    l.employeeNo = 4;
    l.categoryNo = 5;
    l.jobNo = 6;
    const std::vector<Line> lines{l, dated(20050102)};
    // Pairs with numbers by position: employee 4, category 5, job 6. Keep both arrays in the same
    // order.
    ChooserChoice ReportSelection::*fields[] = {&ReportSelection::employee, &ReportSelection::category,
                                                &ReportSelection::job};
    const int numbers[] = {4, 5, 6};
    for (int i = 0; i < 3; ++i) {
        // Clears the chooser set in the previous round; otherwise its filter would still apply and
        // could hide a fault in the next one.
        selection = {};
        // The name "X" matches nothing stored, so the number has to select the entry.
        selection.*fields[i] = {ItemText("X", numbers[i]), true};
        run(lines);
        EXPECT_EQ(listed(), std::vector<std::int64_t>{1}) << i;
    }
}

TEST_F(ReportRun, AmountsUseTheReportFormat)
{
    Line l = dated(20050101);
    l.hours = 7.5;
    // Lies exactly halfway between two hundredths, so it shows the rounding: 0.125 becomes 0.13.
    l.rate = 0.125;
    Line credit = dated(20050101);
    credit.hours = -5;
    credit.rate = 50;
    run({l, credit});
    EXPECT_EQ(grid.cellText(1, kHoursColumn), "7.50");
    EXPECT_EQ(grid.cellText(1, kRateColumn), "0.13");
    EXPECT_EQ(grid.cellText(2, kChargeColumn), "-250.00");
}

TEST_F(ReportRun, OneListedRowThenNoneKeepsThreeBlankRowsWithTotalsInRowOne)
{
    run({dated(20050101)});
    // Heading, entry and totals make three rows. With nothing listed the count stays at three:
    // heading, totals and one blank row.
    EXPECT_EQ(grid.rowCount(), 3);
    selection.toText = "01011990";
    run({dated(20050101)});
    EXPECT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(row(1), (std::vector<std::string>{"", "", "", "Totals", "", "", "0.00", "", "0.00", ""}));
    EXPECT_EQ(row(2), std::vector<std::string>(10));
    EXPECT_FALSE(grid.sortable());
}

TEST_F(ReportRun, AFileInUseEndsTheRunWithoutTotals)
{
    // Fills the grid first, so that the empty list below shows that the failed run removed the
    // earlier rows.
    run({dated(20050101), dated(20050102)});
    test::FileHolder holder(file);
    ASSERT_TRUE(holder.holding());
    // Called directly because run() would first try to rewrite the file that the holder has in
    // use.
    const auto result = RunOnScreenReport(file, selection, grid);
    EXPECT_EQ(result.status, FileStatus::InUse);
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(grid.cellText(1, kCategoryColumn), "");
}

TEST_F(ReportRun, AReadFailureEndsTheRunWithoutTotals)
{
    // Written whole, without a line-by-line post: the file spans three blocks.
    const std::string line = encode(test::entryOf(dated(20050101)));
    std::string bytes;
    for (std::int64_t i = 0; i < 2 * kReadAheadRecords + 100; ++i)
        bytes += line;
    dir.writeFile("time01.hvt", bytes);
    // Counts read steps only: the && skips the increment for other steps. The first read gives 1 >
    // 1, which is false, and the second 2 > 1, which injects the failure.
    int reads = 0;
    // The first block reads; the second fails.
    test::FaultScope fault([&reads](RecordIoStep s) { return s == RecordIoStep::Read && ++reads > 1; });
    const auto result = RunOnScreenReport(file, selection, grid);
    EXPECT_EQ(result.status, FileStatus::Failed);
    EXPECT_FALSE(result.error.empty());
    // Rows from the block that was read stay in the grid; only the totals are withheld.
    EXPECT_EQ(grid.entries().size(), static_cast<std::size_t>(kReadAheadRecords));
    for (int r = 1; r < grid.rowCount(); ++r)
        EXPECT_NE(grid.cellText(r, kCategoryColumn), "Totals");
}

TEST_F(ReportRun, TotalsAreExactOrTheRunEndsWithoutThem)
{
    // Amounts the forms accept: 400,000,000,000,000 twice and 0.01 still fit and show to
    // the hundredth; 500,000,000,000,000 twice does not fit, in the hours or in the charge.
    Line large = dated(20050101);
    large.hours = 1;
    large.rate = 400'000'000'000'000;
    Line cent = dated(20050101);
    cent.hours = 1;
    cent.rate = 0.01;
    auto result = run({large, cent, large});
    ASSERT_TRUE(result.completed());
    // The sum has to be kept exactly: near 800,000,000,000,000 neighbouring doubles are 0.125
    // apart, so a double would lose the cent.
    EXPECT_EQ(grid.cellText(4, kChargeColumn), "800000000000000.01");

    Line charge = dated(20050101);
    charge.hours = 1;
    charge.rate = 500'000'000'000'000;
    Line hours = dated(20050101);
    // With rate 0 the charge stays 0, so only the hours total can go out of range here.
    hours.hours = 500'000'000'000'000;
    hours.rate = 0;
    for (const Line& big : {charge, hours}) {
        result = run({dated(20041231), big, big, dated(20050102)});
        EXPECT_EQ(result.status, FileStatus::Failed);
        EXPECT_EQ(result.error, kTotalTooLarge);
        for (int r = 1; r < grid.rowCount(); ++r)
            EXPECT_NE(grid.cellText(r, kCategoryColumn), "Totals") << "row " << r;
    }
}

// Only the final sums decide: the running sum may pass the range and come back.
TEST_F(ReportRun, TotalsMayPassTheRangeOnTheWay)
{
    // One hour at the given rate makes the charge equal the rate and the hours total equal the
    // number of lines.
    const auto charged = [](double charge) {
        Line l = dated(20050101);
        l.hours = 1;
        l.rate = charge;
        return l;
    };
    // The running charge is 1,200,000,000,000,003 after the fourth line, beyond the range, and the
    // last line brings it back to 600,000,000,000,006.
    const std::vector<Line> lines = {charged(1), charged(6e14), charged(2), charged(6e14), charged(3), charged(-6e14)};
    auto result = run(lines);
    ASSERT_TRUE(result.completed()) << result.error;
    EXPECT_FALSE(result.tooLarge);
    EXPECT_EQ(listed(), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(grid.cellText(7, kCategoryColumn), "Totals");
    EXPECT_EQ(grid.cellText(7, kChargeColumn), "600000000000006.00");
    EXPECT_EQ(grid.cellText(7, kHoursColumn), "6.00");
    EXPECT_EQ(result.totals.charge, Currency::fromWhole(600000000000006));

    // Downwards as well: -6e14, -6e14, +6e14.
    result = run({charged(-6e14), charged(-6e14), charged(6e14)});
    ASSERT_TRUE(result.completed());
    EXPECT_EQ(grid.cellText(4, kChargeColumn), "-600000000000000.00");

    // A final total beyond the range: every row listed, the message, no totals row.
    std::vector<Line> more = lines;
    // Brings the final charge to 1,200,000,000,000,006, which no later line brings back.
    more.push_back(charged(6e14));
    result = run(more);
    EXPECT_EQ(result.status, FileStatus::Failed);
    // Tells this outcome apart from a read failure, which also ends with status Failed.
    EXPECT_TRUE(result.tooLarge);
    EXPECT_EQ(result.error, kTotalTooLarge);
    EXPECT_EQ(listed().size(), 7u);
    for (int r = 1; r < grid.rowCount(); ++r)
        EXPECT_NE(grid.cellText(r, kCategoryColumn), "Totals") << "row " << r;
}

TEST_F(ReportRun, ProgressCoversTheFileAndEndsOnItsLastRecord)
{
    std::vector<Line> lines(2500, dated(20050101));
    test::writeEntries(file, lines);
    // Starting at -1 shows whether the range callback ran at all.
    std::int64_t range = -1, last = 0;
    int calls = 0;
    // The first callback receives the number of records, the second the record reached, which must
    // not go backwards.
    RunOnScreenReport(file, selection, grid,
                      {[&](std::int64_t n) { range = n; },
                       [&](std::int64_t n) {
                           EXPECT_GE(n, last);
                           last = n;
                           ++calls;
                       }});
    EXPECT_EQ(range, 2500);
    EXPECT_EQ(last, 2500);
    EXPECT_GT(calls, 2);
    EXPECT_LT(calls, 2500); // spaced out, not once per record
}

TEST(ReportDates, BoxesAndEntryDatesConvert)
{
    EXPECT_EQ(DateBoxToNumber("01011999"), 19990101);
    EXPECT_EQ(DateBoxToNumber("31122050"), 20501231);
    // Text that gives no date yields 0 instead of an error.
    EXPECT_EQ(DateBoxToNumber(""), 0);
    EXPECT_EQ(DateBoxToNumber("ab"), 0);
    EXPECT_EQ(EntryDateToText(Currency::fromWhole(20050131)), "31012005");
}

TEST(ReportDates, DateBoxChecksRefuseWarnOrAccept)
{
    // The box matters as well as the text: 01011995 brings a warning in the From box but passes
    // silently in the To box, and in both the focus moves on. An empty or all-zero box skips to
    // the client chooser without a message.
    struct Case {
        const char* text;
        bool fromBox;
        ReportDateFocus focus;
        const char* message; // "" for none
    } cases[] = {
        {"30022004", true, ReportDateFocus::StayInBox, "Invalid Date"},
        {"31022004", false, ReportDateFocus::StayInBox, "Invalid Date"},
        {"29022003", true, ReportDateFocus::MoveOn, ""},
        {"31042004", false, ReportDateFocus::MoveOn, ""},
        {"01011995", true, ReportDateFocus::MoveOn, "Date may be incorrect"},
        {"01011995", false, ReportDateFocus::MoveOn, ""},
        {"01131999", true, ReportDateFocus::StayInBox, "Invalid Date"},
        {"01012051", false, ReportDateFocus::StayInBox, "Invalid Date"},
        {"", true, ReportDateFocus::ClientChooser, ""},
        {"00000000", false, ReportDateFocus::ClientChooser, ""},
    };
    for (const Case& c : cases) {
        // A new modal for each case keeps the messages of earlier cases out of the count.
        test::ScriptedModal modal;
        EXPECT_EQ(ValidateReportDate(c.text, c.fromBox, modal), c.focus) << c.text;
        if (*c.message) {
            ASSERT_EQ(modal.messages.size(), 1u) << c.text;
            EXPECT_EQ(modal.lastMessage().text, c.message);
            EXPECT_EQ(modal.lastMessage().title, "Message");
            EXPECT_EQ(modal.lastMessage().icon, MsgIcon::Information);
        } else {
            EXPECT_TRUE(modal.messages.empty()) << c.text;
        }
    }
}

TEST(ReportChoosersTest, AllComesFirstThreeListsSortedAndJobsInFileOrder)
{
    test::TempDir dir;
    // LoadReportChoosers takes no path and the lists are opened by bare name, so the test folder
    // must be the working folder before any list is written.
    dir.enter();
    // Appends in the order given, which fixes the record numbers the expected items carry: "zeta"
    // is 1 and "Alpha" is 2.
    auto names = [](const char* file, std::vector<std::string> list) {
        TypedRecordFile<NameRecord> f;
        f.open(file);
        for (const auto& n : list)
            f.append(NameRecord{n, 0});
    };
    names("clients.dat", {"zeta", "Alpha", "beta"});
    names("jobnames.dat", {"Zulu job", "Alpha job"});
    {
        TypedRecordFile<EmployeeRecord> f;
        f.open("employ.dat");
        f.append(EmployeeRecord{"Walsh", Currency::fromWhole(40), 1});
        f.append(EmployeeRecord{"byrne", Currency::fromWhole(40), 2});
    }
    const ReportChoosers c = LoadReportChoosers();
    ASSERT_EQ(c.status, FileStatus::Ok);
    // Sorting ignores case and moves only the items; each name keeps its record number.
    EXPECT_EQ(c.clients,
              (std::vector<std::string>{kAllItem, ItemText("Alpha", 2), ItemText("beta", 3), ItemText("zeta", 1)}));
    EXPECT_EQ(c.employees, (std::vector<std::string>{kAllItem, ItemText("byrne", 2), ItemText("Walsh", 1)}));
    EXPECT_EQ(c.categories, std::vector<std::string>{kAllItem}); // created empty
    EXPECT_TRUE(std::filesystem::exists(dir / "category.dat"));
    EXPECT_EQ(c.jobs, (std::vector<std::string>{kAllItem, ItemText("Zulu job", 1), ItemText("Alpha job", 2)}));
}

} // namespace

namespace {

// Accented names sit among their base letters, whatever their case, not after Z.
TEST(ReportChoosersTest, AccentedNamesSortBesideTheirBaseLetters)
{
    test::TempDir dir;
    dir.enter();
    TypedRecordFile<NameRecord> f;
    f.open("clients.dat");
    // The position here is the record number, so Émile is 2 and šimon 4. Simon, added last as 9,
    // must still come before šimon.
    for (const char* n : {"Zed", "\xc3\x89mile", "Emma", "\xc5\xa1imon", "Ezra", "Sam", "tara", "emile", "Simon"})
        f.append(NameRecord{n, 0});
    f.close();
    const ReportChoosers c = LoadReportChoosers();
    ASSERT_EQ(c.status, FileStatus::Ok);
    // É right after E, so "Émile" follows every E name; "emile" and "Emile" collate alike.
    EXPECT_EQ(c.clients, (std::vector<std::string>{kAllItem, ItemText("emile", 8), ItemText("Emma", 3),
                                                   ItemText("Ezra", 5), ItemText("\xc3\x89mile", 2),
                                                   ItemText("Sam", 6), ItemText("Simon", 9),
                                                   ItemText("\xc5\xa1imon", 4), ItemText("tara", 7),
                                                   ItemText("Zed", 1)}));
}

} // namespace
