/*
 * Lays out the lists as pages of positioned text and leaves the printing to the caller. Both
 * printouts begin with the same titled page, then walk the items in the order given and open a new
 * page whenever a counter reaches the limit. Name lists show names alone; an employee line is
 * split back into name and rate.
 */
#include "listprint.h"

#include "listkinds.h"
#include "records/numbers.h"
#include "records/records.h"
#include "records/text.h"

namespace horavia::lists {
namespace {

constexpr int kLinesPerPage = 70;
constexpr int kRateColumn = 60;
constexpr int kRateLastColumn = 65;

const PrintFont kStartFont{};                // whatever the printer starts with
const PrintFont kTitleFont{"Arial", 12, true};
const PrintFont kListFont{"Arial", 8, false};

PrintLine blankLine(const PrintFont& font)
{
    return PrintLine{{}, font};
}

PrintLine textLine(std::vector<PrintRun> runs)
{
    return PrintLine{std::move(runs), kListFont};
}

// Blank line, title, blank line: the top of the first page.
PrintDocument startDocument(const std::string& title)
{
    PrintDocument doc;
    // The document title loses the trailing space that the printed title line keeps.
    doc.title = trimSpaces(title);
    doc.pages.emplace_back();
    auto& lines = doc.pages.back().lines;
    lines.push_back(blankLine(kStartFont));
    lines.push_back(PrintLine{{runAtColumn(1, title, kTitleFont)}, kTitleFont});
    lines.push_back(blankLine(kTitleFont));
    return doc;
}

// Used on each page of the employee list, whereas the list's title stands on the first page only.
void addEmployeeHeading(PrintPage& page)
{
    page.lines.push_back(textLine({runAtColumn(1, "Employee", kListFont), runAtColumn(kRateColumn, "Rate", kListFont)}));
    page.lines.push_back(blankLine(kListFont));
    page.lines.push_back(blankLine(kListFont));
}

} // namespace

PrintDocument nameListPrintout(const std::string& title, const std::vector<std::string>& items)
{
    // An empty list still gives one page with its title.
    PrintDocument doc = startDocument(title);
    int counter = 0;
    for (const std::string& item : items) {
        // The counter reaches 70 on the 70th name of page 1 (the title takes the place
        // of one name there) and on the 71st of every later page.
        if (++counter == kLinesPerPage) {
            doc.pages.emplace_back();
            for (int i = 0; i < 3; ++i)
                doc.pages.back().lines.push_back(blankLine(kListFont));
            // The item that opens a page is not counted on it: item 70 opens page 2, which runs to
            // item 139, and item 140 opens page 3.
            counter = 0;
        }
        doc.pages.back().lines.push_back(textLine({runAtColumn(1, leftChars(item, kNameWidth), kListFont)}));
    }
    return doc;
}

PrintDocument employeeListPrintout(const std::vector<std::string>& printLines)
{
    PrintDocument doc = startDocument(kEmployeePrintTitle);
    addEmployeeHeading(doc.pages.back());
    int counter = 0;
    for (const std::string& line : printLines) {
        if (++counter == kLinesPerPage) {
            doc.pages.emplace_back();
            addEmployeeHeading(doc.pages.back());
            counter = 0;
        }
        const std::string name = leftChars(line, kNameWidth);
        // The rate is what follows the padded name: "Smith" padded to 30 characters and then
        // "45.5" leaves "45.5". Cutting at name.size() keeps the split right even if a character
        // takes several bytes.
        const std::string rate = AmountFormat(LeadingNumber(std::string_view(line).substr(name.size())));
        // Rates are placed by their last character, so long and short ones line up on the right at
        // column 65.
        doc.pages.back().lines.push_back(
            textLine({runAtColumn(1, name, kListFont), runEndingAtColumn(kRateLastColumn, rate, kListFont)}));
    }
    return doc;
}

} // namespace horavia::lists
