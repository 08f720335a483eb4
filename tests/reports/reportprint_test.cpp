// The report printout and the printed summary as layout data: page breaks, headings,
// and figures as whole right-aligned texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "entries.h"
#include "records/itemtext.h"
#include "reports/reportprint.h"

using namespace horavia;

namespace {

// The text has nine characters up to 99999, the same nine that dataRows cuts from a printed
// comment, so the two can be compared directly.
std::string rowComment(int i)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "Row %05d", i);
    return buf;
}

// A report as RunOnScreenReport leaves it: n listed entries, then the totals row.
ReportGrid reportGrid(int n, double hours = 1.0, double charge = 45.0)
{
    ReportGrid grid;
    grid.beginReport();
    for (int i = 1; i <= n; ++i) {
        test::Line line;
        line.comment = rowComment(i);
        line.hours = hours;
        EntryRecord e = test::entryOf(line);
        // The charge is set apart from hours and rate, which lets a test ask for a negative charge
        // with positive hours. The rate stays at the default of test::Line.
        e.Charge = Currency::fromDouble(charge);
        grid.addEntry(e, i);
    }
    // Fixed texts, not sums of the rows. Their row is n + 1, so a test that changes a total in a
    // grid of one entry writes to row 2.
    grid.setCell(n + 1, kCategoryColumn, "Totals");
    grid.setCell(n + 1, kHoursColumn, "99.00");
    grid.setCell(n + 1, kChargeColumn, "4455.00");
    return grid;
}

// Nothing is chosen and both date texts are empty, so the printout falls back to ALL and to the
// dates 01011999 and 31122050.
ReportSelection allSelection()
{
    return ReportSelection{};
}

// A data row is known by its comment: 10500 is where the Comment column starts, and the text must
// still begin as rowComment wrote it. A test that replaces the comment has to look for its row in
// another way.
bool isDataRow(const PrintLine& line)
{
    return std::any_of(line.runs.begin(), line.runs.end(),
                       [](const PrintRun& r) { return r.position == 10500 && r.text.starts_with("Row "); });
}

// The label stands in the Category column, at 5850. The position is part of the test, so the word
// printed elsewhere would not count.
bool isTotalsRow(const PrintLine& line)
{
    return std::any_of(line.runs.begin(), line.runs.end(),
                       [](const PrintRun& r) { return r.position == 5850 && r.text == "Totals"; });
}

// The comments of the data rows of a page: "Row 00001 ..." as printed (30 characters).
std::vector<std::string> dataRows(const PrintPage& page)
{
    // The nine characters kept are the length of a rowComment text; the rest of the printed cell
    // is left out of the comparison.
    std::vector<std::string> out;
    for (const PrintLine& line : page.lines)
        for (const PrintRun& r : line.runs)
            if (r.position == 10500 && r.text.starts_with("Row "))
                out.push_back(r.text.substr(0, 9));
    return out;
}

// The page number printed after "Page " in the page's heading.
std::string pageNumber(const PrintPage& page)
{
    // The number is the run right after "Page ". The bound is written i + 1 < size() because a
    // page has lines without runs, where size() - 1 would wrap round to a huge value. A number
    // that is not bold comes back as a text no test expects, so the failure names its cause, and a
    // page without a number gives an empty string.
    for (const PrintLine& line : page.lines)
        for (std::size_t i = 0; i + 1 < line.runs.size(); ++i)
            if (line.runs[i].text == "Page " && line.runs[i].position == 15500)
                return line.runs[i + 1].font.bold ? line.runs[i + 1].text : "(not bold)";
    return {};
}

// Runs of a line that lie in [from, to), in order of position.
std::vector<PrintRun> runsBetween(const PrintLine& line, int from, int to)
{
    // Positions in columns and in twips are different scales, so only runs in twips are compared
    // with the bounds.
    std::vector<PrintRun> out;
    for (const PrintRun& r : line.runs)
        if (r.unit == PrintRun::Unit::Twips && r.position >= from && r.position < to)
            out.push_back(r);
    // The runs are sorted because the order in which they were added to the line need not be the
    // order on paper.
    std::sort(out.begin(), out.end(), [](const PrintRun& a, const PrintRun& b) { return a.position < b.position; });
    return out;
}

} // namespace

