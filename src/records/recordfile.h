#pragma once
// RecordFile: a file of fixed-length records, opened exclusively for the span of one
// action. A second open of the same file, from this process or another machine, finds it
// held; it tries again for a short while (see kOpenWait) and only then fails with
// FileStatus::InUse.
//
// Every I/O failure is reported: count() and readRange() return -1, read(), write(),
// append(), close() and the replacements return false/0, and lastError() says why.
// Nothing is ever written at a guessed position.
//
// Every change is flushed to disk before the call that made it returns. An append that
// fails is taken back (the file cut to its old size and flushed), so a retry cannot post a
// line twice; only when that too fails does stateUnknown() say the line may or may not be
// there.
//
// Rewriting (deleting a line, marking, restoring, renaming a list item) goes through
// rewrite() on the open, locked file: the caller names the bytes to put at which places and
// the final size, and the record file writes that down in a journal beside the file before
// it changes the file in place (see recordjournal.h). The file is never renamed, removed or
// created anew, so its name, owner, group and access rights stay, and a crash at any moment
// leaves it old or new once anyone opens it next:
//
//     RecordFile f(EntryRecord::kLength);
//     if (f.open("time01.hvt") != FileStatus::Ok) ...    // locked, any journal redone
//     ... read the records, check the one to remove ...
//     if (!f.removeRecord(n)) ... f.lastError()
//     f.close();

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "recordjournal.h"
#include "records.h"

namespace horavia {

enum class FileStatus {
    Ok,
    InUse,  // another process or handle holds the file
    Failed, // any other failure (missing folder, no permission, I/O error)
};

// How long an open that finds its file held keeps trying before it reports InUse. Another
// machine holds a file for one action, mostly a few milliseconds (the list rebuild holds all
// four lists for a moment), so a short wait spares the user an "in use" message that would be
// stale before it could be read, as a database's busy timeout does. It stays well within
// five seconds: the program waits on its window thread under the hourglass, and Windows
// marks a window that has not answered for five seconds as not responding.
inline constexpr std::chrono::milliseconds kOpenWait{3000};

// Calls `attempt` until it gives anything but InUse, pausing between the tries (10 ms, then
// twice as long each time, at most 250 ms) for no longer than the open wait in all; returns
// its last answer. open() waits through this, and so can an action that opens several files
// together.
FileStatus retryWhileInUse(const std::function<FileStatus()>& attempt);

// The open wait from now on, kOpenWait unless changed (a test shortens or lengthens it; zero
// tries once); returns the one before.
std::chrono::milliseconds setOpenWait(std::chrono::milliseconds wait);
// Told true when an open starts waiting for its file and false when the wait ends either
// way, so that the program can show the hourglass meanwhile; none by default.
void setOpenWaitObserver(std::function<void(bool waiting)> observer);

class RecordFile {
public:
    explicit RecordFile(std::size_t recordLength);
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    RecordFile(RecordFile&& other) noexcept;
    RecordFile& operator=(RecordFile&& other) noexcept;

    // Opens for reading and writing, creating a missing file empty. Relative names are
    // taken from the current directory. A file held elsewhere is waited for (kOpenWait).
    FileStatus open(const std::filesystem::path& name);
    bool isOpen() const;
    // False when the system reports a failure at close (network shares report delayed
    // write errors there); the file is closed either way.
    bool close();

    // Whole records in the file; trailing bytes of a torn length are not counted.
    // -1 when the size cannot be had.
    std::int64_t count() const;
    // The file's length in bytes, torn tail included; -1 when it cannot be had.
    std::int64_t byteSize() const;
    // Record n (1-based); false when n is outside 1..count() or the read fails.
    bool read(std::int64_t n, std::string& out) const;
    // Up to howMany whole records from `first` on, in one system call. Returns how many
    // records `out` now holds (out.size() == result * recordLength()); -1 when the size
    // query or a read fails, or the file ends before the size said it would.
    std::int64_t readRange(std::int64_t first, std::int64_t howMany, std::string& out) const;
    // Replaces record n (through the journal), or appends when n == count() + 1.
    bool write(std::int64_t n, std::string_view bytes);
    // Writes one or more whole records at count() + 1, flushed, and returns the first one's
    // number; 0 on failure (the records are then certainly absent unless stateUnknown()).
    std::int64_t append(std::string_view bytes);

