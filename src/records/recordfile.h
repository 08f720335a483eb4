#pragma once
// RecordFile: a file of fixed-length records, opened exclusively for the span of one
// action. A second open of the same file, from this process or another machine, fails at
// once with FileStatus::InUse; nothing here waits or retries.
//
// Every I/O failure is reported: count() and readRange() return -1, read(), write(),
// append(), close() and the replacements return false/0, and lastError() says why.
// Nothing is ever written at a guessed position.
//
// Replacing a whole file (restore, deleting an entry line) goes through replaceContents()
// or replaceWith() on the open, locked file, so the lock is held from the first read to
// the moment the new contents are in place:
//
//     RecordFile f(EntryRecord::kLength);
//     if (f.open("time01.hvt") != FileStatus::Ok) ...    // locked from here on
//     ... read the records, check the one to remove ...
//     if (!f.replaceContents(newBytes)) ... f.lastError() // scratch file "time01.hvt.tmp"
//     f.close();                                          // the new file is locked until here
//
// The new contents go to a scratch file beside the target (a leftover of an earlier run is
// removed first), are flushed to disk and swapped in by rename, then the folder is
// flushed: a crash leaves the complete old or the complete new file under the name. After
// the swap the RecordFile holds the new file, still locked. Every open checks, once it
// holds the lock, that the file it holds is still the one at that path and opens again if
// it was replaced meanwhile, so no writer appends to a replaced file.
//
// On Windows a file cannot be renamed over while it is open, so the held file is first
// renamed aside (to the name plus ".replaced"), the new file renamed in, and the old one
// deleted. An open that finds the name missing while the aside file is still held reports
// InUse instead of creating an empty file; one that finds an unheld aside file (the
// replacer died between the two renames) puts it back.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "records.h"

namespace horavia {

enum class FileStatus {
    Ok,
    InUse,  // another process or handle holds the file
    Failed, // any other failure (missing folder, no permission, I/O error)
};

class RecordFile {
public:
    explicit RecordFile(std::size_t recordLength);
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    RecordFile(RecordFile&& other) noexcept;
    RecordFile& operator=(RecordFile&& other) noexcept;

    // Opens for reading and writing, creating a missing file empty. Relative names are
    // taken from the current directory.
    FileStatus open(const std::filesystem::path& name);
    bool isOpen() const;
    // False when the system reports a failure at close (network shares report delayed
    // write errors there); the file is closed either way.
    bool close();

    // Whole records in the file; trailing bytes of a torn length are not counted.
    // -1 when the size cannot be had.
    std::int64_t count() const;
    // Record n (1-based); false when n is outside 1..count() or the read fails.
    bool read(std::int64_t n, std::string& out) const;
    // Up to howMany whole records from `first` on, in one system call. Returns how many
    // records `out` now holds (out.size() == result * recordLength()); -1 when the size
    // query or a read fails, or the file ends before the size said it would.
    std::int64_t readRange(std::int64_t first, std::int64_t howMany, std::string& out) const;
    // Replaces record n, or extends the file when n == count() + 1.
    bool write(std::int64_t n, std::string_view bytes);
    // Writes at count() + 1 and returns that number; 0 on failure.
    std::int64_t append(std::string_view bytes);

    // Replaces the whole file with `bytes`, written first to `scratch` (empty: the
    // file's name plus ".tmp"), which must be in the same folder. False on any failure;
    // the old contents are then still in place unless lastError() says the folder flush
    // failed after the swap.
    bool replaceContents(std::string_view bytes, const std::filesystem::path& scratch = {});
    // The same with a complete file the caller has already written in the same folder;
    // it is flushed to disk here and takes the file's name.
    bool replaceWith(const std::filesystem::path& prepared);
    // The name the file was opened by.
    const std::filesystem::path& name() const { return m_name; }
    static std::filesystem::path scratchNameFor(const std::filesystem::path& name);

    std::size_t recordLength() const { return m_length; }
    const std::string& lastError() const { return m_error; }

private:
    bool fail(std::string what) const;
    bool swapIn(const std::filesystem::path& prepared, bool writeBytes, std::string_view bytes);

    std::size_t m_length;
    mutable std::string m_error;
    std::filesystem::path m_name;
#ifdef _WIN32
    void* m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};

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
    // Replaces the whole file with these records; see RecordFile::replaceContents.
    bool replaceRecords(const std::vector<Record>& records, const std::filesystem::path& scratch = {})
    {
        std::string bytes;
        bytes.reserve(records.size() * Record::kLength);
        for (const Record& r : records)
            bytes += encode(r);
        return m_file.replaceContents(bytes, scratch);
    }
    // Large enough to make system calls rare, small enough that a block is still in the
    // processor's cache when it is decoded.
    static constexpr std::int64_t kScanBlock = 1024;
    const std::string& lastError() const { return m_file.lastError(); }
    RecordFile& raw() { return m_file; }

private:
    RecordFile m_file;
};

// One-shot helpers: open, work, close. Failed when any step, the close included, fails.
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
    const bool closed = f.close();
    if (number)
        *number = closed ? n : 0;
    return n > 0 && closed ? FileStatus::Ok : FileStatus::Failed;
}

} // namespace horavia
