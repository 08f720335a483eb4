#pragma once
// The exported report as a file the user named: an Excel workbook (.xlsx) or a CSV file.
// The user's own file, not a shared data file, so it is written beside its name and put in
// its place in one step: the name holds the old file or the whole new one, never a part.

#include <filesystem>
#include <string>

#include "reportexport.h"

namespace horavia {

enum class ExportFormat { Workbook, Csv };

// CSV for a ".csv" name (any case), a workbook for anything else.
ExportFormat exportFormatOf(const std::filesystem::path& file);

struct ExportResult {
    bool ok = false;
    std::string reason; // the system's or the library's words when not ok
};

// Writes the table to `file` in the format its name says: into a temporary file in the same
// folder, flushed, then renamed over `file`. On failure the temporary file is removed and
// `file` is as it was.
ExportResult saveReportExport(const ExportTable& table, const std::filesystem::path& file);

// One sheet: the selection line, the heading row (frozen with it), the rows and the totals;
// figures as numbers shown "0.00", dates as dates shown as the grid shows them, the rest as
// text; columns as wide as their widest text. Written to `file` directly; the reason on
// failure, empty on success.
std::string writeExportWorkbook(const ExportTable& table, const std::filesystem::path& file);

// The column widths the workbook gets, in characters: the widest heading or cell text of the
// column (the selection line overflows to the right and does not count) and a little room.
std::vector<double> exportColumnWidths(const ExportTable& table);

} // namespace horavia
