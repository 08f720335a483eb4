// The grid as clipboard text (byte-exact) and as an HTML table.

#include <gtest/gtest.h>

#include "entries.h"
#include "records/itemtext.h"
#include "reports/clipboardtable.h"

using namespace horavia;

namespace {

EntryRecord line(int date, const char* employee, const char* client, const char* category, const char* comment,
                 double hours, double rate, double charge)
{
    test::Line l;
    l.date = date;
    l.employee = employee;
    l.client = client;
    l.category = category;
    l.comment = comment;
    l.hours = hours;
    l.rate = rate;
    EntryRecord e = test::entryOf(l);
    e.Charge = Currency::fromDouble(charge);
    return e;
}

// Two listed entries and the totals row, as the On Screen report leaves them.
ReportGrid twoEntryReport()
{
    ReportGrid grid;
    grid.beginReport();
    grid.addEntry(line(20050131, "Murphy, J", "Acme Ltd", "Audit", "Year end", 7.5, 45, 337.5), 3);
    grid.addEntry(line(20050201, "Walsh, Mary", "Quinn Dental", "Tax", "Invoice", 0, 0, -250), 12);
    grid.setCell(3, kCategoryColumn, "Totals");
    grid.setCell(3, kHoursColumn, "7.50");
    grid.setCell(3, kChargeColumn, "87.50");
    return grid;
}

} // namespace

TEST(ClipboardText, TwoEntryReportIsFourLinesSeparatedByCarriageReturns)
{
    // Cells as shown: a name without the blanks that pad it to its field (" N/A" keeps the
    // blank it is stored with).
    const std::string expected = "Date\tEmployee\tClient\tCategory\tJob Name\tComment\tHours\tRate\tCharge\t\r"
                                 "31012005\tMurphy, J\tAcme Ltd\tAudit\t N/A\tYear end\t7.50\t45.00\t337.50\t3\r"
                                 "01022005\tWalsh, Mary\tQuinn Dental\tTax\t N/A\tInvoice\t0.00\t0.00\t-250.00\t12\r"
                                 "\t\t\tTotals\t\t\t7.50\t\t87.50\t";
    EXPECT_EQ(clipboardText(twoEntryReport()), expected);
}

TEST(ClipboardText, ScreenSummaryGivesClientNamesAndKeepsBlankRows)
{
    const std::string item = ItemText("Acme  Ltd", 7);
    ReportGrid grid = twoEntryReport();
    grid.ClearSortKeys();
    grid.clear();
    grid.setRowCount(4);
    grid.setCell(1, kClientColumn, item);
    grid.setCell(1, kHoursColumn, "4.00");
    grid.setCell(1, kChargeColumn, "80.00");
    grid.setCell(2, kCategoryColumn, "Totals");
    grid.setCell(2, kHoursColumn, "4.00");
    grid.setCell(2, kChargeColumn, "80.00");
    EXPECT_EQ(clipboardText(grid), "Date\tEmployee\tClient\tCategory\tJob Name\tComment\tHours\tRate\tCharge\t\r"
                                   "\t\tAcme  Ltd\t\t\t\t4.00\t\t80.00\t\r"
                                   "\t\t\tTotals\t\t\t4.00\t\t80.00\t\r"
                                   "\t\t\t\t\t\t\t\t\t");
    // A client cell that only looks like an item (the number does not follow 81 blanks)
    // is copied as it stands, less its trailing blanks.
    grid.setCell(1, kClientColumn, "Acme" + std::string(80, ' ') + "7  ");
    EXPECT_EQ(copiedCell(grid, 1, kClientColumn), "Acme" + std::string(80, ' ') + "7");
    grid.setRowCount(1);
    EXPECT_EQ(clipboardText(grid), "Date\tEmployee\tClient\tCategory\tJob Name\tComment\tHours\tRate\tCharge\t");
}

namespace {

// The opening tag and content of cell (row, column) of the HTML table; rows count the
// heading row as 0.
std::string htmlCell(const std::string& html, int row, int column)
{
    std::size_t at = 0;
    for (int r = 0; r <= row; ++r)
        at = html.find("<tr>", at) + 4;
    for (int c = 0; c < column; ++c)
        at = html.find("</t", at) + 5;
    const std::size_t end = html.find("</t", at);
    return html.substr(at, end - at);
}

constexpr const char* kText = "<td sdnum=\"1033;0;@\" style=\"mso-number-format:'\\@';white-space:pre\">";

std::string figure(const std::string& text)
{
    return "<td align=\"right\" sdval=\"" + text + "\" sdnum=\"1033;0;0.00\" style=\"mso-number-format:'0\\.00'\">" +
           text;
}

} // namespace

