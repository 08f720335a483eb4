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
//   "time01.hvt.hvj.new" (scratch journal)     crash while writing it down, removes the scratch, unless
//                                              or the spare a large rewrite it is a spare (at least
//                                              left: the file is old or new spareJournalFrom() bytes)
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
// A large journal (a deletion near the start of a big entry file journals most of it) is not
// removed once the file is changed: it goes back to the scratch name, flushed there like a
// removal, and the next large rewrite writes its journal over it in place. Freeing that much
// disk space costs about as much as writing it, and a file system that discards freed blocks
// (SSDs, virtual disks) makes whoever frees them wait; space written over is neither freed
// nor allocated again. The spare is only ever a scratch: it is never redone, and an open by
// an earlier version of the program removes it like any scratch. A spare that is not surely
// under the scratch name on disk (its folder flush failed) is removed instead, so that no
// rewrite writes into a file the disk may still hold as the journal.
//
// The journal's name is the file's whole name plus a suffix, so two different files never
// share one (case-differing names in a case-sensitive folder stay apart; a short name
// stays in its folder).
//
// Appends are not journaled; each is settled instead (written, flushed, and cut back if that
// fails). A power cut can still let a file's new size reach the disk before all of the line
// does, so before an append grows the file it writes down beside it where the line starts
// and a checksum of it ("time01.hvt.hva"), flushed. Every open keeps a line that is whole and
// cuts a torn one back off. The note is written over in place by the next append (a file
// created and removed per line would cost the disk two more commits a line) and removed by
// the next rewrite, which flushes the folder before it changes the file, so a note never
// outlives the line it describes. A complete journal is newer than any note (a rewrite
// starts only after the last append settled), so an open that redoes a journal drops the
// note unread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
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

// What an append is about to add: `length` bytes from `before` (the size until then), with
// their checksum.
struct AppendIntent {
    std::int64_t before = 0;
    std::int64_t length = 0;
    std::uint64_t checksum = 0;
};
std::filesystem::path appendIntentNameFor(const std::filesystem::path& file);
std::string encodeAppendIntent(const AppendIntent& intent);
// False when the bytes are not one whole, intact note (one whose writing was cut short).
bool decodeAppendIntent(std::string_view bytes, AppendIntent& intent);
std::uint64_t checksumOf(std::string_view bytes);

// How much of a journal, or of a file being moved within itself, is in memory at once.
inline constexpr std::size_t kJournalChunk = std::size_t{1} << 20;

// From this size on a journal is kept as the spare of the next large rewrite (see above):
// below it, freeing the space costs the user no noticeable wait.
inline constexpr std::int64_t kSpareJournalFrom = std::int64_t{8} << 20;

// The checksum that guards a journal, taken as the bytes go by.
class JournalChecksum {
public:
    void add(std::string_view bytes);
    std::uint64_t value() const;

private:
    std::uint64_t m_hash = 1469598103934665603ull;
    unsigned char m_pending[8] = {};
    std::size_t m_pendingCount = 0;
};

// Writes a journal front to back with its checksum taken as it goes, so a large one (a
// deletion near the start of a big entry file journals most of the file) is never held
// whole. What is written reaches `out` in runs of about kJournalChunk bytes.
class JournalWriter {
public:
    using Out = std::function<bool(std::string_view)>;
    JournalWriter(std::int64_t finalSize, std::uint64_t patchCount, Out out);
    // The next patch: exactly `length` bytes follow through add().
    bool beginPatch(std::int64_t offset, std::uint64_t length);
    bool add(std::string_view bytes);
    // The checksum and end mark; false when the patches were not as announced or `out` failed.
    bool finish();

private:
    bool put(std::string_view bytes);
    bool flush();

    Out m_out;
    std::string m_buffer;
    JournalChecksum m_sum;
    std::uint64_t m_patchesLeft = 0;
    std::uint64_t m_bytesLeft = 0;
    bool m_failed = false;
};

