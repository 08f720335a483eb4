#pragma once
// Deleting one listed entry from the entry file with the Delete key: the question, the
// check that the row still shows the record at its number, and the rewrite of the file.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "deletedlines.h"
#include "records/recordfile.h"
#include "reportgrid.h"

namespace horavia {

class ModalService;

enum class DeleteStatus {
    Deleted,     // the file was rewritten without the record
    FileRemoved, // it was the only record: the entry file is left empty (an empty entry file)
    Stale,       // the record at that number is no longer the one shown; nothing changed
    InUse,       // another machine holds the file; nothing changed
    Failed,      // nothing changed
};

struct DeleteResult {
    DeleteResult(DeleteStatus s = DeleteStatus::Failed, std::string e = {}, std::filesystem::path h = {})
        : status(s), error(std::move(e)), held(std::move(h))
    {
    }
    DeleteStatus status;
    std::string error;          // with Deleted: a failure after the new file was in place
    std::filesystem::path held; // with InUse: the file held, when not the entry file itself
};

// Removes record `recordNumber` from the entry file when `stillShown` accepts the record
// found there. The file is held from the moment it is read until it has been rewritten, and
// rewritten through the record file's journal, so it is always either the old or the new file.
// With `keep`, the line is first kept in the deleted-lines file (deletedlines.h), so that it
// can be put back; without, it is gone for good.
DeleteResult deleteEntryRecord(const std::filesystem::path& entryFile, std::int64_t recordNumber,
                               const std::function<bool(const EntryRecord&)>& stillShown,
                               const DeletionStamp* keep = nullptr);

// The question asked before deleting the entry shown in `row`.
std::string deleteQuestion(const ReportGrid& grid, int row);

// DeleteReportEntry: a key pressed while the grid has the focus with `currentRow` current.
// Asks, deletes and tells the user; returns true when the report must be run again.
bool DeleteReportEntry(const ReportGrid& grid, int currentRow, bool deleteKey, const std::filesystem::path& entryFile,
                       ModalService& modal, const DeletionStamp* keep = nullptr);

} // namespace horavia
