/*
 * Lays the report grid and the alphabetical summary out as print documents, made of pages, lines
 * and text runs. reportPrintout walks the grid's rows in the order shown; startReportPage opens
 * each of its pages with the full heading before reportRow adds lines to it. alphaSummaryPrintout
 * builds its one heading itself and uses summaryLine for the client lines and the totals. Pages
 * break by line counters, not by measured heights.
 */
#include "reportprint.h"

#include "records/numbers.h"
#include "records/records.h"
#include "records/text.h"

namespace horavia {
namespace {

constexpr int kRowsPerPage = 57;         // the counter value that starts a new page
constexpr int kSummaryLinesPerPage = 70; // a new page once the counter exceeds this
constexpr int kSummaryColumn = 40;
constexpr int kSummaryHoursEdge = 9000;
constexpr int kSummaryChargeEdge = 10700;

const PrintFont kStartFont{};
const PrintFont kTitleFont{"Arial", 12, true};
const PrintFont kBodyFont{"Arial", 7, false};
const PrintFont kBodyBold{"Arial", 7, true};
const PrintFont kSummaryFont{"Arial", 8, false};
const PrintFont kSummaryBold{"Arial", 8, true};

struct TextColumn {
    int position;
    const char* heading;
};
// Indexed by grid column: entry 0 is kDateColumn and entry 5 is kCommentColumn, so the order must
// stay that of ReportColumnIndex.
constexpr TextColumn kTextColumns[] = {
    {500, "Date"}, {1500, "Employee"}, {3250, "Client"}, {5850, "Category"}, {8250, "Job Name"}, {10500, "Comment"},
};
struct FigureColumn {
    int headingPosition;
    const char* heading;
    int rightEdge;
};
// Entry f belongs to grid column kHoursColumn + f, so hours, rate and charge must keep this order.
// The heading starts at its own position, while the figures end at rightEdge.
constexpr FigureColumn kFigureColumns[] = {{13300, "Hrs", 13700}, {14300, "Rate", 14700}, {15100, "Charge", 15700}};
constexpr int kPageNumberPosition = 15500;

PrintLine blank(const PrintFont& font)
{
    return PrintLine{{}, font};
}

// Appends a plain label and its bold value, cut to `width` characters. Neither run is given a
// position, so the line must already hold a run that sets one.
void addLabelled(std::vector<PrintRun>& runs, const char* label, std::string_view value, std::size_t width,
                 const PrintFont& plain, const PrintFont& bold)
{
    runs.push_back(runAfter(label, plain));
    runs.push_back(runAfter(shownText(leftChars(value, width)), bold));
}

void startReportPage(PrintDocument& doc, const ReportSelection& sel, int pageNumber)
{
    // Chosen before emplace_back, after which the document is no longer empty. Page 1 starts in
    // the default font, later pages in the body font the previous page ended with.
    const PrintFont& before = doc.pages.empty() ? kStartFont : kBodyFont;
    doc.pages.emplace_back();
    auto& lines = doc.pages.back().lines;
    lines.push_back(blank(before));
    lines.push_back(blank(before));
    lines.push_back(PrintLine{{runAt(500, "HORAVIA REPORT ", kTitleFont)}, kTitleFont});
    lines.push_back(blank(kTitleFont));

    std::vector<PrintRun> heading{runAt(500, "", kBodyFont)};
    addLabelled(heading, "Client ", sel.client.item, kNameWidth, kBodyFont, kBodyBold);
    addLabelled(heading, "   Employee ", sel.employee.item, kNameWidth, kBodyFont, kBodyBold);
    addLabelled(heading, "   Category ", sel.category.item, kNameWidth, kBodyFont, kBodyBold);
    addLabelled(heading, "   Job ", sel.job.item, kNameWidth, kBodyFont, kBodyBold);
    addLabelled(heading, "  From ", sel.fromText, 8, kBodyFont, kBodyBold);
    addLabelled(heading, "  To ", sel.toText, 8, kBodyFont, kBodyBold);
    heading.push_back(runAt(kPageNumberPosition, "Page ", kBodyFont));
    heading.push_back(runAfter(std::to_string(pageNumber), kBodyBold));
    lines.push_back(PrintLine{std::move(heading), kBodyFont});
    lines.push_back(blank(kBodyFont));

    std::vector<PrintRun> columns;
    for (const TextColumn& c : kTextColumns)
        columns.push_back(runAt(c.position, c.heading, kBodyFont));
    for (const FigureColumn& c : kFigureColumns)
        columns.push_back(runAt(c.headingPosition, c.heading, kBodyFont));
    lines.push_back(PrintLine{std::move(columns), kBodyFont});
    lines.push_back(blank(kBodyFont));
    lines.push_back(blank(kBodyFont));
}

// Names and comment are cut to kNameWidth characters, while the date is printed whole. The record
// number in column 9 is left out.
PrintLine reportRow(const ReportGrid& grid, int row)
{
    PrintLine line{{}, kBodyFont};
    line.runs.push_back(runAt(kTextColumns[0].position, grid.cellText(row, kDateColumn), kBodyFont));
    for (int c = kEmployeeColumn; c <= kCommentColumn; ++c)
        line.runs.push_back(runAt(kTextColumns[c].position, leftChars(grid.cellText(row, c), kNameWidth), kBodyFont));
    for (int f = 0; f < static_cast<int>(std::size(kFigureColumns)); ++f)
        line.runs.push_back(figureRun(kFigureColumns[f].rightEdge, grid.cellText(row, kHoursColumn + f), kBodyFont));
    return line;
}

PrintLine summaryLine(const std::string& label, Currency hours, Currency charge)
{
    PrintLine line{{runAtColumn(kSummaryColumn, shownText(leftChars(label, kNameWidth)), kSummaryFont)}, kSummaryFont};
    line.runs.push_back(figureRun(kSummaryHoursEdge, amountText(hours), kSummaryFont));
    line.runs.push_back(figureRun(kSummaryChargeEdge, amountText(charge), kSummaryFont));
    return line;
}

} // namespace

PrintRun figureRun(int rightEdge, const std::string& text, const PrintFont& font)
{
    return runEndingAt(rightEdge, trimSpaces(text), font);
}

PrintDocument reportPrintout(const ReportSelection& selection, const ReportGrid& grid)
{
    PrintDocument doc;
    doc.title = "HORAVIA REPORT";
    doc.landscape = true;
    int page = 0;
    startReportPage(doc, selection, ++page);
    int counter = 0;
    const int last = grid.rowCount() - 1;
    for (int row = 1; row <= last; ++row) {
        // The row that brings the counter to 57 goes on the new page uncounted. So rows 1 to 56
        // fill page 1, row 57 opens page 2, and rows 58 to 113 count 1 to 56 before row 114 opens
        // page 3.
        if (++counter == kRowsPerPage) {
            startReportPage(doc, selection, ++page);
            counter = 0;
        }
        auto& lines = doc.pages.back().lines;
        // Comes after the page check, so the blank line and the totals row share a page; the
        // counter does not include the blank line.
        if (row == last)
            lines.push_back(blank(kBodyFont)); // sets the totals row apart
        lines.push_back(reportRow(grid, row));
    }
    return doc;
}

PrintDocument alphaSummaryPrintout(const ReportSelection& selection, const std::vector<SummaryPrintLine>& lines,
                                   const std::optional<SummaryPrintLine>& totals)
{
    PrintDocument doc;
    doc.title = "HORAVIA REPORT  - Alpha Totals";
    doc.pages.emplace_back();
    auto* page = &doc.pages.back().lines;
    page->push_back(blank(kStartFont));
    page->push_back(PrintLine{{runAt(0, "HORAVIA REPORT  - Alpha Totals ", kTitleFont)}, kTitleFont});
    page->push_back(blank(kTitleFont));
    std::vector<PrintRun> heading{runAt(0, "", kSummaryFont)};
    addLabelled(heading, "   Employee ", selection.employee.item, kNameWidth, kSummaryFont, kSummaryBold);
    addLabelled(heading, "   Category ", selection.category.item, kNameWidth, kSummaryFont, kSummaryBold);
    addLabelled(heading, "  From ", selection.fromText, 8, kSummaryFont, kSummaryBold);
    addLabelled(heading, "  To ", selection.toText, 8, kSummaryFont, kSummaryBold);
    page->push_back(PrintLine{std::move(heading), kSummaryFont});
    page->push_back(blank(kSummaryFont));

    int counter = 0;
    for (const SummaryPrintLine& l : lines) {
        page->push_back(summaryLine(l.itemText, l.hours, l.charge));
        // Checked after the line is added: the 71st line opens the next page at once, so totals
        // that follow exactly 71 clients stand on page 2. `page` must be taken again, as it still
        // points at the lines of the page before.
        if (++counter > kSummaryLinesPerPage) {
            doc.pages.emplace_back();
            page = &doc.pages.back().lines;
            for (int i = 0; i < 3; ++i)
                page->push_back(blank(kSummaryFont));
            counter = 0;
        }
    }
    // The label is fixed here; the itemText of `totals` is not printed.
    if (totals) {
        page->push_back(blank(kSummaryFont));
        page->push_back(summaryLine("Totals", totals->hours, totals->charge));
    }
    return doc;
}

} // namespace horavia