    // Puts each patch's bytes at its offset and sets the file's size to finalSize, through
    // the journal, while the lock is held. False on any failure: the file is then still the
    // old one, unless lastError() says the change will be completed by the next open.
    bool rewrite(const std::vector<RecordPatch>& patches, std::int64_t finalSize);
    // The whole file becomes `bytes`.
    bool replaceContents(std::string_view bytes);
    // Record n goes; the later records move up by one.
    bool removeRecord(std::int64_t n);
    // `bytes` (one whole record) becomes record n, 1..count() + 1; the records from n on move
    // down by one. Journaled like removeRecord.
    bool insertRecord(std::int64_t n, std::string_view bytes);
    // True after an append whose failure could not be taken back.
    bool stateUnknown() const { return m_stateUnknown; }

    // One file of extendEach: the caller's RecordFile (closed) and the name to open it by;
    // extendEach fills in the rest.
    struct Extension {
        RecordFile* file = nullptr;
        std::filesystem::path name;
        FileStatus status = FileStatus::Ok; // Ok: opened, read, extended as decided and closed
        std::int64_t first = 0;             // the first appended record's number; 0 when none was
    };
    // What to append to file i of extendEach, which is then open and held: whole records,
    // or nothing; nullopt when the file could not be read as it had to be (it then fails,
    // unchanged).
    using ExtensionDecision = std::function<std::optional<std::string>(std::size_t i)>;
    // Several files extended together by one action (the F10 list rebuild's four lists),
    // each with its own outcome, as open(), append() and close() would extend it, but with
    // their flushes gathered: every file is opened and locked (a missing one created),
    // `decide` tells what each is to gain, every note is written down, then the folder (for
    // the files and notes that had to be created) and the notes are flushed at once; then
    // every file's records are written, and flushed at once; then each file is closed. A
    // new file is locked before its folder is flushed, and no file is let go before that
    // flush, so whoever gets one next finds it durable. `status` Failed with `first` set:
    // the records are in, but closing failed. Each file comes at most once. A file held
    // elsewhere is InUse at once, without the open's wait: the caller may try those again
    // through retryWhileInUse, once the others are let go.
    static void extendEach(std::vector<Extension>& files, const ExtensionDecision& decide);

    // The name the file was opened by.
    const std::filesystem::path& name() const { return m_name; }

    std::size_t recordLength() const { return m_length; }
    const std::string& lastError() const { return m_error; }

private:
    bool fail(std::string what) const;
    // One try of open(), InUse at once when the file is held.
    FileStatus openOnce(const std::filesystem::path& name);
    // The two halves of open(): the handle (the file created when missing, which `created`
    // tells), then, once a new file's folder is flushed, the lock and the recovery.
    FileStatus openHandle(const std::filesystem::path& name, bool& created);
    FileStatus lockAndRecover();
    // An append between its steps (see extendEach).
    struct AppendStep {
        std::int64_t total = 0;  // records before it
        std::int64_t before = 0; // bytes before it
    };
    // The checks, then the note written down (flushed by the caller).
    bool writeAppendNote(std::string_view bytes, AppendStep& step);
    // The records written and flushed, or taken back; the first one's number, 0 on failure.
    std::int64_t writeAppended(std::string_view bytes, const AppendStep& step);
    // After the write or flush of appended records failed: the file cut back; always 0.
    std::int64_t takeBackAppend(const AppendStep& step);
    // How many records a read from `first` gives (0 outside the file, -1 when the size
    // cannot be had), with `out` sized for them.
    std::int64_t sizeForRead(std::int64_t first, std::int64_t howMany, std::string& out) const;
    // A write of record n keeps the file whole: no holes, whole records only.
    bool mayWrite(std::int64_t n, std::string_view bytes);
    // Per system: the raw steps a change is made of.
    bool readAt(std::int64_t offset, char* into, std::size_t size) const;
    bool writeAt(std::int64_t offset, std::string_view bytes);
    bool truncateTo(std::int64_t size);
    // The file's bytes and size to disk, through the one durable flush (recordjournal.h).
    bool flushData();
    // Lets the system start writing these bytes to disk now, so that the flush that follows
    // finds less to do; only a hint, never a failure.
    void startWriteback(std::int64_t offset, std::int64_t length);

