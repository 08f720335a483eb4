#pragma once
// Lines deleted from an entry file are kept, so a mistaken Delete can be undone: each goes,
// with when, on which machine and from which record number it was deleted, into a file of
// fixed-length records beside the entry file ("time01.hvt" keeps "time01-deleted.dat"; the
// ".dat" ending puts it in every backup and restore with the list files, and no entry-file
// chooser offers it). It is written only through RecordFile, like every shared file.
//
// A deletion and a put-back each change two files, and no crash between the changes may lose
// the line or leave it in both for good. Both take the entry file's lock first, then the
// deleted-lines file's, and make three changes, the kept line's phase telling how far they got:
//
//   deleting:    1 append the kept line, phase Deleting   2 remove it from the entry file
//                3 phase Kept
//   putting back: 1 phase PuttingBack, with its place    2 insert it into the entry file
//                3 remove the kept line
//
//   stopped after  entry file          kept line             settled by the next user as
//   -------------  ------------------  --------------------  -------------------------------
//   (nothing)      line in             none                  nothing to do
//   deleting 1     line in             Deleting              line still at its place: kept line goes
//   deleting 2     line out            Deleting              line not at its place: phase Kept
//   deleting 3     line out            Kept                  nothing to do
//   putting 1      line out            PuttingBack           line not at its place: phase Kept
//   putting 2      line in             PuttingBack           line at its place: kept line goes
//   putting 3      line in             none                  nothing to do
//
// "At its place" for Deleting: the record at the old number is the line, with the records
// kept beside it before and after it (the Marked flag aside, marking may have come since);
// for PuttingBack: the record at the put-back place is the line. Nothing shifts the entry
// file's records between the stop and the settling, since every deletion and put-back
// settles first (posting only appends, marking only flags). The one case the contents cannot
// tell is a line identical to the lines next to it: then it counts as in the file, and the
// undo of that duplicate is lost, never a line the user kept.
//
// Every deletion, listing and put-back settles all kept lines of the file first, so the
// list only ever shows lines that are out of the entry file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/clock.h"
#include "records/recordfile.h"

namespace horavia {

// The deleted-lines file kept beside `entryFile`.
std::filesystem::path deletedLinesFileFor(const std::filesystem::path& entryFile);

// This machine's name, as other machines sharing the folder know it.
std::string thisMachineName();

// When and where a deletion happens.
struct DeletionStamp {
    LocalTime when;
    std::string machine;
};
DeletionStamp stampNow(const Clock& clock);

enum class KeptPhase : std::uint16_t {
    Deleting = 1,
    Kept = 2,
    PuttingBack = 3,
};

// One record of the deleted-lines file.
struct KeptLine {
    KeptPhase phase = KeptPhase::Kept;
    LocalTime deletedAt;
    std::string machine;           // at most kMachineWidth bytes of UTF-8
    std::int64_t recordNumber = 0; // where it was in the entry file
    std::int64_t putBackAt = 0;    // PuttingBack: where it is being put
    std::string line;              // the entry's 230 stored bytes, as they were
    std::optional<std::string> before;   // the record before it then; none when it was the first
    std::optional<std::string> follower; // the record after it then; none when it was the last
};

inline constexpr std::size_t kKeptLineLength = 1024;
inline constexpr std::size_t kMachineWidth = 64;
// The record: "HVDL", version, phase, the stamp, the numbers, the machine, the three lines,
// and a checksum of all before it, so that a later version's record or a damaged one is told.
std::string encodeKeptLine(const KeptLine& kept);
// False when the bytes are not one intact kept line of this version.
bool decodeKeptLine(std::string_view bytes, KeptLine& out);

// Two entry records are the same line: every byte but the Marked flag.
bool sameLine(std::string_view a, std::string_view b);

// Deleting record n of `entry` (open and held by the caller, n checked): kept first, then
// removed. `status` InUse or Failed with `removed` false: nothing changed. `removed`: the
// line is out of the entry file (or will be when it is next opened, which `error` then says);
// `error` may also tell of a failure afterwards that the next user settles.
struct KeptRemoval {
    FileStatus status = FileStatus::Ok;
    bool removed = false;
    std::string error;
};
KeptRemoval removeKeepingLine(RecordFile& entry, std::int64_t n, const DeletionStamp& stamp);

// The kept lines of one entry file, newest first, once every half-done one is settled.
struct KeptEntries {
    FileStatus status = FileStatus::Ok;
    std::string error;
    std::filesystem::path file; // the file held or failing, when it could not be opened
    std::vector<KeptLine> lines;
    int unreadable = 0; // records not of this version or damaged: left alone, not listed
};
KeptEntries listKeptLines(const std::filesystem::path& entryFile);

enum class PutBackStatus {
    PutBack,     // the line is in the entry file at `at`
    PlaceUnsure, // the lines around its old place changed; nothing done (ask about the end)
    Gone,        // it is kept no longer (put back or settled elsewhere); nothing done
    InUse,       // a file is held elsewhere; nothing done
    Failed,      // see `error`; nothing done unless it says the change will be completed
};
struct PutBackResult {
    PutBackStatus status = PutBackStatus::Failed;
    std::int64_t at = 0;
    std::string error; // with PutBack: a failure afterwards, settled by the next user
    std::filesystem::path file; // with InUse: the file held (the entry file or its deleted lines)
};

// Where `kept` goes back into `entry` (open and held): its
// old number when the records before and after it then are still there around that number;
// else the one place between those two records, when there is exactly one (the lines before
// it were deleted or put back meanwhile; a line that was last goes after the record that was
// before it, when that is now the last); nullopt when no place is sure.
// `error` is set when the entry file cannot be read.
std::optional<std::int64_t> putBackPlace(const KeptLine& kept, const RecordFile& entry, std::string& error);

// Puts `kept` (as listed) back into the entry file at its place, or at the end when no place
// is sure and `endIfUnsure`.
PutBackResult putBackKeptLine(const std::filesystem::path& entryFile, const KeptLine& kept, bool endIfUnsure);

} // namespace horavia
