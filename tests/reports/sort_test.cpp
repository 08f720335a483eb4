// Sorting the listed rows: the five orders equal the order of whole keys compared with case
// ignored, and clicks outside the sortable places change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

#include "entries.h"
#include "records/numbers.h"
#include "records/text.h"
#include "reports/reports.h"
#include "tempdir.h"

using namespace horavia;
using test::Line;

namespace {

// A grid listing the lines in order, as a report would (record numbers 1..n), each line as
// it reads back from the file.
ReportGrid gridOf(const std::vector<Line>& lines)
{
    ReportGrid grid;
    grid.beginReport();
    std::int64_t n = 0;
    for (const Line& l : lines)
        grid.addEntry(decodeEntry(encode(test::entryOf(l))), ++n);
    grid.setCell(static_cast<int>(lines.size()) + 1, kCategoryColumn, "Totals");
    grid.setCell(static_cast<int>(lines.size()) + 1, kHoursColumn, "12.34");
    return grid;
}

std::vector<std::int64_t> shown(const ReportGrid& grid)
{
    std::vector<std::int64_t> out;
    for (int r = 1; r < grid.rowCount(); ++r)
        if (grid.entryAt(r))
            out.push_back(grid.recordNumberAt(r));
    return out;
}

std::vector<std::vector<std::string>> cells(const ReportGrid& grid)
{
    std::vector<std::vector<std::string>> out;
    for (int r = 0; r < grid.rowCount(); ++r) {
        out.emplace_back();
        for (int c = 0; c < kReportColumns; ++c)
            out.back().push_back(grid.cellText(r, c));
    }
    return out;
}

Line line(int date, const std::string& client, const std::string& employee = "Murphy")
{
    Line l;
    l.date = date;
    l.client = client;
    l.employee = employee;
    return l;
}

TEST(ReportSort, WithinANameRowsRunInDateOrder)
{
    // 01/11/2026, 01/12/2026, 02/10/2026 as listed: by day of the month October came last.
    const std::vector<Line> lines = {line(20261101, "Acme", "Walsh"), line(20261201, "Acme", "Walsh"),
                                     line(20261002, "Acme", "Walsh"), line(20251231, "Acme", "Walsh")};
    for (const int column : {kEmployeeColumn, kClientColumn, kCategoryColumn, kJobColumn, kDateColumn}) {
        ReportGrid grid = gridOf(lines);
        ASSERT_TRUE(SortReportRows(grid, 0, column)) << column;
        EXPECT_EQ(shown(grid), (std::vector<std::int64_t>{4, 3, 1, 2})) << column;
    }
    ReportGrid grid = gridOf(lines);
    ASSERT_TRUE(SortReportRows(grid, 0, kClientColumn));
    EXPECT_EQ(grid.cellText(1, kDateColumn), "31122025"); // still shown day first
    // Clicking Client twice gives the same order both times.
    const auto once = shown(grid);
    SortReportRows(grid, 0, kClientColumn);
    EXPECT_EQ(shown(grid), once);
}

TEST(ReportSort, CaseIsIgnored)
{
    ReportGrid grid = gridOf({line(20050101, "acme b"), line(20050102, "ACME A"), line(20050101, "Acme a")});
    SortReportRows(grid, 0, kClientColumn);
    // "ACME A" and "Acme a" tie on the name; 01012005 comes before 02012005.
    EXPECT_EQ(shown(grid), (std::vector<std::int64_t>{3, 2, 1}));
}

TEST(ReportSort, AccentedNamesSortBesideTheirBaseLettersWithCaseIgnored)
{
    // É, Š and Ÿ (and their lower case) come right after E, S and Y.
    ReportGrid grid = gridOf({line(20050101, "Zed"), line(20050101, "\xc3\x89mile"), line(20050101, "Ezra"),
                              line(20050101, "\xc5\xa1imon"), line(20050101, "Tom"), line(20050102, "\xc3\xa9mile"),
                              line(20050101, "\xc5\xb8vonne"), line(20050101, "Fay")});
    ASSERT_TRUE(SortReportRows(grid, 0, kClientColumn));
    // Émile (1 January 2005) and émile (2 January) are one name: the date decides between them.
    EXPECT_EQ(shown(grid), (std::vector<std::int64_t>{3, 2, 6, 8, 4, 5, 7, 1}));
}

// One small fixture per order, built from the key table: each pair of neighbouring key
// parts is set so that taking them in the other order would swap two rows.
struct OrderFixture {
    const char* name;
    int column;
    std::vector<Line> lines;
    std::vector<std::int64_t> expected;
};

Line full(int date, const char* employee, const char* client, const char* category, const char* job,
          const char* comment)
{
    Line l;
    l.date = date;
    l.employee = employee;
    l.client = client;
    l.category = category;
    l.job = job;
    l.comment = comment;
    return l;
}

TEST(ReportSort, EachOrderTakesItsKeyPartsInTheirTurn)
{
    const std::vector<OrderFixture> fixtures = {
        // Date: Y C D E K J M. Y before C: row 1 is older but its client later. C before D
        // cannot be told from Y (D is the same date); C before E: rows 2, 3. E before K:
        // rows 3, 4. K before J: rows 4, 5. J before M: rows 5, 6.
        {"date",
         kDateColumn,
         {full(20040101, "A", "Zulu", "A", "A", "A"), full(20050101, "Zed", "Alpha", "Zed", "Zed", "Zed"),
          full(20050101, "Zed", "Beta", "A", "A", "A"), full(20050101, "A", "Beta", "Zed", "A", "A"),
          full(20050101, "A", "Beta", "A", "Zed", "A"), full(20050101, "A", "Beta", "A", "A", "Zed")},
         {1, 2, 6, 5, 4, 3}},
        // Employee: E C Y K J M. E before C; C before Y; Y before K (row 3 is older, and a
        // day-first date would put it last among Beta); K before J; J before M.
        {"employee",
         kEmployeeColumn,
         {full(20050101, "Zed", "Alpha", "A", "A", "A"), full(20050102, "Amy", "Zulu", "A", "A", "A"),
          full(20050102, "Amy", "Beta", "Zed", "A", "A"), full(20050201, "Amy", "Beta", "A", "Zed", "A"),
          full(20050201, "Amy", "Beta", "A", "A", "Zed"), full(20051231, "Amy", "Alpha", "A", "A", "A")},
         {6, 3, 5, 4, 2, 1}},
        // Client: C Y E K J M. Row 3 (2 January, employee Zed) is older than the rows of
        // 1 February: first by the date year first, last by the day first or by the employee.
        {"client",
         kClientColumn,
         {full(20050101, "A", "Zulu", "A", "A", "A"), full(20050201, "A", "Alpha", "A", "A", "A"),
          full(20050102, "Zed", "Alpha", "A", "A", "A"), full(20050201, "Zed", "Alpha", "A", "A", "A"),
          full(20050201, "A", "Alpha", "Zed", "A", "A"), full(20050201, "A", "Alpha", "A", "Zed", "A"),
          full(20050201, "A", "Alpha", "A", "A", "Zed")},
         {3, 2, 7, 6, 5, 4, 1}},
        // Category: K Y E C J M.
        {"category",
         kCategoryColumn,
         {full(20050101, "A", "A", "Zed", "A", "A"), full(20050201, "A", "A", "Audit", "A", "A"),
          full(20050102, "Zed", "A", "Audit", "A", "A"), full(20050201, "Zed", "A", "Audit", "A", "A"),
          full(20050201, "A", "Zulu", "Audit", "A", "A"), full(20050201, "A", "A", "Audit", "Zed", "A"),
          full(20050201, "A", "A", "Audit", "A", "Zed")},
         {3, 2, 7, 6, 5, 4, 1}},
        // Job: J Y E C K M.
        {"job",
         kJobColumn,
         {full(20050101, "A", "A", "A", "Zed", "A"), full(20050201, "A", "A", "A", "VAT", "A"),
          full(20050102, "Zed", "A", "A", "VAT", "A"), full(20050201, "Zed", "A", "A", "VAT", "A"),
          full(20050201, "A", "Zulu", "A", "VAT", "A"), full(20050201, "A", "A", "Zed", "VAT", "A"),
          full(20050201, "A", "A", "A", "VAT", "Zed")},
         {3, 2, 7, 6, 5, 4, 1}},
    };
    for (const OrderFixture& f : fixtures) {
        ReportGrid grid = gridOf(f.lines);
        ASSERT_TRUE(SortReportRows(grid, 0, f.column)) << f.name;
        EXPECT_EQ(shown(grid), f.expected) << f.name;
    }
}

TEST(ReportSort, TailsCompareAsText)
{
    Line nine = line(20050101, "Acme");
    nine.hours = 9.5;
    Line ten = nine;
    ten.hours = 10;
    ReportGrid grid = gridOf({nine, ten});
    SortReportRows(grid, 0, kEmployeeColumn);
    EXPECT_EQ(shown(grid), (std::vector<std::int64_t>{2, 1})); // "10.00" before "9.50"

    // Identical lines: the record numbers decide, as text.
    std::vector<Line> same(12, nine);
    grid = gridOf(same);
    SortReportRows(grid, 0, kJobColumn);
    const auto order = shown(grid);
    EXPECT_LT(std::find(order.begin(), order.end(), 12), std::find(order.begin(), order.end(), 3));
    EXPECT_EQ(order.front(), 1);
    EXPECT_EQ(order[1], 10);
}

TEST(ReportSort, CommentsWithTheTailsSeparatorsKeepTheirRowsWhole)
{
    Line a = line(20050102, "Beta");
    a.comment = "cost ~ 5$ ^up";
    a.hours = 2.25;
    Line b = line(20050101, "Alpha");
    b.comment = "^$~";
    const ReportGrid original = gridOf({a, b});
    ReportGrid grid = original;
    SortReportRows(grid, 0, kClientColumn);
    EXPECT_EQ(shown(grid), (std::vector<std::int64_t>{2, 1}));
    auto sorted = cells(grid);
    auto before = cells(original);
    EXPECT_EQ(sorted[1], before[2]);
    EXPECT_EQ(sorted[2], before[1]);
    EXPECT_EQ(sorted[2][kCommentColumn], test::padded("cost ~ 5$ ^up", 30));
    EXPECT_EQ(sorted[2][kHoursColumn], "2.25");
}

TEST(ReportSort, OnlyTheHeadingsOfTheFiveColumnsSort)
{
    ReportGrid grid = gridOf({line(20050103, "Gamma"), line(20050102, "Beta"), line(20050101, "Alpha")});
    grid.setRowCount(8); // blank rows below the totals row
    const auto before = cells(grid);
    for (int column = kCommentColumn; column <= kRecordColumn; ++column)
        for (int row : {0, 1})
            EXPECT_FALSE(SortReportRows(grid, row, column)) << column;
    // A click in a data row, the first included, selects that row: re-sorting under it
    // would put another entry under the cursor for the Delete key.
    for (int column = 0; column < kCommentColumn; ++column)
        for (int row : {1, 2, 3, 4, 7})
            EXPECT_FALSE(SortReportRows(grid, row, column)) << row;
    EXPECT_EQ(cells(grid), before);

    ASSERT_TRUE(SortReportRows(grid, 0, kClientColumn));
    const auto after = cells(grid);
    EXPECT_EQ(shown(grid), (std::vector<std::int64_t>{3, 2, 1}));
    for (int r : {0, 4, 5, 6, 7})
        EXPECT_EQ(after[static_cast<std::size_t>(r)], before[static_cast<std::size_t>(r)]) << r;
    EXPECT_EQ(grid.rowCount(), 8);
}

TEST(ReportSort, WordProcessorSignsSortAtTheirCodesAndTheFlorinSignIsNoF)
{
    // In code order after "Smith ": Z, ~, € (0x80), ƒ (0x83), “ (0x93), – (0x96), ™ (0x99),
    // £ (0xA3), · (0xB7); then the letter Y, and ’ (0x92) after every letter.
    const std::vector<std::string> inOrder = {"Smith Z",       "Smith ~",    "Smith € Co",    "Smith ƒ",
                                              "Smith “Q” Ltd", "Smith – Jones", "Smith ™ Co", "Smith £",
                                              "Smith · Jones", "Smithy",       "Smith’s"};
    std::vector<Line> lines;
    for (const std::size_t k : {6u, 2u, 10u, 9u, 0u, 4u, 7u, 1u, 5u, 3u, 8u})
        lines.push_back(line(20050101, inOrder[k]));
    ReportGrid grid = gridOf(lines);
    ASSERT_TRUE(SortReportRows(grid, 0, kClientColumn));
    std::vector<std::string> shownNames;
    for (int r = 1; r <= static_cast<int>(lines.size()); ++r)
        shownNames.push_back(trimSpaces(grid.cellText(r, kClientColumn)));
    EXPECT_EQ(shownNames, inOrder);
}

TEST(ReportSort, ZeroBytesSortAsTheBlanksTheyShowAs)
{
    // Three rows that show the same blank comment: ordered by their hours, not by how the
    // blanks were stored.
    std::vector<Line> lines(3, line(20050101, "Acme"));
    lines[0].hours = 3;
    lines[1].hours = 1;
    lines[2].hours = 2;
    lines[0].comment = std::string(30, '\0');
    lines[1].comment = "";
    lines[2].comment = std::string(10, '\0');
    ReportGrid grid = gridOf(lines);
    ASSERT_TRUE(SortReportRows(grid, 0, kClientColumn));
    EXPECT_EQ(shown(grid), (std::vector<std::int64_t>{2, 3, 1}));
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(grid.cellText(r, kCommentColumn), std::string(30, ' '));
}

TEST(ReportSort, NothingSortsAfterTheKeysAreCleared)
{
    ReportGrid grid = gridOf({line(20050102, "Beta"), line(20050101, "Alpha")});
    grid.ClearSortKeys();
    EXPECT_FALSE(SortReportRows(grid, 0, kClientColumn));
    EXPECT_EQ(shown(grid), (std::vector<std::int64_t>{1, 2}));
}

// Random lines from small alphabets, so that fields tie often and the later key parts
// and the tail decide; names vary in case and trailing characters.
// oddDates: 0 none, 1 one line, 2 every 17th line with a date that is not eight digits.
std::vector<Line> randomLines(std::mt19937& rng, int count, int oddDates)
{
    const std::vector<std::string> names{"acme",
                                         "ACME",
                                         "Acme ",
                                         "acme~",
                                         "Ac",
                                         "b$",
                                         "B^",
                                         "zed",
                                         "Zed",
                                         "",
                                         "a b",
                                         "a-b",
                                         "\xc3\xa9t\xc3\xa9",
                                         "\xc3\x89T\xc3\x89",
                                         "~~",
                                         "\xc5\xa0imon",
                                         "\xc5\xa1IMON",
                                         "  acme",
                                         "\xc3\xbf",
                                         "\xc5\xb8",
                                         "Smith \xe2\x80\x93 Jones", // – at 0x96
                                         "Smith \xc2\xb7 Jones",      // · at 0xB7
                                         "O\xe2\x80\x99" "Brien",      // ’
                                         "\xe2\x80\x9cQ\xe2\x80\x9d", // “Q”
                                         "\xe2\x82\xac",               // €
                                         "\xe2\x84\xa2",               // ™
                                         "\xc6\x92",                   // ƒ
                                         "f",
                                         std::string("\0\0a", 3)}; // zero bytes of an older file
    auto pick = [&](const std::vector<std::string>& from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
    };
    const std::vector<int> dates{20050102, 20050201, 20040102, 20051231, 19991231, 20050101};
    const std::vector<double> amounts{9.5, 10, 0, -3.25, 100, 1.005};
    std::vector<Line> lines;
    for (int i = 0; i < count; ++i) {
        Line l;
        const bool odd = oddDates == 2 ? i % 17 == 0 : oddDates == 1 && i == count / 2;
        l.date = odd ? (i % 2 ? 2005013 : 11) : dates[rng() % dates.size()];
        l.employee = pick(names);
        l.client = pick(names);
        l.category = pick(names);
        l.job = pick(names);
        l.comment = pick(names);
        l.hours = amounts[rng() % amounts.size()];
        l.rate = amounts[rng() % amounts.size()];
        lines.push_back(l);
    }
    return lines;
}

TEST(ReportSort, EachOrderEqualsSortingTheWholeKeys)
{
    std::mt19937 rng(20050201);
    for (int oddDates : {0, 1, 2}) {
        for (int round = 0; round < 20; ++round) {
            const std::vector<Line> lines = randomLines(rng, 1 + static_cast<int>(rng() % 300), oddDates);
            const ReportGrid grid = gridOf(lines);
            for (SortOrder order :
                 {SortOrder::Date, SortOrder::Employee, SortOrder::Client, SortOrder::Category, SortOrder::Job}) {
                std::vector<std::pair<std::string, std::uint32_t>> keys;
                for (std::uint32_t i = 0; i < grid.entries().size(); ++i)
                    keys.emplace_back(sortKey(grid, grid.entries()[i], order), i);
                std::stable_sort(keys.begin(), keys.end(),
                                 [](const auto& a, const auto& b) { return sortKeyLess(a.first, b.first); });
                std::vector<std::uint32_t> expected;
                for (const auto& k : keys)
                    expected.push_back(k.second);
                ASSERT_EQ(sortedOrder(grid, order), expected)
                    << "order " << static_cast<int>(order) << " round " << round << " odd dates " << oddDates;
            }
        }
    }
}

TEST(ReportSort, KeysFollowTheirComposition)
{
    Line l = line(20050131, "Client");
    l.hours = 7.5;
    l.rate = 40;
    const ReportGrid grid = gridOf({l});
    const ReportRow& row = grid.entries()[0];
    const std::string key = sortKey(grid, row, SortOrder::Client);
    EXPECT_EQ(key.substr(0, 30), test::padded("Client", 30));
    EXPECT_EQ(key.substr(30, 8), "20050131");
    EXPECT_EQ(key.substr(158), "7.50~40.00$300.00^1");
    const std::string date = sortKey(grid, row, SortOrder::Date);
    EXPECT_EQ(date.substr(0, 8), "20050131");
    EXPECT_EQ(date.substr(38, 8), "31012005");
    EXPECT_EQ(date.substr(166), "7.50~40.00$300.00^1");
}

} // namespace

namespace {

TEST(ReportAmounts, ExactTextEqualsTheReportFormat)
{
    std::vector<std::int64_t> raws{
        0,   5000, 12345000, -1200000, 49,    50,     -50,
        -49, 25,   26750,    -26750,   99995, -99995, std::numeric_limits<std::int64_t>::max() / 100000};
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; ++i)
        raws.push_back(static_cast<std::int64_t>(rng() % 2'000'000'000'000ULL) - 1'000'000'000'000LL);
    for (std::int64_t raw : raws)
        ASSERT_EQ(amountText(Currency::fromRaw(raw)), AmountFormat(Currency::fromRaw(raw).toDouble())) << raw;
    EXPECT_EQ(amountText(Currency::fromDouble(7.5)), "7.50");
    EXPECT_EQ(amountText(Currency::fromWhole(-250)), "-250.00");
}

} // namespace