TEST(ReportPrintout, FiftySixRowsAndTotalsTakeTwoPagesTheTotalsUnderAFullHeading)
{
    // Fifty-six entries fill the first page to the last row, the case in which the totals row
    // alone calls for a new page.
    const PrintDocument doc = reportPrintout(allSelection(), reportGrid(56));
    ASSERT_EQ(doc.pages.size(), 2u);
    EXPECT_TRUE(doc.landscape);
    EXPECT_EQ(dataRows(doc.pages[0]).size(), 56u);
    EXPECT_EQ(pageNumber(doc.pages[0]), "1");
    EXPECT_EQ(pageNumber(doc.pages[1]), "2");
    EXPECT_TRUE(dataRows(doc.pages[1]).empty());
    const auto& lines = doc.pages[1].lines;
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(isTotalsRow(lines.back()));
    EXPECT_TRUE(lines[lines.size() - 2].runs.empty()) << "an empty line before the totals row";
    // The full heading: title, selection line, column headings.
    EXPECT_EQ(lines[2].runs.at(0).text, "HORAVIA REPORT ");
    EXPECT_EQ(lines[2].runs[0].font, (PrintFont{"Arial", 12, true}));
    EXPECT_EQ(lines[2].runs[0].position, 500);
    EXPECT_EQ(lines[6].runs.at(0).text, "Date");
}

TEST(ReportPrintout, RowsPerPageAcrossThreePages)
{
    // The second page takes 57 rows, one more than the first, so 56 + 57 = 113 entries fill two
    // pages exactly and the totals row needs a third.
    const PrintDocument doc = reportPrintout(allSelection(), reportGrid(113));
    ASSERT_EQ(doc.pages.size(), 3u);
    const auto first = dataRows(doc.pages[0]);
    const auto second = dataRows(doc.pages[1]);
    ASSERT_EQ(first.size(), 56u);
    ASSERT_EQ(second.size(), 57u);
    EXPECT_EQ(first.front(), rowComment(1));
    EXPECT_EQ(first.back(), rowComment(56));
    EXPECT_EQ(second.front(), rowComment(57));
    EXPECT_EQ(second.back(), rowComment(113));
    EXPECT_TRUE(dataRows(doc.pages[2]).empty());
    EXPECT_TRUE(isTotalsRow(doc.pages[2].lines.back()));
    EXPECT_EQ(pageNumber(doc.pages[2]), "3");

    // Fewer rows stay on one page, the totals row included.
    const PrintDocument small = reportPrintout(allSelection(), reportGrid(55));
    ASSERT_EQ(small.pages.size(), 1u);
    EXPECT_TRUE(isTotalsRow(small.pages[0].lines.back()));
}

// Figures drawn a character at a time read "165. 00" on paper and paste as text; each is
// one run, ending at its column's right edge, in the body's font, blanks trimmed.
TEST(ReportPrintout, EachFigureIsOneRightAlignedTextEndingAtItsColumnsEdge)
{
    ReportGrid grid = reportGrid(1, 12.5, -1200);
    // Row 2 is the totals row of this grid of one entry. One text has a blank in front and the
    // other one behind, to show that both ends are trimmed; a blank left at the end would push the
    // digits away from the right edge.
    grid.setCell(2, kHoursColumn, " 922337203685477.58");
    grid.setCell(2, kChargeColumn, "-922337203685477.58 ");
    const PrintDocument doc = reportPrintout(allSelection(), grid);
    // Both pointers refer to lines inside doc, so doc has to stay alive and unchanged while the
    // cases run.
    const PrintLine* row = nullptr;
    const PrintLine* totals = nullptr;
    for (const PrintLine& line : doc.pages[0].lines) {
        if (isDataRow(line))
            row = &line;
        if (isTotalsRow(line))
            totals = &line;
    }
    ASSERT_NE(row, nullptr);
    ASSERT_NE(totals, nullptr);

    // The right edge is in twips, 1440 to the inch, and is the position expected of the run
    // itself, because a right-aligned run is placed by its end.
    struct Case {
        const PrintLine* line;
        int rightEdge;
        std::string text;
    };
    // The rate of 50.00 is the default of test::Line. The totals row has no case at 14700, since
    // no rate is set there.
    const Case cases[] = {
        {row, 13700, "12.50"},
        {row, 14700, "50.00"},
        {row, 15700, "-1200.00"},
        {totals, 13700, "922337203685477.58"},
        {totals, 15700, "-922337203685477.58"},
    };
    // The three right edges lie 1000 twips apart, and each case looks only at the 1000 twips up to
    // its own edge, so a neighbouring column is not picked up. A figure drawn a character at a
    // time would leave several runs in that span and fail the count of one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<PrintRun> at;
        for (const PrintRun& r : c.line->runs)
            if (r.unit == PrintRun::Unit::Twips && r.position > 12000 && r.position <= c.rightEdge &&
                r.position > c.rightEdge - 1000 && !r.text.empty())
                at.push_back(r);
        ASSERT_EQ(at.size(), 1u);
        EXPECT_EQ(at[0].text, c.text);
        EXPECT_EQ(at[0].position, c.rightEdge);
        EXPECT_EQ(at[0].align, PrintRun::Align::Right);
        EXPECT_TRUE(at[0].keepClear);
        EXPECT_EQ(at[0].font, (PrintFont{"Arial", 7, false}));
    }
}