// Reads a journal front to back in pieces of any size. Each patch is announced to `begin`
// and its bytes are handed to `put` as they arrive; either may be empty. Whether the
// journal is whole and intact is known only at finish(), so a journal is checked in one
// pass before it is applied in a second.
class JournalReader {
public:
    using Begin = std::function<bool(std::int64_t offset, std::uint64_t length)>;
    using Put = std::function<bool(std::int64_t offset, std::string_view bytes)>;
    explicit JournalReader(Put put = {}, Begin begin = {});
    // False once the bytes cannot be a journal or `put`/`begin` refused them.
    bool feed(std::string_view bytes);
    // True when exactly one whole, intact journal was fed.
    bool finish() const { return m_stage == Stage::Done; }
    std::int64_t finalSize() const { return m_finalSize; }
    // The last false came from `put` or `begin`, not from the journal.
    bool refusedByCaller() const { return m_refused; }

private:
    enum class Stage { Head, PatchHead, PatchBytes, Trailer, Done, Bad };
    bool takeFixed(std::string_view& bytes, std::size_t size);
    bool fixedDone();
    void next();

    Put m_put;
    Begin m_begin;
    Stage m_stage = Stage::Head;
    std::string m_fixed;
    JournalChecksum m_sum;
    std::int64_t m_finalSize = 0;
    std::uint64_t m_patchesLeft = 0;
    std::uint64_t m_bytesLeft = 0;
    std::int64_t m_at = 0;
    bool m_refused = false;
};

std::string encodeJournal(const std::vector<RecordPatch>& patches, std::int64_t finalSize);
// False when the bytes are not one whole, intact journal.
bool decodeJournal(std::string_view bytes, std::vector<RecordPatch>& patches, std::int64_t& finalSize);

// Files beside the record file, used only by the holder of its lock. Implemented per
// system; each returns an empty string on success, else the reason.
namespace sidefile {
// A file created (or emptied), written front to back, flushed to disk and closed. It gets
// the access rights of `like`, so whoever may use that file may also finish its rewrite.
// One left unfinished is closed, not removed. With `reuse`, a file already under the name is
// written over in place instead of emptied first, and cut to what was written by finish():
// its disk space is used again rather than freed and allocated anew.
class Output {
public:
    Output() = default;
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    std::string create(const std::filesystem::path& name, const std::filesystem::path& like, bool reuse = false);
    std::string write(std::string_view bytes);
    std::string finish();

private:
    std::filesystem::path m_name;
    std::int64_t m_written = 0;
    bool m_reuse = false;
#ifdef _WIN32
    void* m_handle = nullptr;
#else
    std::string put(const char* bytes, std::size_t size);
    std::string drain(bool all);
    void stopDirect();
    int m_fd = -1;
    // Where the system allows, a new journal goes to disk past the page cache, in whole blocks
    // gathered here: it is read back only after a crash, and a large journal copied into
    // the cache would cost as much again to drop when it is removed. One written over a spare
    // goes through the cache (see create()).
    char* m_block = nullptr;
    std::size_t m_blockFill = 0;
    bool m_direct = false;
#endif
};
// Hands the file's bytes to `each` front to back, up to kJournalChunk at a time; a false
// from `each` stops the reading (no error). `exists` false (and no error) when there is no
// such file.
std::string readInChunks(const std::filesystem::path& name, bool& exists,
                         const std::function<bool(std::string_view)>& each);
// The same, gathered whole: only for small files.
std::string readWhole(const std::filesystem::path& name, std::string& out, bool& exists);
// A small file's whole contents written over it in place, in steps, so that several such
// files can be flushed at once (on threads of their own) and share one flush of their
// folder. write() opens the file, creating it when missing (with the access rights of
// `like`), writes the bytes over it and tells the change seam of the flush to come; flush()
// makes the bytes durable and asks nothing of the seam, so it may run on another thread;
// close() ends it (the destructor closes too). Until the folder of a file that had to be
// created is flushed, its name may not be on disk. finish() is the three for one file:
// flushed, closed and, when created, its folder flushed; once it returns, the bytes are on
// disk under the name.
class InPlaceWrite {
public:
    InPlaceWrite() = default;
    ~InPlaceWrite();
    InPlaceWrite(const InPlaceWrite&) = delete;
    InPlaceWrite& operator=(const InPlaceWrite&) = delete;
    std::string write(const std::filesystem::path& name, const std::filesystem::path& like, std::string_view bytes);
    bool created() const { return m_created; }
    std::string flush();
    std::string close();
    std::string finish();

private:
    std::filesystem::path m_name;
    bool m_created = false;
#ifdef _WIN32
    void* m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};
// Replaces `to` if it exists.
std::string rename(const std::filesystem::path& from, const std::filesystem::path& to);
// A missing file is no failure.
std::string remove(const std::filesystem::path& name);
// Makes renames and removals in the file's folder durable.
std::string flushFolderOf(const std::filesystem::path& file);
} // namespace sidefile

} // namespace horavia
