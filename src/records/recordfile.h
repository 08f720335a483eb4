#pragma once
// RecordFile: a file of fixed-length records, opened exclusively for the span of one
// action. A second open of the same file, from this process or another machine, fails at
// once with FileStatus::InUse; nothing here waits or retries.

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
    void close();

    // Whole records in the file; trailing bytes of a torn length are not counted.
    std::int64_t count() const;
    // Record n (1-based); false when n is outside 1..count() or the read fails.
    bool read(std::int64_t n, std::string& out) const;
    // Up to howMany whole records from `first` on, in one system call. Returns how many
    // records `out` now holds (out.size() == result * recordLength()).
    std::int64_t readRange(std::int64_t first, std::int64_t howMany, std::string& out) const;
    // Replaces record n, or extends the file when n == count() + 1.
    bool write(std::int64_t n, std::string_view bytes);
    // Writes at count() + 1 and returns that number; 0 on failure.
    std::int64_t append(std::string_view bytes);

    std::size_t recordLength() const { return m_length; }
    const std::string& lastError() const { return m_error; }

private:
    std::size_t m_length;
    std::string m_error;
#ifdef _WIN32
    void* m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};

// Typed view over a RecordFile for one record type.
template <typename Record>
class TypedRecordFile {
public:
    TypedRecordFile() : m_file(Record::kLength) {}
    FileStatus open(const std::filesystem::path& name) { return m_file.open(name); }
    bool isOpen() const { return m_file.isOpen(); }
    void close() { m_file.close(); }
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
    // Every whole record, read in large blocks.
    std::vector<Record> readAll() const
    {
        std::vector<Record> out;
        out.reserve(static_cast<std::size_t>(count()));
        scan([&out](std::int64_t, const Record& r) { out.push_back(r); });
        return out;
    }
    // Visits every whole record in order as visit(number, record), reading kScanBlock
    // records per system call and decoding each into the same record, so a scan of a
    // large file allocates nothing per record. A visitor returning bool stops the scan by
    // returning false.
    template <typename Visit>
    void scan(Visit&& visit) const
    {
        const std::int64_t total = count();
        std::string block;
        Record r;
        for (std::int64_t first = 1; first <= total; first += kScanBlock) {
            const std::int64_t got = m_file.readRange(first, kScanBlock, block);
            for (std::int64_t i = 0; i < got; ++i) {
                decodeRecord(std::string_view(block).substr(static_cast<std::size_t>(i) * Record::kLength,
                                                            Record::kLength),
                             r);
                if constexpr (std::is_same_v<decltype(visit(first + i, r)), bool>) {
                    if (!visit(first + i, r))
                        return;
                } else {
                    visit(first + i, r);
                }
            }
            if (got < kScanBlock)
                break;
        }
    }
    // Large enough to make system calls rare, small enough that a block is still in the
    // processor's cache when it is decoded.
    static constexpr std::int64_t kScanBlock = 1024;
    const std::string& lastError() const { return m_file.lastError(); }
    RecordFile& raw() { return m_file; }

private:
    RecordFile m_file;
};

// One-shot helpers: open, work, close.
template <typename Record>
FileStatus readAllRecords(const std::filesystem::path& name, std::vector<Record>& out)
{
    TypedRecordFile<Record> f;
    const FileStatus s = f.open(name);
    if (s != FileStatus::Ok)
        return s;
    out = f.readAll();
    return FileStatus::Ok;
}

template <typename Record>
FileStatus appendRecord(const std::filesystem::path& name, const Record& r, std::int64_t* number = nullptr)
{
    TypedRecordFile<Record> f;
    const FileStatus s = f.open(name);
    if (s != FileStatus::Ok)
        return s;
    const std::int64_t n = f.append(r);
    if (number)
        *number = n;
    return n > 0 ? FileStatus::Ok : FileStatus::Failed;
}

} // namespace horavia
