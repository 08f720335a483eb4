#include "reportdelete.h"

#include <cmath>

#include "records/modal.h"
#include "records/numbers.h"
#include "records/text.h"

namespace horavia {

std::filesystem::path deletionTempFile(const std::filesystem::path& entryFile)
{
    std::string name = entryFile.string();
    name.erase(name.size() >= 4 ? name.size() - 4 : 0);
    return name + ".tmp";
}

std::string deleteQuestion(const ReportGrid& grid, int row)
{
    return "Are you sure you want to delete " + NumberText(LeadingNumber(grid.cellText(row, kHoursColumn))) +
           " hours of employee " + trimSpaces(grid.cellText(row, kEmployeeColumn)) + " from client " +
           trimSpaces(grid.cellText(row, kClientColumn)) + "?";
}

DeleteResult deleteEntryRecord(const std::filesystem::path&, std::int64_t,
                               const std::function<bool(const EntryRecord&)>&)
{
    // The whole-file replacement of the record store is not there yet.
    return {DeleteStatus::Failed, "deleting is not available yet"};
}

bool DeleteReportEntry(const ReportGrid& grid, int currentRow, bool deleteKey, const std::filesystem::path& entryFile,
                       ModalService& modal)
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
    const DeleteResult result = deleteEntryRecord(entryFile, number, stillShown);
    switch (result.status) {
    case DeleteStatus::Deleted:
    case DeleteStatus::FileRemoved:
        modal.inform("Time entry deleted.", "Information");
        return true;
    case DeleteStatus::Stale:
        modal.inform("This entry has been changed or moved by another user since the report was made. "
                     "No entry was deleted; the report will now be run again.",
                     "Message");
        return true;
    case DeleteStatus::InUse:
        modal.inform("File being used by another user. Try again in a few moments", "Message");
        return false;
    case DeleteStatus::Failed:
        break;
    }
    modal.inform("The entry could not be deleted: " + result.error + ". No entry was deleted.", "Message",
                 MsgIcon::Exclamation);
    return false;
}

} // namespace horavia