TEST(ReportPrintout, HeadingRepeatsTheSelectionWithBoldValues)
{
    ReportSelection sel = allSelection();
    const PrintDocument all = reportPrintout(sel, reportGrid(1));
    const PrintLine& heading = all.pages[0].lines.at(4);
    const auto alls = std::count_if(heading.runs.begin(), heading.runs.end(),
                                    [](const PrintRun& r) { return r.text == "  ALL" && r.font.bold; });
    EXPECT_EQ(alls, 4);

    // Both texts are longer than their fields: the name is cut to 30 characters, ending in
    // "Dubli", and the date to eight, so "0101200599" prints as 01012005. The end date stays empty
    // and shows its default.
    sel.client = ChooserChoice{ItemText("Acme Holdings Limited of Dublin and Cork", 12), true};
    sel.fromText = "0101200599";
    const PrintDocument chosen = reportPrintout(sel, reportGrid(1));
    std::vector<std::string> texts;
    for (const PrintRun& r : chosen.pages[0].lines.at(4).runs)
        texts.push_back(r.text);
    // The list fixes the order of the runs and the blanks inside them, which are all that
    // separates a label from its value. ALL carries two blanks in front, while a chosen client has
    // none.
    const std::vector<std::string> expected = {"",
                                               "Client ",
                                               "Acme Holdings Limited of Dubli",
                                               "   Employee ",
                                               "  ALL",
                                               "   Category ",
                                               "  ALL",
                                               "   Job ",
                                               "  ALL",
                                               "  From ",
                                               "01012005",
                                               "  To ",
                                               "31122050",
                                               "Page ",
                                               "1"};
    EXPECT_EQ(texts, expected);
    // Run 1 is the label and run 2 its value, so plain and bold type are checked side by side.
    EXPECT_FALSE(chosen.pages[0].lines[4].runs[1].font.bold);
    EXPECT_TRUE(chosen.pages[0].lines[4].runs[2].font.bold);
    EXPECT_EQ(chosen.pages[0].lines[4].runs[2].font.size, 7);
}

TEST(ReportPrintout, CellsAreCutToThirtyCharactersAndRecordNumbersAreNotPrinted)
{
    ReportGrid grid = reportGrid(1);
    // Forty characters go in and thirty must come out. The cell no longer begins with "Row ", so
    // isDataRow would not find this line and the loop searches the runs itself.
    grid.setCell(1, kCommentColumn, std::string(40, 'c'));
    grid.setCell(1, kRecordColumn, "777");
    const PrintDocument doc = reportPrintout(allSelection(), grid);
    // Without this flag the test would pass if the comment were not printed at all, because the
    // comparison inside the loop would not run.
    bool seen = false;
    for (const PrintLine& line : doc.pages[0].lines) {
        for (const PrintRun& r : line.runs) {
            EXPECT_NE(r.text, "777");
            if (r.position == 10500 && r.text.starts_with("ccc")) {
                EXPECT_EQ(r.text, std::string(30, 'c'));
                seen = true;
            }
        }
    }
    EXPECT_TRUE(seen);
}

