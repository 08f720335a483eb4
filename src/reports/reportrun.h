#pragma once
// The On Screen report: one pass over the entry file, listing every entry the selection
// keeps into the report grid, then its totals row.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "records/recordfile.h"
#include "reportgrid.h"
#include "selection.h"

namespace horavia {

// How far a run has got: start(records in the file) once, then advance(record number) as
// records within the dates are met. Calls are spaced out so that a long run costs nothing
// for them; the last record is always reported.
struct ReportProgress {
    std::function<void(std::int64_t recordCount)> start;
    std::function<void(std::int64_t recordNumber)> advance;
};

struct ReportRunResult {
    FileStatus status = FileStatus::Ok; // InUse or Failed: the run stopped, no totals row
    std::string error;
    ReportTotals totals;
    bool tooLarge = false; // Failed only because a final total does not fit: every row is listed
    bool completed() const { return status == FileStatus::Ok; }
};

// RunOnScreenReport: clears the grid, reads the record count once, lists the matching
// entries in file order and writes the totals row. On a failure the rows listed so far stay.
ReportRunResult RunOnScreenReport(const std::filesystem::path& entryFile, const ReportSelection& selection,
                                  ReportGrid& grid, const ReportProgress& progress = {});

} // namespace horavia
