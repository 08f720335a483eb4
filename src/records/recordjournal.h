#pragma once
// The redo journal behind every rewrite of a shared record file, and the note an append
// writes down first. A rewrite never renames, removes or re-creates the file itself: other
// machines may be opening it at any moment, and a new file would also lose its owner, group
// and access rights. Instead the whole change is first written down beside the file, then
// applied in place through the handle that holds the lock.
//
// The two side files, "<name>.hvj" (journal) and "<name>.hva" (append note), are made once
// and then kept: they are never removed, renamed or made anew, so whether one exists says
// nothing. Network clients cache "no such file" answers for seconds, so a machine deciding
// by a name's absence could miss a crashed rewrite; an open of an existing file, by
// contrast, is checked with the server (NFS close-to-open, SMB leases). So after taking the
// data file's lock every open opens both by name (an exclusive create where the name seems
// missing, so absence is confirmed by the server, never by a cache) and judges them by what
// they hold. The journal starts with a header (kJournalHeaderSize bytes, alone in the first
// kJournalBodyAt bytes) naming the data file (its identity, see FileIdentity), a generation,
// the state "committed" or "retired", the body's length and checksum, and its own checksum;
// the body (the change) follows at kJournalBodyAt. Committing and retiring a journal is a
// flushed write of that header, never a create, rename or delete.
//
//   journal ("time01.hvt.hvj") holds     meaning                             next open
//   ----------------------------------- ----------------------------------- --------------------------------
//   nothing, zeros, or a header whose    never used, or the power failed     nothing; generation 0
//     checksum fails                       while a header was written: a
//                                          commit (file untouched yet) or a
//                                          retirement (file already new)
//   header "retired"                     the last rewrite finished           nothing; its generation counts
//   header "committed", body intact,     a rewrite stopped after its commit: redoes the body (same bytes at
//     identity that of the file or         the file is part old, part new      the same places, then the size),
//     not comparable                                                           flushes the file, retires the
//                                                                              header (flushed)
//   header "committed", identity of      the journal of a file that has      refuses to open, naming both
//     another file (same kind of system)   since been replaced (a copy put      (redoing could garble it,
//                                          back by a sync tool)                 dropping could lose the change)
//   header "committed", body damaged     the disk did not keep its promise   refuses to open, naming both
//   an earlier version's whole journal   it stopped after its journal took   redoes it, then writes a retired
//     ("HVJ1" at the start)                its name                            header over it
//   an earlier version's torn journal    the disk broke that version's       refuses to open, naming both
//                                          promise
//   "<name>.hvj.new" (earlier version's  its scratch or spare, never a       removed (a failure to remove it
//     scratch, any content)                journal                             is ignored)
//
//   note ("time01.hvt.hva") holds        meaning                             next open
//   ----------------------------------- ----------------------------------- --------------------------------
//   nothing, torn, another generation,   no append of this file since its    nothing (the next append writes
//     identity of another file, or the     last rewrite was in flight; or the  over it)
//     bytes before its line differ         file was replaced or copied back
//   a note of this file and generation,  an append may have been cut short   keeps the line if whole, else
//     the file's size between the two                                          cuts the file back to the size
//     sizes the append knew                                                    before it (flushed)
//   an earlier version's note ("HVA1")   as that version wrote it, before    as that version did, unless the
//                                          any rewrite by this one             journal holds a header
//
// The steps of a rewrite: the body is written while the header still says "retired" (or
// nothing) and flushed; then the header "committed" with a new random generation, flushed
// (a journal made by this open has its folder flushed first, so its name is on disk too);
// then the file is changed and flushed; then the header "retired", flushed, before any
// other change to the file. A torn header therefore only ever comes from a moment when
// there is nothing to redo. Redoing is idempotent, so a crash during recovery is recovered
// the same way. Only a process holding the data file's lock reads or writes its side files.
//
// Appends are not journaled; each is settled instead (written, flushed, and cut back if that
// fails). A power cut can still let a file's new size reach the disk before all of the line
// does, so before an append grows the file it writes down beside it where the line starts,
// a checksum of it and of the bytes just before it, the file's identity and the journal's
// generation, flushed. The note is written over in place by the next append. A rewrite makes
// every older note void by its new generation, without touching it; a note whose file was
// copied back or replaced is void by the bytes before its line or by the file's identity.
//
// Space: a journal keeps its disk space after it is retired when its body was large (from
// spareJournalFrom() bytes): the next large rewrite writes over it instead of freeing and
// allocating it again, which costs about as long as writing it on disks that discard freed
// blocks. A smaller journal is cut back to its header once retired, and a journal whose
// writing failed (a full disk) is cut back at once, so that space is freed when it is short.
//
// The side files' names are the data file's final name (links resolved, and on Windows the
// long, true-case name of the locked handle) plus a suffix, so every spelling of a file
// finds the same side files, and two different files never share one.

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
// An earlier version's scratch journal or spare: never a journal, removed by the next open.
std::filesystem::path journalScratchFor(const std::filesystem::path& file);
std::filesystem::path appendIntentNameFor(const std::filesystem::path& file);

