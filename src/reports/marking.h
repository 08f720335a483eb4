#pragma once
// Marking the entries a report lists so that later reports leave them out. The entry
// file is held for the whole marking; every listed record is first checked to still be
// the entry the report showed, and only then are any of them marked.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "records/records.h"

namespace horavia::reports {

// One grid row that carries a record number, with the cells it showed.
struct ListedRow {
    std::int64_t recordNumber = 0;
    std::vector<std::string> cells; // columns 0 to 8 as shown
};

// The rows of a grid whose column 9 holds a record number above 0 (leading digits).
std::vector<ListedRow> listedRows(const std::vector<std::vector<std::string>>& grid);

// The cells a report row shows for an entry (columns 0 to 8).
std::vector<std::string> entryCells(const EntryRecord& entry);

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

MarkResult markEntries(const std::filesystem::path& entryFile, const std::vector<ListedRow>& rows);

constexpr const char* kMarkQuestion = "This routine will mark the selected horavia entries so that they do not appear "
                                      "on any future reports. Confirm that you would like to proceed.";
constexpr const char* kMarkQuestionTitle = "Important";
constexpr const char* kMarkDone = "Completed";
constexpr const char* kMarkNone = "No items were marked.";
constexpr const char* kMarkDoneTitle = "Help";
constexpr const char* kMarkStale = "The entry file has changed since this report was made (entries were deleted or "
                                   "added elsewhere). Nothing was marked. Run the report again and mark from the new one.";
constexpr const char* kMarkFailed = "The entries could not be marked: ";

} // namespace horavia::reports
