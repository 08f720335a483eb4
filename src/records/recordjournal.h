#pragma once
// The redo journal behind every rewrite of a shared record file. A rewrite never renames,
// removes or re-creates the file itself: other machines may be opening it at any moment,
// and a new file would also lose its owner, group and access rights. Instead the whole
// change is first written down beside the file, then applied in place through the handle
// that holds the lock.
//
// The states a file can be in, and what the next exclusive open does about each:
//
//   state (files beside "time01.hvt")          meaning                      next open
//   ------------------------------------------ ---------------------------- ----------------------------
//   neither side file                          old or new, complete         nothing
//   "time01.hvt.hvj.new" (scratch journal)     crash while writing it down; removes the scratch
//                                              the file is untouched
//   "time01.hvt.hvj" (complete journal)        crash after the journal took redoes it (the same bytes at
//                                              its name: the file may be    the same places, then the
//                                              part old, part new           size), flushes, removes it
//
// The journal takes its final name only once it is written and flushed, and a rename is
// atomic, so a journal under that name is always complete; its checksum still guards
// against a file system that keeps the rename but not the bytes. Redoing is idempotent, so
// a crash during recovery is recovered the same way. Only a process holding the file's
// lock ever writes, applies or removes its journal.
//
// The journal's name is the file's whole name plus a suffix, so two different files never
// share one (case-differing names in a case-sensitive folder stay apart; a short name
// stays in its folder).

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace horavia {

// Bytes to put at one place of the file.
struct RecordPatch {
    std::int64_t offset = 0;
    std::string bytes;
};

std::filesystem::path journalNameFor(const std::filesystem::path& file);
std::filesystem::path journalScratchFor(const std::filesystem::path& file);

std::string encodeJournal(const std::vector<RecordPatch>& patches, std::int64_t finalSize);
// False when the bytes are not one whole, intact journal.
bool decodeJournal(std::string_view bytes, std::vector<RecordPatch>& patches, std::int64_t& finalSize);

// Files beside the record file, used only by the holder of its lock. Implemented per
// system; each returns an empty string on success, else the reason.
namespace sidefile {
// Creates or empties `name`, writes `bytes`, flushes them to disk and closes it. It gets the
// access rights of `like`, so whoever may use that file may also finish its rewrite.
std::string writeFlushed(const std::filesystem::path& name, std::string_view bytes, const std::filesystem::path& like);
// `exists` false (and no error) when there is no such file.
std::string readWhole(const std::filesystem::path& name, std::string& out, bool& exists);
// Replaces `to` if it exists.
std::string rename(const std::filesystem::path& from, const std::filesystem::path& to);
// A missing file is no failure.
std::string remove(const std::filesystem::path& name);
// Makes renames and removals in the file's folder durable.
std::string flushFolderOf(const std::filesystem::path& file);
} // namespace sidefile

} // namespace horavia
