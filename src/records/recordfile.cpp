// The platform-free half of the record file; the system calls live in recordfile_posix.cpp
// and recordfile_win32.cpp.
#include "recordfault.h"
#include "recordfile.h"

#include <algorithm>
#include <utility>

namespace horavia {

RecordFile::RecordFile(std::size_t recordLength) : m_length(recordLength) {}

RecordFile::~RecordFile()
{
    close();
}

RecordFile::RecordFile(RecordFile&& other) noexcept
    : m_length(other.m_length), m_error(std::move(other.m_error)), m_name(std::move(other.m_name)),
      m_stateUnknown(other.m_stateUnknown)
{
#ifdef _WIN32
    m_handle = std::exchange(other.m_handle, nullptr);
#else
    m_fd = std::exchange(other.m_fd, -1);
#endif
}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept
{
    if (this != &other) {
        close();
        m_length = other.m_length;
        m_error = std::move(other.m_error);
        m_name = std::move(other.m_name);
        m_stateUnknown = other.m_stateUnknown;
#ifdef _WIN32
        m_handle = std::exchange(other.m_handle, nullptr);
#else
        m_fd = std::exchange(other.m_fd, -1);
#endif
    }
    return *this;
}

bool RecordFile::fail(std::string what) const
{
    m_error = std::move(what);
    return false;
}

std::int64_t RecordFile::sizeForRead(std::int64_t first, std::int64_t howMany, std::string& out) const
{
    const bool inRange = isOpen() && first >= 1 && howMany >= 1;
    const std::int64_t total = inRange ? count() : 0;
    const std::int64_t n = inRange ? std::min(howMany, total - first + 1) : 0;
    if (total < 0 || n < 1) {
        out.clear();
        return total < 0 ? -1 : 0;
    }
    // Resized, not cleared first: a scan reuses one buffer, and refilling it with
    // zeros on every call would cost as much as the copy itself.
    out.resize(static_cast<std::size_t>(n) * m_length);
    return n;
}

bool RecordFile::mayWrite(std::int64_t n, std::string_view bytes)
{
    if (!isOpen() || bytes.size() != m_length || n < 1)
        return fail("write of record " + std::to_string(n) + " refused");
    const std::int64_t total = count();
    if (total < 0)
        return false;
    if (n > total + 1)
        return fail("write of record " + std::to_string(n) + " refused");
    return true;
}

std::int64_t RecordFile::append(std::string_view bytes)
{
    m_stateUnknown = false;
    const std::int64_t total = count();
    if (total < 0)
        return 0; // never a guessed position
    if (!mayWrite(total + 1, bytes))
        return 0;
    const std::int64_t before = total * static_cast<std::int64_t>(m_length);
    if (writeAt(before, bytes) && flushData())
        return total + 1;
    // Taken back, so the line is certainly absent and a retry cannot post it twice.
    const std::string error = m_error;
    if (truncateTo(before) && flushData())
        return fail(error), 0;
    m_stateUnknown = true;
    fail(error + "; it could not be taken back either, so it is not known whether the line is in " +
         m_name.string());
    return 0;
}

bool RecordFile::write(std::int64_t n, std::string_view bytes)
{
    if (!mayWrite(n, bytes))
        return false;
    const std::int64_t total = count();
    if (total < 0)
        return false;
    if (n == total + 1)
        return append(bytes) == n;
    return rewrite({RecordPatch{(n - 1) * static_cast<std::int64_t>(m_length), std::string(bytes)}},
                   std::max(byteSize(), total * static_cast<std::int64_t>(m_length)));
}

bool RecordFile::read(std::int64_t n, std::string& out) const
{
    return readRange(n, 1, out) == 1;
}

bool RecordFile::replaceContents(std::string_view bytes)
{
    std::vector<RecordPatch> patches;
    if (!bytes.empty())
        patches.push_back({0, std::string(bytes)});
    return rewrite(patches, static_cast<std::int64_t>(bytes.size()));
}

bool RecordFile::removeRecord(std::int64_t n)
{
    const std::int64_t total = count();
    if (total < 0)
        return false;
    if (n < 1 || n > total)
        return fail("removal of record " + std::to_string(n) + " refused");
    // Only the records after n move; the journal carries them, not the whole file.
    std::string tail;
    if (n < total && readRange(n + 1, total - n, tail) != total - n)
        return false;
    std::vector<RecordPatch> patches;
    if (!tail.empty())
        patches.push_back({(n - 1) * static_cast<std::int64_t>(m_length), std::move(tail)});
    return rewrite(patches, (total - 1) * static_cast<std::int64_t>(m_length));
}

bool RecordFile::rewrite(const std::vector<RecordPatch>& patches, std::int64_t finalSize)
{
    if (!isOpen())
        return fail("rewrite: the file is not open");
    const std::filesystem::path scratch = journalScratchFor(m_name);
    const std::filesystem::path journal = journalNameFor(m_name);
    // Written down whole and flushed under a scratch name; only the rename makes it count.
    std::string err = sidefile::writeFlushed(scratch, encodeJournal(patches, finalSize), m_name);
    if (err.empty() && recordIoFails(RecordIoStep::Rename))
        err = "rename " + journal.string() + ": injected failure";
    if (err.empty())
        err = sidefile::rename(scratch, journal);
    if (!err.empty()) {
        (void)sidefile::remove(scratch);
        return fail(err);
    }
    err = recordIoFails(RecordIoStep::FolderFlush) ? "flush the folder of " + m_name.string() + ": injected failure"
                                                    : sidefile::flushFolderOf(m_name);
    if (!err.empty()) {
        // Not surely durable: withdrawn, so a power cut cannot bring it back later, after
        // others have changed the file.
        if (sidefile::remove(journal).empty())
            return fail(err);
        return fail(err + " (the change will be completed when " + m_name.string() + " is next opened)");
    }
    (void)recordIoFails(RecordIoStep::Apply);
    if (!applyPatches(patches, finalSize))
        return fail(m_error + " (the change will be completed when " + m_name.string() + " is next opened)");
    // The file is new and flushed: a journal that cannot be removed now is only redone, to
    // the same result, by the next open.
    if (!recordIoFails(RecordIoStep::Remove) && sidefile::remove(journal).empty() &&
        !recordIoFails(RecordIoStep::FolderFlush))
        (void)sidefile::flushFolderOf(m_name);
    return true;
}

bool RecordFile::applyPatches(const std::vector<RecordPatch>& patches, std::int64_t finalSize)
{
    for (const RecordPatch& p : patches)
        if (!writeAt(p.offset, p.bytes))
            return false;
    return truncateTo(finalSize) && flushData();
}

bool RecordFile::recover()
{
    const std::filesystem::path scratch = journalScratchFor(m_name);
    const std::filesystem::path journal = journalNameFor(m_name);
    // Never made it to its name: the file was not touched.
    if (std::string err = sidefile::remove(scratch); !err.empty())
        return fail(err);
    std::string bytes;
    bool exists = false;
    if (std::string err = sidefile::readWhole(journal, bytes, exists); !err.empty())
        return fail(err);
    if (exists) {
        std::vector<RecordPatch> patches;
        std::int64_t finalSize = 0;
        // A journal under its name was flushed before the rename; a damaged one means the
        // disk did not keep that promise, and guessing could damage the file further.
        if (!decodeJournal(bytes, patches, finalSize))
            return fail(journal.string() + " is damaged; " + m_name.string() +
                        " is not used until it is looked at");
        if (!applyPatches(patches, finalSize))
            return false;
        if (std::string err = sidefile::remove(journal); !err.empty())
            return fail(err);
        if (std::string err = sidefile::flushFolderOf(m_name); !err.empty())
            return fail(err);
    }
    return adoptStrandedAside();
}

// Earlier versions replaced a file on Windows by renaming it aside to "<name>.replaced"
// first; one that stopped between the two renames left the whole file there and none (or,
// once someone posted, a new one) under the name. An empty file takes the aside contents
// back; a file that has lines of its own is left alone with the aside file beside it, since
// which lines belong where cannot be known, and nothing here removes the aside file unless
// its contents are safely under the name.
bool RecordFile::adoptStrandedAside()
{
    std::filesystem::path aside = m_name;
    aside += ".replaced";
    std::error_code ec;
    if (!std::filesystem::exists(aside, ec))
        return true;
    const std::int64_t size = byteSize();
    if (size != 0)
        return size > 0;
    std::string bytes;
    bool exists = false;
    if (!sidefile::readWhole(aside, bytes, exists).empty() || !exists || bytes.empty())
        return true; // still held by an old version's replacer, or nothing to take back
    if (!replaceContents(bytes))
        return false;
    (void)sidefile::remove(aside);
    return true;
}

} // namespace horavia