    // One place a rewrite changes: `bytes`, or, when `from` is set, the `length` bytes the
    // file holds at `from` as the rewrite starts (a deletion's tail), which are copied a
    // chunk at a time and never held whole. Such a copy must come before any span that
    // changes its source, so that the file ends as the journal's redo would leave it.
    struct Span {
        std::int64_t offset = 0;
        std::string_view bytes;
        std::int64_t from = -1;
        std::int64_t length = 0;
    };
    bool rewriteSpans(const std::vector<Span>& spans, std::int64_t finalSize);
    // The bytes the spans' journal carries, headers aside.
    static std::int64_t journalBytes(const std::vector<Span>& spans);
    // The body written and flushed; `header` gets its length and checksum.
    bool writeJournal(const std::vector<Span>& spans, std::int64_t finalSize, JournalHeader& header);
    bool applySpans(const std::vector<Span>& spans, std::int64_t finalSize);
    bool copyWithin(std::int64_t from, std::int64_t to, std::int64_t length);
    // Once the lock is held: opens the side files and finishes or drops what a rewrite or an
    // append that stopped left in them (see recordjournal.h).
    bool recover();
    bool openSideFile(sidefile::File& file, const std::filesystem::path& name);
    // A side file this account cannot write, made anew now that its content is no longer needed.
    bool makeWritable(sidefile::File& file);
    // The committed journal's body put into the file again, the file flushed, the journal retired.
    bool redoJournal(const JournalHeader& header);
    bool redoEarlierVersion();
    // The header written "retired" and flushed; a small journal cut back to its header.
    bool retireJournal(const JournalHeader& done, bool large);
    // Keeps the line the last append wrote down if it is whole, else cuts the file back to
    // the size before it (see recordjournal.h).
    bool settleAppend(bool journalHasHeader);
    // A change may follow: false, with the reason, when an earlier change of this open still
    // has to be completed and cannot be now (see unfinished below).
    bool mayChange();
    bool adoptStrandedAside();
    void closeHandle();
    // Per system: the data file's identity and final name (links resolved), and its handle.
    FileIdentity identity() const;
    std::filesystem::path finalName() const;
    sidefile::Native handle() const;

    // What a rewrite of this open left undone: its journal committed but the file not surely
    // changed (Redo), or the file changed but the journal not surely retired (Retire). Until
    // it is completed no other change is made: the next open would redo the journal over it.
    enum class Unfinished { None, Redo, Retire };

