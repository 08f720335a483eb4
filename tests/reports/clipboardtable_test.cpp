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
    const std::string expected =
        "Date\tEmployee\tClient\tCategory\tJob Name\tComment\tHours\tRate\tCharge\t\r"
        "31012005\tMurphy, J                     \tAcme Ltd                      \tAudit                         \t"
        " N/A                          \tYear end                      \t7.50\t45.00\t337.50\t3\r"
        "01022005\tWalsh, Mary                   \tQuinn Dental                  \tTax                           \t"
        " N/A                          \tInvoice                       \t0.00\t0.00\t-250.00\t12\r"
        "\t\t\tTotals\t\t\t7.50\t\t87.50\t";
    EXPECT_EQ(clipboardText(twoEntryReport()), expected);
}

TEST(ClipboardText, ScreenSummaryKeepsWholeItemTextsAndBlankRows)
{
    const std::string item = ItemText("Acme Ltd", 7);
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
                                   "\t\t" +
                                       item +
                                       "\t\t\t\t4.00\t\t80.00\t\r"
                                       "\t\t\tTotals\t\t\t4.00\t\t80.00\t\r"
                                       "\t\t\t\t\t\t\t\t\t");
    grid.setRowCount(1);
    EXPECT_EQ(clipboardText(grid), "Date\tEmployee\tClient\tCategory\tJob Name\tComment\tHours\tRate\tCharge\t");
}

TEST(ClipboardHtml, FiguresAreNumbersAndTextIsEscapedAndKeptAsText)
{
    ReportGrid grid;
    grid.beginReport();
    grid.addEntry(line(20050201, "O'Brien & <Sons>", "", "", "", 12.5, 45, -250), 3);
    grid.setRowCount(2);
    const std::string html = clipboardHtml(grid);
    EXPECT_NE(html.find("<th style=\"mso-number-format:'\\@'\">Date</th>"), std::string::npos);
    EXPECT_NE(html.find("<td style=\"mso-number-format:'\\@'\">01022005</td>"), std::string::npos)
        << "a date keeps its leading zero";
    EXPECT_NE(html.find(">O'Brien &amp; &lt;Sons&gt;</td>"), std::string::npos);
    EXPECT_NE(html.find("<td align=\"right\">12.50</td>"), std::string::npos);
    EXPECT_NE(html.find("<td align=\"right\">-250.00</td>"), std::string::npos);
    EXPECT_NE(html.find("<td align=\"right\">3</td></tr>"), std::string::npos);
    EXPECT_EQ(html.find("<tr>", html.find("<tr>") + 1), html.rfind("<tr>")) << "two rows";
}
