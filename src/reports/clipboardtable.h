#pragma once
// The report grid as clipboard text: tab-separated plain text, and the same table as
// HTML so a spreadsheet pastes the figure columns as numbers.

#include <string>

#include "reportgrid.h"

namespace horavia {

// One cell as copied: as shown, without the blanks that pad a name to its field's width
// (a summary's client cell gives its name).
std::string copiedCell(const ReportGrid& grid, int row, int column);

// Every row from the heading row to the last, columns 0 to 9, each cell as copied; tabs
// between cells, carriage returns between rows, nothing after the last row.
std::string clipboardText(const ReportGrid& grid);

// The same cells as an HTML table for spreadsheets, with hints both LibreOffice Calc and
// Excel follow: the figures of the hours, rate and charge columns are numbers, the dates of
// the Date column are dates (shown day first), and every other cell is text exactly as
// shown, inner spaces included, so "0815", "1.10" or "-3" paste as they stand.
std::string clipboardHtml(const ReportGrid& grid);

constexpr const char* kCopiedMessage = "The contents of this report are now on the clipboard ready to be pasted";
constexpr const char* kCopiedTitle = "Zolva";

} // namespace horavia
