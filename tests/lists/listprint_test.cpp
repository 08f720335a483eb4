/*
 * Checks how the name and employee lists are laid out on printed pages: how many lines a page
 * holds, which text repeats after a break, and where columns and fonts fall. The helpers make
 * numbered clients or employees as finished list lines, the printout functions turn these into a
 * PrintDocument, and the tests read its pages back through texts() and leadingBlankLines(). Since
 * the names count up from 001, the first or last name on a page shows directly where the break
 * fell.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "lists/listkinds.h"
#include "lists/listlogic.h"
#include "lists/listprint.h"
#include "records/itemtext.h"

using namespace horavia;
using namespace horavia::lists;

namespace {

const PrintFont kTitle{"Arial", 12, true};
const PrintFont kList{"Arial", 8, false};

// Gives ten characters for numbers up to 999, such as "Client 007", which is why the tests can
// compare substr(0, 10) of a padded line with it.
std::string name(int i)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "Client %03d", i);
    return buf;
}

std::vector<std::string> items(int count)
{
    std::vector<std::string> out;
    for (int i = 1; i <= count; ++i)
        out.push_back(ItemText(name(i), i));
    return out;
}

// Employee i gets a rate of i tenths: a raw amount counts ten-thousandths, so number 3 has raw
// 3000, which is 0.30.
std::vector<std::string> employees(int count)
{
    std::vector<std::string> out;
    for (int i = 1; i <= count; ++i)
        out.push_back(EmployeePrintLine(EmployeeRecord{name(i), Currency::fromRaw(i * 1000), 0}));
    return out;
}

// The first run's text of every line that has runs, page by page.
std::vector<std::vector<std::string>> texts(const PrintDocument& doc)
{
    // A page without any text still adds an empty entry, so an index into the result is also the
    // page index.
    std::vector<std::vector<std::string>> out;
    for (const auto& page : doc.pages) {
        out.emplace_back();
        for (const auto& line : page.lines)
            if (!line.runs.empty())
                out.back().push_back(line.runs.front().text);
    }
    return out;
}

int leadingBlankLines(const PrintPage& page)
{
    int n = 0;
    while (n < static_cast<int>(page.lines.size()) && page.lines[static_cast<std::size_t>(n)].runs.empty())
        ++n;
    return n;
}

} // namespace

TEST(NameListPrintout, PageBreaksGive69Then70PerPage)
{
    const PrintDocument doc = nameListPrintout("CLIENT LIST ", items(140));
    ASSERT_EQ(doc.pages.size(), 3u);
    const auto t = texts(doc);
    ASSERT_EQ(t[0].size(), 70u); // title + 69 names
    EXPECT_EQ(t[0][0], "CLIENT LIST ");
    // The printed name is padded to 30 characters: the ten of "Client 001" and 20 spaces.
    EXPECT_EQ(t[0][1], name(1) + std::string(20, ' '));
    EXPECT_EQ(t[0][69], name(69) + std::string(20, ' '));
    ASSERT_EQ(t[1].size(), 70u);
    EXPECT_EQ(t[1].front().substr(0, 10), name(70));
    EXPECT_EQ(t[1].back().substr(0, 10), name(139));
    ASSERT_EQ(t[2].size(), 1u);
    EXPECT_EQ(t[2][0].substr(0, 10), name(140));
    // Later pages start with three blank lines and carry no title.
    EXPECT_EQ(leadingBlankLines(doc.pages[1]), 3);
    EXPECT_EQ(leadingBlankLines(doc.pages[2]), 3);
    // The three blank lines and the 70 names of a full later page.
    EXPECT_EQ(doc.pages[1].lines.size(), 73u);
}

TEST(NameListPrintout, TitleAndNamesFontsAndPlaces)
{
    const PrintDocument doc = nameListPrintout(traitsOf(NameListKind::Job).printTitle, items(2));
    ASSERT_EQ(doc.pages.size(), 1u);
    const auto& lines = doc.pages[0].lines;
    // A blank line, the title, another blank line and the two names.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(lines[0].runs.empty());
    ASSERT_EQ(lines[1].runs.size(), 1u);
    EXPECT_EQ(lines[1].runs[0], runAtColumn(1, "JOB LIST ", kTitle));
    EXPECT_TRUE(lines[2].runs.empty());
    EXPECT_EQ(lines[2].font, kTitle); // the blank line under the title is still 12-point bold
    EXPECT_EQ(lines[3].runs.at(0), runAtColumn(1, name(1) + std::string(20, ' '), kList));
    EXPECT_EQ(lines[3].font, kList);
}

TEST(NameListPrintout, EmptyListPrintsTheTitleOnly)
{
    const PrintDocument doc = nameListPrintout("CATEGORY LIST ", {});
    ASSERT_EQ(doc.pages.size(), 1u);
    EXPECT_EQ(texts(doc)[0], std::vector<std::string>{"CATEGORY LIST "});
}

TEST(EmployeeListPrintout, HeadingRepeatsAndPageOneHolds69)
{
    const PrintDocument doc = employeeListPrintout(employees(70));
    ASSERT_EQ(doc.pages.size(), 2u);
    const auto t = texts(doc);
    ASSERT_EQ(t[0].size(), 71u); // title, heading, 69 employees
    EXPECT_EQ(t[0][0], "EMPLOYEE LIST ");
    EXPECT_EQ(t[0][1], "Employee");
    // The title is entry 0 and the heading entry 1, so employee 69 stands at 1 + 69 = 70.
    EXPECT_EQ(t[0][70].substr(0, 10), name(69));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(t[1], (std::vector<std::string>{"Employee", name(70) + std::string(20, ' ')}));
    // The heading is followed by two blank lines on every page.
    for (const auto& page : doc.pages) {
        const auto heading = std::find_if(page.lines.begin(), page.lines.end(), [](const PrintLine& l) {
            return !l.runs.empty() && l.runs[0].text == "Employee";
        });
        ASSERT_NE(heading, page.lines.end());
        ASSERT_EQ(heading->runs.size(), 2u);
        EXPECT_EQ(heading->runs[1], runAtColumn(60, "Rate", kList));
        EXPECT_TRUE((heading + 1)->runs.empty());
        EXPECT_TRUE((heading + 2)->runs.empty());
        // The third line after the heading exists on both pages, because page two still has the
        // seventieth employee to print.
        EXPECT_FALSE((heading + 3)->runs.empty());
    }
}

TEST(EmployeeListPrintout, RatesAreAmountsEndingInColumn65)
{
    const std::vector<std::string> lines = {
        EmployeePrintLine({"Adams, K", Currency::fromRaw(455000), 2}),
        EmployeePrintLine({"Murphy, J", Currency::fromRaw(1234567), 1}),
        EmployeePrintLine({"Nobody", Currency{}, 3}),
    };
    const PrintDocument doc = employeeListPrintout(lines);
    const auto& page = doc.pages.at(0).lines;
    const std::vector<std::string> expected = {"45.50", "123.46", "0.00"};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Counts back from the end of the page, so the title and heading lines above do not
        // matter: with three rates, i = 0 is the third line from the bottom. The employee rows
        // must therefore be the last lines printed.
        const PrintLine& line = page[page.size() - expected.size() + i];
        ASSERT_EQ(line.runs.size(), 2u);
        EXPECT_EQ(line.runs[0].text.size(), 30u);
        EXPECT_EQ(line.runs[1], runEndingAtColumn(65, expected[i], kList));
    }
    // A right-aligned run is placed by its right edge, which for text ending in column 65 is
    // position 66.
    EXPECT_EQ(runEndingAtColumn(65, "x").position, 66);
    EXPECT_EQ(runEndingAtColumn(65, "x").align, PrintRun::Align::Right);
}

TEST(EmployeeListPrintout, EmptyListPrintsTitleAndHeadingOnly)
{
    const PrintDocument doc = employeeListPrintout({});
    ASSERT_EQ(doc.pages.size(), 1u);
    EXPECT_EQ(texts(doc)[0], (std::vector<std::string>{"EMPLOYEE LIST ", "Employee"}));
}
