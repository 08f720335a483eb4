#include "reportdelete.h"

#include <cmath>

#include "records/modal.h"
#include "records/numbers.h"
#include "records/text.h"
#include "timesheet/posting.h"

namespace horavia {

namespace {

// ddmmyyyy as dd/mm/yyyy, which a person reads as a date; anything else as shown.
std::string readableDate(const std::string& text)
{
    const bool digits = text.size() == 8 && text.find_first_not_of("0123456789") == std::string::npos;
    return digits ? text.substr(0, 2) + "/" + text.substr(2, 2) + "/" + text.substr(4) : text;
}

} // namespace

std::string deleteQuestion(const ReportGrid& grid, int row)
{
    // The date and comment tell apart lines of the same employee, client and hours.
    const std::string comment = trimSpaces(grid.cellText(row, kCommentColumn));
    return "Are you sure you want to delete " + NumberText(LeadingNumber(grid.cellText(row, kHoursColumn))) +
           " hours of employee " + trimSpaces(grid.cellText(row, kEmployeeColumn)) + " from client " +
           trimSpaces(grid.cellText(row, kClientColumn)) + " on " +
           readableDate(trimSpaces(grid.cellText(row, kDateColumn))) +
           (comment.empty() ? std::string() : ", comment \"" + comment + "\"") + "?";
}

DeleteResult deleteEntryRecord(const std::filesystem::path& entryFile, std::int64_t recordNumber,
                               const std::function<bool(const EntryRecord&)>& stillShown, const DeletionStamp* keep)
{
    // Held from the check until the file is rewritten: no other machine reads, appends or
    // deletes in between.
    RecordFile file(EntryRecord::kLength);
    switch (file.open(entryFile)) {
    case FileStatus::Ok:
        break;
    case FileStatus::InUse:
        return {DeleteStatus::InUse, {}};
    case FileStatus::Failed:
        return {DeleteStatus::Failed, file.lastError()};
    }
    auto failed = [&file](std::string error) {
        file.close();
        return DeleteResult{DeleteStatus::Failed, std::move(error)};
    };
    const std::int64_t count = file.count();
    if (count < 0)
        return failed(file.lastError());
    // The row's number must still hold the line the row shows: lines deleted or added by
    // others since the report moved it otherwise.
    std::string bytes;
    if (recordNumber < 1 || recordNumber > count) {
        file.close();
        return {DeleteStatus::Stale, {}};
    }
    if (!file.read(recordNumber, bytes))
        return failed(file.lastError());
    if (!stillShown(decodeEntry(bytes))) {
        file.close();
        return {DeleteStatus::Stale, {}};
    }

    // Rewritten in place under the lock: the file is never renamed or removed, so no other
    // machine can find its name missing or append to a file that is then thrown away.
    std::string afterwards;
    if (keep) {
        const KeptRemoval kept = removeKeepingLine(file, recordNumber, *keep);
        if (kept.status == FileStatus::InUse) {
            file.close();
            return {DeleteStatus::InUse, {}, deletedLinesFileFor(entryFile)};
        }
        if (!kept.removed)
            return failed(kept.error);
        afterwards = kept.error;
    } else if (!file.removeRecord(recordNumber)) {
        return failed(file.lastError());
    }
    // The record is gone once the rewrite returns; a failing close does not undo that, but the
    // user is told of it.
    const DeleteStatus done = count == 1 ? DeleteStatus::FileRemoved : DeleteStatus::Deleted;
    if (!file.close())
        return {done, file.lastError()};
    return {done, afterwards};
}

bool DeleteReportEntry(const ReportGrid& grid, int currentRow, bool deleteKey, const std::filesystem::path& entryFile,
                       ModalService& modal, const DeletionStamp* keep)
{
    // The heading row, the totals row (the last) and anything beyond carry no entry.
    if (currentRow < 1 || currentRow >= grid.rowCount() - 1)
        return false;
    const std::int64_t number = grid.recordNumberAt(currentRow);
    if (!deleteKey || number == 0)
        return false;
    const MsgAnswer answer =
        modal.message({deleteQuestion(grid, currentRow), "Confirm Delete", MsgIcon::Information, MsgButtons::YesNo, 0});
    if (answer != MsgAnswer::Yes) {
        modal.inform("No entry was deleted.", "Information");
        return false;
    }
    const ReportRow* row = grid.entryAt(currentRow);
    const auto stillShown = [&grid, row](const EntryRecord& e) { return row && grid.rowShows(*row, e); };
    const BusyGuard busy(modal);
    const DeleteResult result = deleteEntryRecord(entryFile, number, stillShown, keep);
    switch (result.status) {
    case DeleteStatus::Deleted:
    case DeleteStatus::FileRemoved:
        if (!result.error.empty()) {
            // The entry is gone; what failed afterwards must neither pass unseen nor be
            // told as a deletion that did not happen.
            modal.inform("Time entry deleted, but the timesheet file reported a failure afterwards: " + result.error,
                         "Message", MsgIcon::Exclamation);
            return true;
        }
        modal.inform("Time entry deleted.", "Information");
        return true;
    case DeleteStatus::Stale:
        modal.inform("This entry has been changed or moved by another user since the report was made. "
                     "No entry was deleted; the report will now be run again.",
                     "Message");
        return true;
    case DeleteStatus::InUse:
        modal.inform("File being used by another user. Try again in a few moments\r\rFile: " +
                         fileShown(result.held.empty() ? entryFile : result.held),
                     "Message");
        return false;
    case DeleteStatus::Failed:
        break;
    }
    if (completedAtNextOpen(result.error)) {
        // The deletion is decided and takes effect at the file's next open: not a failure.
        modal.inform("Time entry deleted; the timesheet file reported a failure, so the deletion will be completed "
                     "when the file is next opened: " + result.error,
                     "Message", MsgIcon::Exclamation);
        return true;
    }
    modal.inform("The entry could not be deleted: " + result.error + "\r\rFile: " + fileShown(entryFile), "Message",
                 MsgIcon::Exclamation);
    // Shows the file as it now stands.
    return true;
}

} // namespace horavia
