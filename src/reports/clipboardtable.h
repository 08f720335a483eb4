#pragma once
// The report grid as clipboard text: tab-separated plain text, and the same table as
// HTML so a spreadsheet pastes the figure columns as numbers.

#include <string>

#include "reportgrid.h"

namespace horavia {

// Every row from the heading row to the last, columns 0 to 9, cells exactly as held;
// tabs between cells, carriage returns between rows, nothing after the last row.
std::string clipboardText(const ReportGrid& grid);

// The same cells as an HTML table. Only the figures of the hours, rate and charge columns
// are plain cells a spreadsheet reads as numbers; every other cell is marked as text and
// carries its text exactly as shown, spaces included, so "0042", "1.10" or a date such as
// 01022005 paste as they stand.
std::string clipboardHtml(const ReportGrid& grid);

constexpr const char* kCopiedMessage = "The contents of this report are now on the clipboard ready to be pasted";
constexpr const char* kCopiedTitle = "Zolva";

} // namespace horavia
