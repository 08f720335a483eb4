#pragma once
// The report printout and the printed alphabetical summary as page layouts.

#include <optional>
#include <string>
#include <vector>

#include "records/currency.h"
#include "records/printing.h"
#include "reportgrid.h"
#include "selection.h"

namespace horavia {

// PrintReport's page layout: rows 1 to the grid's last row in the order shown (the last
// row is the totals row), under a heading on every page that repeats the selection's
// chooser texts and date boxes. Landscape; 56 rows on page 1 and 57 on every later page.
PrintDocument reportPrintout(const ReportSelection& selection, const ReportGrid& grid);

struct SummaryPrintLine {
    std::string itemText; // the client chooser item
    Currency hours;
    Currency charge;
};

// The printed alphabetical summary: a heading on page 1 only, 71 client lines a page;
// the totals line only when the run was not cancelled.
PrintDocument alphaSummaryPrintout(const ReportSelection& selection, const std::vector<SummaryPrintLine>& lines,
                                   const std::optional<SummaryPrintLine>& totals);

// A figure (blanks trimmed) as one right-aligned text ending at `rightEdge`: it reads, and
// copies from a PDF, as one number; a sum too wide for its room is drawn narrower.
PrintRun figureRun(int rightEdge, const std::string& text, const PrintFont& font);

} // namespace horavia