// Which file a side file belongs to, as the system that wrote it sees the data file: the
// inode number on POSIX systems (on NFS and on CIFS with server inode numbers, the
// server's), the file index on Windows (the server's over SMB). The two kinds of system may
// see different numbers for one file on a NAS, and some mounts number files per client, so
// identities are compared only between writers of the same kind, and id 0 means unknown.
struct FileIdentity {
    std::uint32_t system = 0; // 1 POSIX, 2 Windows
    std::uint64_t id = 0;
    // True only when both are known, of the same kind of system, and differ.
    bool surelyOtherThan(const FileIdentity& other) const
    {
        return system != 0 && system == other.system && id != 0 && other.id != 0 && id != other.id;
    }
};

// What an append is about to add: `length` bytes from `before` (the size until then), with
// their checksum, the checksum of the up to kIntentContext bytes before them, the data file's
// identity and the journal's generation when it was written down.
struct AppendIntent {
    std::int64_t before = 0;
    std::int64_t length = 0;
    std::uint64_t checksum = 0;
    std::uint64_t context = 0;
    FileIdentity identity;
    std::uint64_t generation = 0;
    bool earlierVersion = false; // an "HVA1" note: only before, length and checksum
};
inline constexpr std::int64_t kIntentContext = 256;
std::string encodeAppendIntent(const AppendIntent& intent);
// False when the bytes are not one whole, intact note (one whose writing was cut short).
bool decodeAppendIntent(std::string_view bytes, AppendIntent& intent);
std::uint64_t checksumOf(std::string_view bytes);

// The journal's header (see above).
struct JournalHeader {
    bool committed = false;
    FileIdentity identity;
    std::uint64_t generation = 0;
    std::int64_t bodyLength = 0;
    std::uint64_t bodyChecksum = 0; // the body's own checksum (JournalWriter::checksum())
};
inline constexpr std::size_t kJournalHeaderSize = 64;
// Where the body starts: the header has a disk block to itself, so that writing the body
// never touches the block that holds it.
inline constexpr std::int64_t kJournalBodyAt = 4096;
std::string encodeJournalHeader(const JournalHeader& header);
enum class JournalStart {
    Nothing,        // empty, zeros, or a header that does not check out
    Header,         // a whole header
    EarlierVersion, // an earlier version's journal starts here
};
JournalStart decodeJournalHeader(std::string_view first, JournalHeader& header);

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
    // Once finished: the checksum the end mark carries, and how many bytes went out.
    std::uint64_t checksum() const { return m_sum.value(); }
    std::int64_t written() const { return m_written; }

private:
    bool put(std::string_view bytes);
    bool flush();

    Out m_out;
    std::string m_buffer;
    JournalChecksum m_sum;
    std::uint64_t m_patchesLeft = 0;
    std::uint64_t m_bytesLeft = 0;
    std::int64_t m_written = 0;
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
    // Once finished: the checksum the journal carried.
    std::uint64_t checksum() const { return m_sum.value(); }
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
#ifdef _WIN32
using Native = void*;
#else
using Native = int;
#endif

// One side file, open for the span of the data file's open.
class File {
public:
    File() = default;
    ~File() { close(); }
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens `name` without following a link, creating it when missing: a plain open that
    // finds no such file is confirmed by an exclusive create, so a cached "no such file"
    // never counts. The file then takes the group and mode of the data file `like` (a
    // failure to do so as someone else's file is no error). A link, or anything but a
    // regular file, is refused; a link is replaced by a file of our own. When this account
    // may not write it, it is opened for reading and writable() is false (see replace()).
    // `inUse`: another program holds it (Windows), try again later.
    std::string open(const std::filesystem::path& name, Native like, bool& inUse);
    bool isOpen() const;
    bool writable() const { return m_writable; }
    // Made by this open: its name reaches the disk with the next flush of its folder.
    bool created() const { return m_created; }
    void nameFlushed() { m_created = false; }
    const std::filesystem::path& name() const { return m_name; }

    // Up to `size` bytes from `offset`; `got` tells how many there were.
    std::string readAt(std::int64_t offset, char* into, std::size_t size, std::size_t& got) const;
    std::string size(std::int64_t& bytes) const;
    // `stepFaults`: the fault seam's write/flush steps apply (the journal's do, the note's not).
    std::string writeAt(std::int64_t offset, std::string_view bytes, bool stepFaults);
    std::string truncate(std::int64_t size);
    std::string flush(bool stepFaults);
    // Lets the system start writing this range now (a hint, never a failure).
    void startWriteback(std::int64_t offset, std::int64_t length);
    // A file this account cannot write, whose content is no longer needed, made anew (removed
    // and created again, its folder flushed) under the data file's lock.
    std::string replace(Native like);
    void close();

private:
    std::filesystem::path m_name;
    bool m_writable = false;
    bool m_created = false;
#ifdef _WIN32
    void* m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};

// A missing file is no failure.
std::string remove(const std::filesystem::path& name);
} // namespace sidefile

// The only calls that make data durable: each asks the fault seam (recordfault.h) and then
// makes the system call, so the seam and the disk cannot drift apart. Empty on success.
namespace durable {
// The file's bytes and size to disk. `stepFaults`: RecordIoStep::Flush is asked too.
std::string flushFile(sidefile::Native handle, const std::filesystem::path& name, bool stepFaults);
// The names in `file`'s folder to disk.
std::string flushFolderOf(const std::filesystem::path& file);
} // namespace durable

} // namespace horavia
