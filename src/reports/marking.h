#pragma once
// Marking the entries a report lists so that later reports leave them out. The entry
// file is held for the whole marking; every listed record is first checked to still be
// the entry the report showed, and only then are any of them marked.

#include <cstdint>
#include <filesystem>
#include <string>

#include "reportgrid.h"

namespace horavia {

enum class MarkStatus {
    Marked,     // `marked` records now carry Marked = 1
    NoneListed, // the grid lists no entry
    InUse,      // another machine holds the file; nothing marked
    Stale,      // a record is no longer the listed entry; nothing marked
    Failed,     // read or write failure; see `error`
};

struct MarkResult {
    MarkStatus status = MarkStatus::NoneListed;
    int marked = 0;
    std::int64_t staleRecord = 0;
    std::string error;
};

// Sets Marked on the record of every grid row that carries a record number (column 9),
// from row 0 to the last; rows without one are passed over.
MarkResult markEntries(const std::filesystem::path& entryFile, const ReportGrid& grid);

constexpr const char* kMarkQuestion = "This routine will mark the selected horavia entries so that they do not appear "
                                      "on any future reports. Confirm that you would like to proceed.";
constexpr const char* kMarkQuestionTitle = "Important";
constexpr const char* kMarkDone = "Completed";
constexpr const char* kMarkNone = "No items were marked.";
constexpr const char* kMarkDoneTitle = "Help";
constexpr const char* kMarkStale =
    "The entry file has changed since this report was made (entries were deleted or "
    "added elsewhere). Nothing was marked. Run the report again and mark from the new one.";
constexpr const char* kMarkFailed = "The entries could not be marked: ";

} // namespace horavia
