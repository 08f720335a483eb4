#include "reportdelete.h"

#include <algorithm>
#include <cmath>
#include <fstream>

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

namespace {

// How the record file ends the failure of a replacement that was already swapped in (the
// folder could not be flushed afterwards).
constexpr const char* kNewContentsInPlace = "(the new contents are in place)";

// Writes the entry file's records but one to `temp`, in large blocks; false with `error` set
// on any failure of the read or the write.
bool writeAllBut(const RecordFile& file, std::int64_t count, std::int64_t skip, const std::filesystem::path& temp,
                 std::string& error)
{
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "cannot create " + temp.string();
        return false;
    }
    constexpr std::int64_t kBlock = 4096;
    std::string block;
    auto copy = [&](std::int64_t first, std::int64_t last) {
        for (std::int64_t at = first; at <= last; at += kBlock) {
            const std::int64_t want = std::min(kBlock, last - at + 1);
            if (file.readRange(at, want, block) != want) {
                error = file.lastError().empty() ? "the entry file ended early" : file.lastError();
                return false;
            }
            if (!out.write(block.data(), static_cast<std::streamsize>(block.size()))) {
                error = "cannot write " + temp.string();
                return false;
            }
        }
        return true;
    };
    if (!copy(1, skip - 1) || !copy(skip + 1, count))
        return false;
    out.close();
    if (!out) {
        error = "cannot write " + temp.string();
        return false;
    }
    return true;
}

} // namespace

DeleteResult deleteEntryRecord(const std::filesystem::path& entryFile, std::int64_t recordNumber,
                               const std::function<bool(const EntryRecord&)>& stillShown)
{
    // Held from here until the new file is in place: no other machine reads, appends or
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

    const std::filesystem::path temp = deletionTempFile(entryFile);
    std::error_code ec;
    std::filesystem::remove(temp, ec); // a leftover of an earlier run
    if (ec)
        return failed("cannot remove " + temp.string() + ": " + ec.message());

    if (count == 1) {
        // The only line: the file goes, removed while still held so nothing slips in.
        std::filesystem::remove(entryFile, ec);
        if (!ec) {
            file.close();
            return {DeleteStatus::FileRemoved, {}};
        }
        // Where a held file cannot be removed (Windows), it is emptied instead: removing it
        // after letting go could take a line another machine has just posted with it.
        if (!file.replaceContents({}, temp))
            return failed(file.lastError());
        file.close();
        return {DeleteStatus::FileRemoved, {}};
    }

    std::string error;
    if (!writeAllBut(file, count, recordNumber, temp, error)) {
        std::filesystem::remove(temp, ec);
        return failed(error);
    }
    if (!file.replaceWith(temp)) {
        std::filesystem::remove(temp, ec);
        if (file.lastError().find(kNewContentsInPlace) != std::string::npos) {
            DeleteResult done{DeleteStatus::Deleted, file.lastError()};
            file.close();
            return done;
        }
        return failed(file.lastError());
    }
    // The new file is in place: a failure at closing does not undo the deletion.
    if (!file.close())
        return {DeleteStatus::Deleted, file.lastError()};
    return {DeleteStatus::Deleted, {}};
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
        modal.inform("File being used by another user. Try again in a few moments", "Message");
        return false;
    case DeleteStatus::Failed:
        break;
    }
    modal.inform("The entry could not be deleted: " + result.error, "Message", MsgIcon::Exclamation);
    // Shows the file as it now stands.
    return true;
}

} // namespace horavia