namespace {

std::vector<SummaryPrintLine> summaryLines(int n)
{
    std::vector<SummaryPrintLine> out;
    for (int i = 1; i <= n; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Client %03d", i);
        out.push_back({ItemText(name, i), Currency::fromWhole(i), Currency::fromWhole(45 * i)});
    }
    return out;
}

// A client line is known by its first run, which is placed by column, at 40, and not in twips. The
// unit has to be checked as well, since 40 twips would be a different place.
std::vector<std::string> clientLabels(const PrintPage& page)
{
    std::vector<std::string> out;
    for (const PrintLine& line : page.lines)
        if (!line.runs.empty() && line.runs[0].unit == PrintRun::Unit::Column && line.runs[0].position == 40)
            out.push_back(line.runs[0].text);
    return out;
}

} // namespace

TEST(SummaryPrintout, SeventyTwoClientsOverTwoPagesWithoutASecondHeading)
{
    const auto lines = summaryLines(72);
    const PrintDocument doc = alphaSummaryPrintout(
        allSelection(), lines, SummaryPrintLine{"Totals", Currency::fromWhole(2628), Currency::fromWhole(118260)});
    ASSERT_EQ(doc.pages.size(), 2u);
    const auto first = clientLabels(doc.pages[0]);
    // The first page holds 71 clients, so the 72nd moves on together with the totals.
    ASSERT_EQ(first.size(), 71u);
    // Names are padded with blanks to 30 characters: 10 for "Client 001" and 20 more.
    EXPECT_EQ(first.front(), std::string("Client 001") + std::string(20, ' '));
    const auto& second = doc.pages[1].lines;
    // Three empty lines stand where a heading would be, then the client, an empty line and the
    // totals, six in all.
    ASSERT_EQ(second.size(), 6u);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(second[i].runs.empty());
    EXPECT_EQ(second[3].runs[0].text, std::string("Client 072") + std::string(20, ' '));
    EXPECT_TRUE(second[4].runs.empty());
    EXPECT_EQ(second[5].runs[0].text, "Totals");
    // Hours end at 9000, charge at 10700, each as one text.
    const auto figures = runsBetween(second[5], 8000, 20000);
    // Exactly two runs between 8000 and 20000 means that neither figure was drawn in pieces.
    ASSERT_EQ(figures.size(), 2u);
    EXPECT_EQ(figures[0].text, "2628.00");
    EXPECT_EQ(figures[0].position, 9000);
    EXPECT_EQ(figures[0].align, PrintRun::Align::Right);
    EXPECT_EQ(figures[1].text, "118260.00");
    EXPECT_EQ(figures[1].position, 10700);
    EXPECT_EQ(figures[1].align, PrintRun::Align::Right);
}

TEST(SummaryPrintout, HeadingAndACancelledRunWithoutTotals)
{
    ReportSelection sel = allSelection();
    sel.employee = ChooserChoice{ItemText("Walsh, Mary", 3), true};
    // A run that was cancelled has no totals to show and passes std::nullopt; the client lines
    // gathered so far are still printed.
    const PrintDocument doc = alphaSummaryPrintout(sel, summaryLines(2), std::nullopt);
    ASSERT_EQ(doc.pages.size(), 1u);
    const auto& lines = doc.pages[0].lines;
    EXPECT_TRUE(lines[0].runs.empty());
    EXPECT_EQ(lines[1].runs.at(0).text, "HORAVIA REPORT  - Alpha Totals ");
    EXPECT_TRUE(lines[1].runs[0].font.bold);
    EXPECT_EQ(lines[1].runs[0].font.size, 12);
    std::vector<std::string> texts;
    for (const PrintRun& r : lines[3].runs)
        texts.push_back(r.text);
    // There is no client entry, and the chosen employee is padded to 30 characters, 11 for the
    // name and 19 blanks.
    const std::vector<std::string> expected = {"",
                                               "   Employee ",
                                               std::string("Walsh, Mary") + std::string(19, ' '),
                                               "   Category ",
                                               "  ALL",
                                               "  From ",
                                               "01011999",
                                               "  To ",
                                               "31122050"};
    EXPECT_EQ(texts, expected);
    // The selection line is set in size 8 here, while the report uses 7.
    EXPECT_EQ(lines[3].runs[1].font, (PrintFont{"Arial", 8, false}));
    EXPECT_EQ(lines[3].runs[2].font, (PrintFont{"Arial", 8, true}));
    EXPECT_EQ(clientLabels(doc.pages[0]).size(), 2u);
    EXPECT_NE(clientLabels(doc.pages[0]).back(), "Totals");
}
