#pragma once
// Posting a batch to an entry file: the target file, then the lines from last to first in
// one open, append and close, so that a batch is posted whole or not at all and costs about
// what one line costs. Another machine posting meanwhile waits for the file or goes first.

#include <filesystem>
#include <functional>
#include <optional>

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

PostOutcome PostBatch(EntryBatch& batch, const ProgramState& state, ModalService& modal,
                      const RecordForSlot& recordFor);

} // namespace horavia
