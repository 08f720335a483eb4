// The grid as clipboard text (byte-exact) and as an HTML table.

#include <gtest/gtest.h>

#include "records/itemtext.h"
#include "reports/clipboardtable.h"

using namespace horavia;
using namespace horavia::reports;

namespace {

const std::vector<std::string> kHeadings = {"Date",     "Employee", "Client", "Category", "Job Name",
                                            "Comment", "Hours",    "Rate",   "Charge",   ""};

std::string pad(const std::string& s)
{
    return s + std::string(30 - s.size(), ' ');
}

} // namespace

TEST(ClipboardText, TwoEntryReportIsFourLinesSeparatedByCarriageReturns)
{
    const std::vector<std::vector<std::string>> grid = {
        kHeadings,
        {"31012005", pad("Murphy, J"), pad("Acme Ltd"), pad("Audit"), pad(" N/A"), pad("Year end"), "7.50", "45.00",
         "337.50", "3"},
        {"01022005", pad("Walsh, Mary"), pad("Quinn Dental"), pad("Tax"), pad(" N/A"), pad("Invoice"), "0.00",
         "0.00", "-250.00", "12"},
        {"", "", "", "Totals", "", "", "7.50", "", "87.50", ""},
    };
    const std::string expected =
        "Date\tEmployee\tClient\tCategory\tJob Name\tComment\tHours\tRate\tCharge\t\r"
        "31012005\tMurphy, J                     \tAcme Ltd                      \tAudit                         \t"
        " N/A                          \tYear end                      \t7.50\t45.00\t337.50\t3\r"
        "01022005\tWalsh, Mary                   \tQuinn Dental                  \tTax                           \t"
        " N/A                          \tInvoice                       \t0.00\t0.00\t-250.00\t12\r"
        "\t\t\tTotals\t\t\t7.50\t\t87.50\t";
    EXPECT_EQ(clipboardText(grid), expected);
}

TEST(ClipboardText, ScreenSummaryKeepsWholeItemTextsAndBlankRows)
{
    const std::string item = ItemText("Acme Ltd", 7);
    const std::vector<std::vector<std::string>> grid = {
        kHeadings,
        {"", "", item, "", "", "", "4.00", "", "80.00", ""},
        {"", "", "", "Totals", "", "", "4.00", "", "80.00", ""},
        {"", "", "", "", "", "", "", "", "", ""},
    };
    EXPECT_EQ(clipboardText(grid), "Date\tEmployee\tClient\tCategory\tJob Name\tComment\tHours\tRate\tCharge\t\r"
                                   "\t\t" + item + "\t\t\t\t4.00\t\t80.00\t\r"
                                   "\t\t\tTotals\t\t\t4.00\t\t80.00\t\r"
                                   "\t\t\t\t\t\t\t\t\t");
    EXPECT_EQ(clipboardText({}), "");
}

TEST(ClipboardHtml, FiguresAreNumbersAndTextIsEscapedAndKeptAsText)
{
    const std::vector<std::vector<std::string>> grid = {
        kHeadings,
        {"01022005", pad("O'Brien & <Sons>"), "", "", "", "", "12.50", "45.00", "-250.00", "3"},
    };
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
