// The On Screen report read from stored bytes and the sorts by packed ranks, compared on
// random odd data with the way reports were made before: every record decoded and tested
// whole, every row kept as its texts, every sort a sort of whole key texts in the collation.
// That earlier way is kept here, as the reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>

#include "records/collation.h"
#include "records/itemtext.h"
#include "records/numbers.h"
#include "records/text.h"
#include "reports/reports.h"
#include "tempdir.h"

using namespace horavia;

namespace {

// ---- The reference: the report and the sorts as they were made before. ----

using Cells = std::vector<std::string>;

struct ReferenceRow {
    EntryRecord entry;
    std::int64_t number = 0;
};

Cells referenceCells(const ReferenceRow& r)
{
    const EntryRecord& e = r.entry;
    // Zero bytes of older files show as blanks.
    return {EntryDateToText(e.EntryDate), shownText(e.EmployeeName), shownText(e.ClientName), shownText(e.CategoryName),
            shownText(e.JobName),         shownText(e.Comment),      amountText(e.Hours),     amountText(e.Rate),
            amountText(e.Charge),         std::to_string(r.number)};
}

struct ReferenceReport {
    std::vector<ReferenceRow> rows;
    bool completed = true;
    Currency hours, charge;
};

ReferenceReport referenceReport(const std::filesystem::path& file, const ReportSelection& selection)
{
    ReferenceReport report;
    TypedRecordFile<EntryRecord> f;
    if (f.open(file) != FileStatus::Ok)
        return {{}, false, {}, {}};
    CurrencySum hours, charge;
    f.scan([&](std::int64_t n, const EntryRecord& e) {
        if (!EntryMatchesSelection(e, selection))
            return true;
        report.rows.push_back({e, n});
        hours.add(e.Hours);
        charge.add(e.Charge);
        return true;
    });
    // Only the final sums must fit.
    report.completed = hours.total() && charge.total();
    if (report.completed) {
        report.hours = *hours.total();
        report.charge = *charge.total();
    }
    return report;
}

// The whole key of a row: fixed-width parts left to right, then "hours~rate$charge^number".
std::string referenceKey(const ReferenceRow& r, SortOrder order)
{
    EntryRecord e = r.entry;
    for (std::string* name : {&e.EmployeeName, &e.ClientName, &e.CategoryName, &e.JobName, &e.Comment})
        blankZeroBytes(*name);
    const std::string y = NumberText(e.EntryDate.toDouble());
    const std::string d = EntryDateToText(e.EntryDate);
    std::string key;
    switch (order) {
    case SortOrder::Date:
        key = y + e.ClientName + d + e.EmployeeName + e.CategoryName + e.JobName + e.Comment;
        break;
    case SortOrder::Employee:
        key = e.EmployeeName + e.ClientName + y + e.CategoryName + e.JobName + e.Comment;
        break;
    case SortOrder::Client:
        key = e.ClientName + y + e.EmployeeName + e.CategoryName + e.JobName + e.Comment;
        break;
    case SortOrder::Category:
        key = e.CategoryName + y + e.EmployeeName + e.ClientName + e.JobName + e.Comment;
        break;
    case SortOrder::Job:
        key = e.JobName + y + e.EmployeeName + e.ClientName + e.CategoryName + e.Comment;
        break;
    }
    return key + amountText(e.Hours) + "~" + amountText(e.Rate) + "$" + amountText(e.Charge) + "^" +
           std::to_string(r.number);
}

std::vector<ReferenceRow> referenceSort(std::vector<ReferenceRow> rows, SortOrder order)
{
    std::vector<std::pair<std::string, std::size_t>> keys;
    for (std::size_t i = 0; i < rows.size(); ++i)
        keys.emplace_back(collationKey(referenceKey(rows[i], order)), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ReferenceRow> out;
    for (const auto& k : keys)
        out.push_back(rows[k.second]);
    return out;
}

// ---- Random odd data. ----

// Names that differ only in padding, case or accents (Windows-1252 letters in UTF-8), some
// starting with digits or signs that sort among the dates' characters.
const std::vector<std::string> kNames{"acme",
                                      "ACME",
                                      "Acme ",
                                      " acme",
                                      "  Acme",
                                      "acme~",
                                      "Ac",
                                      "\xc3\xa9t\xc3\xa9",          // été
                                      "\xc3\x89T\xc3\x89",          // ÉTÉ
                                      "\xc3\x89t\xc3\xa9 ",         // Été
                                      "\xc5\xa0imon",               // Šimon
                                      "\xc5\xa1IMON",               // šIMON
                                      "\xc3\xbf",                   // ÿ
                                      "Smith \xe2\x80\x93 Jones",    // – at 0x96
                                      "Smith \xc2\xb7 Jones",         // · at 0xB7
                                      "O\xe2\x80\x99" "Brien",         // ’
                                      "\xe2\x82\xac" "uro \xe2\x84\xa2", // €uro ™
                                      "\xc6\x92",                   // ƒ, the florin sign
                                      "f",
                                      std::string(kNameWidth, '\0'), // older files' unused fields
                                      std::string("ab\0\0", 4),
                                      "\xc5\xb8",                   // Ÿ
                                      "\xc5\x93uvre",               // œuvre
                                      "\xc5\x92UVRE",               // ŒUVRE
                                      "Stra\xc3\x9f" "e",           // Straße
                                      "M\xc3\xbcller, J\xc3\xbcrgen", // Müller, Jürgen
                                      "MULLER, JURGEN",
                                      "1 acme",
                                      "2005",
                                      "-x",
                                      ".",
                                      "",
                                      "zed",
                                      "Zed",
                                      "Invoice",
                                      " Invoice ",
                                      "a very long name that is cut at thirty characters"};

struct Generator {
    std::mt19937 rng;
    std::vector<std::int64_t> oddDates; // raw Currency values whose text is not eight digits

    template <typename T> const T& pick(const std::vector<T>& from)
    {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
    }
    int upTo(int n) { return std::uniform_int_distribution<int>(0, n)(rng); }

    EntryRecord entry(int oddEvery)
    {
        static const std::vector<int> dates{20050102, 20050201, 20040102, 20051231, 19991231, 20050101, 20501231};
        static const std::vector<double> amounts{9.5, 10, 0, -3.25, 100, 1.005, 1.015, 0.004, -0.005, 12345.6789};
        EntryRecord e;
        e.EntryDate = oddEvery > 0 && upTo(oddEvery - 1) == 0 ? Currency::fromRaw(pick(oddDates))
                                                               : Currency::fromWhole(pick(dates));
        // Numbers and names go together only loosely: one number under several spellings and
        // one spelling under several numbers.
        auto field = [&](std::int16_t& number, std::string& name) {
            number = static_cast<std::int16_t>(upTo(4));
            name = encodeTextFieldBack(pick(kNames));
        };
        field(e.EmployeeNo, e.EmployeeName);
        field(e.ClientNo, e.ClientName);
        field(e.CategoryNo, e.CategoryName);
        field(e.JobNo, e.JobName);
        e.Comment = encodeTextFieldBack(pick(kNames));
        e.Hours = Currency::fromDouble(pick(amounts));
        e.Rate = Currency::fromDouble(pick(amounts));
        e.Charge = upTo(5) == 0 ? Currency::fromRaw(static_cast<std::int64_t>(rng() % 2000000) - 1000000)
                                : Currency::fromDouble(pick(amounts));
        e.Marked = static_cast<std::int16_t>(upTo(6) == 0 ? 1 : 0);
        if (upTo(9) == 0)
            for (char& c : e.Reserved)
                c = static_cast<char>(rng());
        return e;
    }
    // A name as a decoded record holds it: the stored 30 characters, padding included.
    static std::string encodeTextFieldBack(const std::string& name)
    {
        return decodeTextField(encodeTextField(name, kNameWidth));
    }
};

void writeFile(const std::filesystem::path& file, const std::vector<EntryRecord>& entries)
{
    std::string bytes;
    for (const EntryRecord& e : entries)
        bytes += encode(e);
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<Cells> gridRows(const ReportGrid& grid)
{
    std::vector<Cells> out;
    for (int r = 0; r < grid.rowCount(); ++r) {
        Cells cells;
        for (int c = 0; c < kReportColumns; ++c)
            cells.push_back(grid.cellText(r, c));
        out.push_back(std::move(cells));
    }
    return out;
}

// The grid the reference would show in a new grid: headings, rows, totals row (and the
// blank rows of a new grid when nothing is listed).
std::vector<Cells> referenceGrid(const std::vector<ReferenceRow>& rows, const ReferenceReport& report)
{
    std::vector<Cells> out;
    Cells headings;
    for (const ReportColumn& c : kReportColumnLayout)
        headings.emplace_back(c.heading);
    out.push_back(headings);
    for (const ReferenceRow& r : rows)
        out.push_back(referenceCells(r));
    Cells totals(kReportColumns);
    totals[kCategoryColumn] = "Totals";
    totals[kHoursColumn] = amountText(report.hours);
    totals[kChargeColumn] = amountText(report.charge);
    out.push_back(totals);
    while (rows.empty() && out.size() < static_cast<std::size_t>(kInitialReportRows))
        out.push_back(Cells(kReportColumns));
    return out;
}

ReportSelection randomSelection(Generator& g)
{
    ReportSelection s;
    auto chooser = [&](ChooserChoice& c) {
        if (g.upTo(2) != 0)
            return;
        c.item = ItemText(g.pick(kNames), g.upTo(4));
        c.filterOn = true;
    };
    chooser(s.client);
    chooser(s.employee);
    chooser(s.category);
    chooser(s.job);
    s.exactNameOnly = g.upTo(1) == 0;
    s.ignoreInvoices = g.upTo(4) == 0;
    s.invoicesOnly = g.upTo(4) == 0;
    s.showMarkedItems = g.upTo(1) == 0;
    // An emptied From box and a far To date let the odd dates in.
    s.fromText = g.pick(std::vector<std::string>{"01011999", "01012005", ""});
    s.toText = g.pick(std::vector<std::string>{"31122050", "31122005", "99999999"});
    return s;
}

constexpr SortOrder kOrders[] = {SortOrder::Date, SortOrder::Employee, SortOrder::Client, SortOrder::Category,
                                 SortOrder::Job};

int columnOf(SortOrder order)
{
    switch (order) {
    case SortOrder::Date:
        return kDateColumn;
    case SortOrder::Employee:
        return kEmployeeColumn;
    case SortOrder::Client:
        return kClientColumn;
    case SortOrder::Category:
        return kCategoryColumn;
    case SortOrder::Job:
        return kJobColumn;
    }
    return -1;
}

// Each case: how many lines, how often a line has an odd date (0: never), and whether the
// report lists everything (so that large reports take the sorts' digit passes).
struct Case {
    int lines;
    int oddEvery;
    bool everything;
};

TEST(ReportFastPaths, ReportsAndSortsEqualTheWholeRecordAndWholeKeyWay)
{
    Generator g{std::mt19937(20051231), {2005013 * 10000LL, 11 * 10000LL, 200501315000LL, 200501310001LL,
                                         -20050131 * 10000LL, 0, 5000, 123456789 * 10000LL}};
    const std::vector<Case> cases = {{1, 0, true},     {40, 0, false},   {300, 1, false},  {2500, 0, true},
                                     {2500, 2500, true}, {3000, 17, true}, {20000, 0, false}, {20000, 400, false},
                                     {600, 3, true}};
    test::TempDir dir;
    const auto file = dir / "time01.hvt";
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const Case& k = cases[c];
        std::vector<EntryRecord> entries;
        for (int i = 0; i < k.lines; ++i)
            entries.push_back(g.entry(k.oddEvery));
        writeFile(file, entries);
        for (int round = 0; round < (k.lines > 5000 ? 2 : 4); ++round) {
            ReportSelection selection = k.everything && round == 0 ? ReportSelection{} : randomSelection(g);
            if (k.everything && round == 0) {
                selection.showMarkedItems = true;
                selection.fromText = "";
                selection.toText = "99999999";
            }
            const ReferenceReport expected = referenceReport(file, selection);
            ReportGrid grid;
            const ReportRunResult result = RunOnScreenReport(file, selection, grid);
            ASSERT_EQ(result.completed(), expected.completed) << "case " << c << " round " << round;
            ASSERT_TRUE(expected.completed);
            ASSERT_EQ(gridRows(grid), referenceGrid(expected.rows, expected)) << "case " << c << " round " << round;
            // Each order, clicked in turn on the same grid, as a user does.
            for (SortOrder order : kOrders) {
                ASSERT_TRUE(SortReportRows(grid, 0, columnOf(order)) || expected.rows.empty());
                ASSERT_EQ(gridRows(grid), referenceGrid(referenceSort(expected.rows, order), expected))
                    << "case " << c << " round " << round << " order " << static_cast<int>(order);
            }
        }
    }
}

// Grids whose record numbers are not a report's rising line numbers (rows a sort left in its
// order, numbers repeated or far apart), keys too wide for one word (many distinct amounts
// and dates), and lines repeating a few entries so that only the numbers tell them apart,
// sorted in each order and compared with the whole-key way.
TEST(ReportFastPaths, SortsOfAnyRecordNumbersAndWideKeysEqualTheWholeKeyWay)
{
    Generator g{std::mt19937(1999), {2005013 * 10000LL, 11 * 10000LL, 200501315000LL}};
    enum Numbers { RisingWithGaps, RisingFarApart, Shuffled, Repeated, FarApartShuffled };
    enum Values { Varied, Wide, Tied };
    std::vector<EntryRecord> few;
    for (int i = 0; i < 3; ++i)
        few.push_back(g.entry(0));
    for (Numbers numbers : {RisingWithGaps, RisingFarApart, Shuffled, Repeated, FarApartShuffled}) {
        for (const Values values : {Varied, Wide, Tied}) {
            for (const int lines : {300, 3000}) {
                std::vector<ReferenceRow> rows;
                std::int64_t next = 1 + g.upTo(20);
                for (int i = 0; i < lines; ++i) {
                    ReferenceRow r{values == Tied ? g.pick(few) : g.entry(50), 0};
                    if (values == Wide) {
                        r.entry.EntryDate = Currency::fromWhole(19990101 + g.upTo(600000));
                        r.entry.Hours = Currency::fromRaw(g.upTo(5000000));
                        r.entry.Rate = Currency::fromRaw(g.upTo(5000000) - 100);
                        r.entry.Charge = Currency::fromRaw(g.upTo(5000000) - 2500000);
                    }
                    switch (numbers) {
                    case RisingWithGaps:
                        r.number = next += g.upTo(30);
                        break;
                    case RisingFarApart:
                        r.number = next += 1 + static_cast<std::int64_t>(g.rng() % static_cast<std::uint64_t>(next / 50 + 9));
                        break;
                    case Shuffled:
                        r.number = i + 1;
                        break;
                    case Repeated:
                        r.number = 1 + g.upTo(lines / 3);
                        break;
                    case FarApartShuffled:
                        r.number = 1 + static_cast<std::int64_t>(g.rng() % 1'000'000'000'000ULL);
                        break;
                    }
                    rows.push_back(r);
                }
                if (numbers == Shuffled || numbers == FarApartShuffled)
                    std::shuffle(rows.begin(), rows.end(), g.rng);
                ReportGrid grid;
                grid.beginReport();
                for (const ReferenceRow& r : rows)
                    grid.addEntry(r.entry, r.number);
                for (SortOrder order : kOrders) {
                    ASSERT_TRUE(SortReportRows(grid, 0, columnOf(order)));
                    const std::vector<ReferenceRow> expected = referenceSort(rows, order);
                    for (int row = 1; row <= lines; ++row) {
                        Cells shown;
                        for (int c = 0; c < kReportColumns; ++c)
                            shown.push_back(grid.cellText(row, c));
                        ASSERT_EQ(shown, referenceCells(expected[static_cast<std::size_t>(row - 1)]))
                            << "numbers " << numbers << " values " << values << " lines " << lines << " order "
                            << static_cast<int>(order) << " row " << row;
                    }
                }
            }
        }
    }
}

// A report run again into a grid a sort left in another order lists in file order again.
TEST(ReportFastPaths, ARunAfterASortListsInFileOrder)
{
    Generator g{std::mt19937(7), {11 * 10000LL}};
    std::vector<EntryRecord> entries;
    for (int i = 0; i < 1500; ++i)
        entries.push_back(g.entry(0));
    test::TempDir dir;
    writeFile(dir / "time01.hvt", entries);
    ReportSelection all;
    all.showMarkedItems = true;
    ReportGrid grid;
    ASSERT_TRUE(RunOnScreenReport(dir / "time01.hvt", all, grid).completed());
    const auto first = gridRows(grid);
    ASSERT_TRUE(SortReportRows(grid, 0, kClientColumn));
    ASSERT_NE(gridRows(grid), first);
    ASSERT_TRUE(RunOnScreenReport(dir / "time01.hvt", all, grid).completed());
    EXPECT_EQ(gridRows(grid), first);
}

} // namespace