TEST(ClipboardHtml, FiguresAreNumbersDatesAreDatesAndTextIsEscapedAndKeptAsText)
{
    ReportGrid grid;
    grid.beginReport();
    grid.addEntry(line(20050201, "O'Brien & <Sons>", "", "", "", 12.5, 45, -250), 3);
    grid.setRowCount(2);
    const std::string html = clipboardHtml(grid);
    EXPECT_EQ(htmlCell(html, 0, 0), "<th sdnum=\"1033;0;@\" style=\"mso-number-format:'\\@';white-space:pre\">Date");
    // Day 38384 of the spreadsheets' calendar; ISO text for Excel, shown day first by both.
    EXPECT_EQ(htmlCell(html, 1, 0), "<td sdval=\"38384\" sdnum=\"2057;2057;DD/MM/YYYY\" "
                                    "style=\"mso-number-format:'dd\\/mm\\/yyyy'\">2005-02-01");
    EXPECT_EQ(htmlCell(html, 1, 1), std::string(kText) + "O'Brien &amp; &lt;Sons&gt;");
    EXPECT_EQ(htmlCell(html, 1, 2), "<td>") << "an empty name is an empty cell";
    EXPECT_EQ(htmlCell(html, 1, 6), figure("12.50"));
    EXPECT_EQ(htmlCell(html, 1, 8), figure("-250.00"));
    EXPECT_EQ(htmlCell(html, 1, 9), std::string(kText) + "3") << "a record number is no figure to add up";
    EXPECT_EQ(html.find("<tr>", html.find("<tr>") + 1), html.rfind("<tr>")) << "two rows";
}

TEST(ClipboardHtml, OnlyCalendarDatesOfTheDateColumnBecomeDates)
{
    struct Case {
        int date;
        std::string cell; // what follows the opening tag's name
    };
    const Case cases[] = {
        {19000301, " sdval=\"61\" sdnum=\"2057;2057;DD/MM/YYYY\" style=\"mso-number-format:'dd\\/mm\\/yyyy'\">1900-03-01"},
        {20261101, " sdval=\"46327\" sdnum=\"2057;2057;DD/MM/YYYY\" style=\"mso-number-format:'dd\\/mm\\/yyyy'\">2026-11-01"},
        {20240229, " sdval=\"45351\" sdnum=\"2057;2057;DD/MM/YYYY\" style=\"mso-number-format:'dd\\/mm\\/yyyy'\">2024-02-29"},
        // The date boxes let 31 April and 29 February of any year through: no such day, so text.
        {20040431, " sdnum=\"1033;0;@\" style=\"mso-number-format:'\\@';white-space:pre\">31042004"},
        {20030229, " sdnum=\"1033;0;@\" style=\"mso-number-format:'\\@';white-space:pre\">29022003"},
        {11, " sdnum=\"1033;0;@\" style=\"mso-number-format:'\\@';white-space:pre\">1111"},
    };
    for (const Case& c : cases) {
        ReportGrid grid;
        grid.beginReport();
        grid.addEntry(line(c.date, "A", "B", "C", "D", 1, 1, 1), 1);
        EXPECT_EQ(htmlCell(clipboardHtml(grid), 1, 0), "<td" + c.cell) << c.date;
    }
}

// Text that looks like a number stays text outside the hours, rate and charge columns, and
// a summary row gives its client's name with its inner spaces.
TEST(ClipboardHtml, OnlyFigureColumnsAreNumbersAndInnerSpacesAreKept)
{
    ReportGrid grid;
    grid.beginReport();
    EntryRecord e = line(20050201, "0815", "1.10", "Audit", "0042", 1, 45, 45);
    e.JobName = "-3";
    grid.addEntry(e, 3);
    grid.setRowCount(3);
    const std::string item = ItemText("Acme  Ltd", 7);
    grid.setCell(2, kClientColumn, item);
    grid.setCell(2, kHoursColumn, "4.00");
    grid.setCell(2, kChargeColumn, "80.00");
    const std::string html = clipboardHtml(grid);

    EXPECT_EQ(htmlCell(html, 1, 1), kText + std::string("0815"));
    EXPECT_EQ(htmlCell(html, 1, 2), kText + std::string("1.10"));
    EXPECT_EQ(htmlCell(html, 1, 4), kText + std::string("-3"));
    EXPECT_EQ(htmlCell(html, 1, 5), kText + std::string("0042"));
    EXPECT_EQ(htmlCell(html, 1, 7), figure("45.00"));

    EXPECT_EQ(htmlCell(html, 2, 2), kText + std::string("Acme<span style=\"mso-spacerun:yes\">  </span>Ltd"));
    EXPECT_EQ(htmlCell(html, 2, 1), "<td>");
    EXPECT_EQ(htmlCell(html, 2, 6), figure("4.00"));
}