    std::size_t m_length;
    mutable std::string m_error;
    std::filesystem::path m_name;
    bool m_stateUnknown = false;
    sidefile::File m_journal;
    sidefile::File m_note;
    std::uint64_t m_generation = 0; // the journal's, as the open found or last left it
    JournalHeader m_unfinishedHeader;
    Unfinished m_unfinished = Unfinished::None;
    bool m_sideInUse = false; // the last open failed because another program held a side file
    // The note's name is surely on disk: it held an intact note when opened, or this open
    // flushed its folder. A note an earlier open made but never wrote may be only in the cache.
    bool m_noteNamed = false;
#ifdef _WIN32
    void* m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};

// True when a change reported as failed takes effect all the same: its journal was committed,
// and the next open of the file completes it (rewrite() then says so in lastError()).
inline bool completedAtNextOpen(std::string_view error)
{
    return error.find("will be completed when") != std::string_view::npos;
}

// Typed view over a RecordFile for one record type.
template <typename Record> class TypedRecordFile {
public:
    TypedRecordFile() : m_file(Record::kLength) {}
    FileStatus open(const std::filesystem::path& name) { return m_file.open(name); }
    bool isOpen() const { return m_file.isOpen(); }
    bool close() { return m_file.close(); }
    std::int64_t count() const { return m_file.count(); }
    std::optional<Record> read(std::int64_t n) const
    {
        std::string bytes;
        if (!m_file.read(n, bytes))
            return std::nullopt;
        return decodeRecord<Record>(bytes);
    }
    bool write(std::int64_t n, const Record& r) { return m_file.write(n, encode(r)); }
    std::int64_t append(const Record& r) { return m_file.append(encode(r)); }
    // Every whole record, read in large blocks; false (with what was read so far in `out`)
    // when the file could not be read to its end.
    bool readAll(std::vector<Record>& out) const
    {
        out.clear();
        const std::int64_t total = count();
        if (total > 0)
            out.reserve(static_cast<std::size_t>(total));
        return scan([&out](std::int64_t, const Record& r) { out.push_back(r); });
    }
    // What could be read; callers that must tell a cut-short file use the form above.
    std::vector<Record> readAll() const
    {
        std::vector<Record> out;
        readAll(out);
        return out;
    }
    // Visits every whole record in order as visit(number, record), reading kScanBlock
    // records per system call and decoding each into the same record, so a scan of a
    // large file allocates nothing per record. A visitor returning bool stops the scan by
    // returning false. Returns false when the size query or a read failed: the visitor
    // then saw only part of the file.
    template <typename Visit> bool scan(Visit&& visit) const
    {
        const std::int64_t total = count();
        if (total < 0)
            return false;
        std::string block;
        Record r;
        for (std::int64_t first = 1; first <= total; first += kScanBlock) {
            const std::int64_t got = m_file.readRange(first, kScanBlock, block);
            if (got < 0)
                return false;
            for (std::int64_t i = 0; i < got; ++i) {
                decodeRecord(
                    std::string_view(block).substr(static_cast<std::size_t>(i) * Record::kLength, Record::kLength), r);
                if constexpr (std::is_same_v<decltype(visit(first + i, r)), bool>) {
                    if (!visit(first + i, r))
                        return true;
                } else {
                    visit(first + i, r);
                }
            }
            if (got < kScanBlock)
                break;
        }
        return true;
    }
    // Replaces the whole file with these records, through the journal.
    bool replaceRecords(const std::vector<Record>& records)
    {
        std::string bytes;
        bytes.reserve(records.size() * Record::kLength);
        for (const Record& r : records)
            bytes += encode(r);
        return m_file.replaceContents(bytes);
    }
    // Large enough to make system calls rare, small enough that a block is still in the
    // processor's cache when it is decoded.
    static constexpr std::int64_t kScanBlock = 1024;
    const std::string& lastError() const { return m_file.lastError(); }
    bool stateUnknown() const { return m_file.stateUnknown(); }
    RecordFile& raw() { return m_file; }

private:
    RecordFile m_file;
};

// One-shot helpers: open, work, close. Reading fails when any step, the close included,
// fails; an append stands once it is flushed.
template <typename Record> FileStatus readAllRecords(const std::filesystem::path& name, std::vector<Record>& out)
{
    TypedRecordFile<Record> f;
    const FileStatus s = f.open(name);
    if (s != FileStatus::Ok)
        return s;
    const bool read = f.readAll(out);
    return f.close() && read ? FileStatus::Ok : FileStatus::Failed;
}

template <typename Record>
FileStatus appendRecord(const std::filesystem::path& name, const Record& r, std::int64_t* number = nullptr)
{
    TypedRecordFile<Record> f;
    const FileStatus s = f.open(name);
    if (s != FileStatus::Ok)
        return s;
    const std::int64_t n = f.append(r);
    // The line is on disk once append returns it; a failed close cannot take it back.
    f.close();
    if (number)
        *number = n;
    return n > 0 ? FileStatus::Ok : FileStatus::Failed;
}

} // namespace horavia
