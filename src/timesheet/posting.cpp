#include "posting.h"

#include "records/formhelpers.h"
#include "records/modal.h"
#include "records/recordfile.h"
#include "records/startup.h"
#include "records/text.h"

namespace horavia {

std::optional<std::filesystem::path> TargetEntryFile(const ProgramState& state, ModalService& modal)
{
    if (auto startUpFile = startUpEntryFile(state))
        return startUpFile;

    FileDialogRequest request = entryFileDialog(state, "Save timesheet entries");
    request.pathMustExist = true;
    request.overwritePrompt = false; // posting appends to an existing file
    for (;;) {
        const std::optional<std::string> chosen = modal.saveFile(request);
        if (!chosen)
            return std::nullopt;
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

    while (batch.count() >= 1) {
        const int n = batch.count();
        const EntryRecord record = recordFor(n);
        TypedRecordFile<EntryRecord> file;
        const FileStatus status = file.open(*target);
        if (status == FileStatus::InUse) {
            modal.inform(postingInUseText(*target), "Message");
            return PostOutcome::Stopped;
        }
        // A line that could not be written stays in the batch, and the user is told: a
        // silent stop would look much like a posting that went through. A failed append is
        // taken back, so posting the batch again cannot save the line twice.
        if (status != FileStatus::Ok || file.append(record) == 0) {
            if (file.stateUnknown())
                modal.message({"It is not known whether the last entry was saved to " + target->string() +
                                   ". Look at that file before posting this entry again.\r\r" + file.lastError(),
                               "Message", MsgIcon::Exclamation, MsgButtons::Ok, 0});
            else
                modal.message({"The entries could not be saved to " + target->string() + ".\r\r" + file.lastError(),
                               "Message", MsgIcon::Exclamation, MsgButtons::Ok, 0});
            return PostOutcome::Stopped;
        }
        // On disk once append returns; a close failing after that does not unpost it.
        file.close();
        batch.removeLast();
        if (report) {
            ++report->lines;
            report->file = *target;
        }
    }
    batch.clear();
    return PostOutcome::Posted;
}

} // namespace horavia
