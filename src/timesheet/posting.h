#pragma once
// Posting a batch to an entry file: the target file, then the lines from last to first in
// one open, append and close, so that a batch is posted whole or not at all and costs about
// what one line costs. Another machine posting meanwhile waits for the file or goes first.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "entrybatch.h"
#include "records/programstate.h"
#include "records/records.h"

namespace horavia {

class ModalService;

// The entry file chosen at start-up (by bare name, in the data folder), or one picked in
// the save dialog; nothing when the user cancels the dialog.
std::optional<std::filesystem::path> TargetEntryFile(const ProgramState& state, ModalService& modal);

enum class PostOutcome {
    NothingToSave, // empty batch: told so, nothing touched
    Cancelled,     // the dialog was cancelled: batch unchanged
    Posted,        // every line written; the batch and its panel are empty
    Stopped,       // told why; no line written (unless the user was told that is unknown), all still in the batch
    Refused,       // a comment the file cannot hold as typed: told so, nothing written
};

// Builds the record of slot n from the batch as it stands.
using RecordForSlot = std::function<EntryRecord(int n)>;

// What a posting wrote, for the form to show: how many lines went to which file.
struct PostReport {
    int lines = 0;
    std::filesystem::path file;
};

// A data file as messages name it: the whole path, the data folder being the current one.
std::string fileShown(const std::filesystem::path& file);

// The "in use" text of posting with the file's name added on a line of its own, so the
// words every user knows stay as they are.
std::string postingInUseText(const std::filesystem::path& file);

PostOutcome PostBatch(EntryBatch& batch, const ProgramState& state, ModalService& modal,
                      const RecordForSlot& recordFor, PostReport* report = nullptr);

} // namespace horavia
