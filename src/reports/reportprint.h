#pragma once
// The report printout and the printed alphabetical summary as page layouts.

#include <optional>
#include <string>
#include <vector>

#include "records/currency.h"
#include "records/printing.h"

namespace horavia::reports {

// The selection as it stands on the window when printing: chooser texts and date boxes.
struct PrintSelection {
    std::string client;
    std::string employee;
    std::string category;
    std::string job;
    std::string from;
    std::string to;
};

// Rows 1 to the last row of the report grid, in the order shown, ten cells each; the
// last row is the totals row. Landscape, a heading on every page, 56 rows on page 1 and
// 57 on every later page.
PrintDocument reportPrintout(const PrintSelection& selection, const std::vector<std::vector<std::string>>& rows);

struct SummaryPrintLine {
    std::string itemText; // the client chooser item
    Currency hours;
    Currency charge;
};

// The printed alphabetical summary: a heading on page 1 only, 71 client lines a page;
// the totals line only when the run was not cancelled.
PrintDocument alphaSummaryPrintout(const PrintSelection& selection, const std::vector<SummaryPrintLine>& lines,
                                   const std::optional<SummaryPrintLine>& totals);

// A figure printed one character at a time from the right, the k-th character from the
// right starting at rightEdge - 75 * k, so digits stand at a fixed pitch in any font.
std::vector<PrintRun> figureRuns(int rightEdge, const std::string& text, const PrintFont& font);

} // namespace horavia::reports
