#include "posting.h"

#include "records/formhelpers.h"
#include "records/modal.h"
#include "records/recordfile.h"
#include "records/startup.h"
#include "records/text.h"

#include <string>
#include <string_view>

namespace horavia {

std::optional<std::filesystem::path> TargetEntryFile(const ProgramState& state, ModalService& modal)
{
    if (auto startUpFile = startUpEntryFile(state))
        return startUpFile;

    FileDialogRequest request = entryFileDialog(state, "Save timesheet entries");
    request.pathMustExist = true;
    request.overwritePrompt = false; // posting appends to an existing file
    for (;;) {
        std::optional<std::string> chosen = modal.saveFile(request);
        if (!chosen)
            return std::nullopt;
        chosen = completedEntryFileName(*chosen);
        if (hasEntryFileExtension(*chosen))
            return std::filesystem::path(*chosen);
        modal.message({"Invalid file type.\r\rUse .hvt extension\r\re.g. Instead of saving as CHARGES use CHARGES.HVT",
                       "Missing or incorrect file extension", MsgIcon::Exclamation, MsgButtons::Ok, 0});
        request.initialName = *chosen;
    }
}

std::string fileShown(const std::filesystem::path& file)
{
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(file, ec);
    return displayPath(ec ? file : full);
}

std::string postingInUseText(const std::filesystem::path& file)
{
    return "File being used by another user. Try again in a few moments\r\rFile: " + fileShown(file);
}

namespace {

struct BatchAppend {
    FileStatus status = FileStatus::Ok;
    bool stateUnknown = false; // Failed: the lines may or may not be in the file
    std::string error;
};

// The whole batch in one append: one note, the lines written together and flushed once, so
// they are all posted or none is. The file is closed again before anything is said to the
// user, so no other machine waits on a message box.
BatchAppend appendBatch(const std::filesystem::path& target, std::string_view lines)
{
    RecordFile file(EntryRecord::kLength);
    BatchAppend result;
    result.status = file.open(target);
    if (result.status == FileStatus::Ok && file.append(lines) == 0) {
        result.status = FileStatus::Failed;
        result.stateUnknown = file.stateUnknown();
    }
    if (result.status != FileStatus::Ok)
        result.error = file.lastError();
    // On disk once append returns; a close failing after that does not unpost them.
    file.close();
    return result;
}

} // namespace

PostOutcome PostBatch(EntryBatch& batch, const ProgramState& state, ModalService& modal,
                      const RecordForSlot& recordFor, PostReport* report)
{
    if (batch.count() == 0) {
        modal.inform("Nothing to save !", "Message");
        return PostOutcome::NothingToSave;
    }
    // Comments stay editable in the panel after the line checks, so they are checked again
    // here, before anything is written.
    if (const int n = batch.firstUnstorableComment()) {
        modal.inform(unstorableTextMessage(batch.row(n).comment), "Message");
        return PostOutcome::Refused;
    }
    const std::optional<std::filesystem::path> target = TargetEntryFile(state, modal);
    if (!target)
        return PostOutcome::Cancelled;

    // From the last line to the first: the last line takes the lowest record number.
    std::string lines;
    lines.reserve(static_cast<std::size_t>(batch.count()) * EntryRecord::kLength);
    for (int n = batch.count(); n >= 1; --n)
        lines += encode(recordFor(n));
    const BatchAppend posted = appendBatch(*target, lines);
    switch (posted.status) {
    case FileStatus::Ok:
        if (report) {
            report->lines += batch.count();
            report->file = *target;
        }
        batch.clear();
        return PostOutcome::Posted;
    case FileStatus::InUse:
        modal.inform(postingInUseText(*target), "Message");
        return PostOutcome::Stopped;
    case FileStatus::Failed:
        break;
    }
    // The lines stay in the batch, and the user is told: a silent stop would look much like
    // a posting that went through. A failed append is taken back, so posting the batch
    // again cannot save a line twice.
    if (posted.stateUnknown)
        modal.message({"It is not known whether the entries were saved to " + fileShown(*target) +
                           ". Look at that file before posting them again.\r\r" + posted.error,
                       "Message", MsgIcon::Exclamation, MsgButtons::Ok, 0});
    else
        modal.message({"The entries could not be saved to " + fileShown(*target) + ".\r\r" + posted.error, "Message",
                       MsgIcon::Exclamation, MsgButtons::Ok, 0});
    return PostOutcome::Stopped;
}

} // namespace horavia
