// Record files on Windows: share mode 0 for the exclusive open, and a lock over the whole file
// for everyone else; rewrites change the file in place (see recordjournal.h), so the name is
// never missing for a moment.
#ifdef _WIN32

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "recordfault.h"
#include "recordfile.h"
#include "win32path.h"

namespace horavia {
namespace {

// The name for an error text; path::string() can throw for names outside the ANSI code page.
std::string displayName(const std::filesystem::path& name)
{
    const std::u8string utf8 = name.u8string();
    return std::string(utf8.begin(), utf8.end());
}

std::string winError(const std::string& what, const std::filesystem::path& name, DWORD err)
{
    return what + " " + displayName(name) + " failed (error " + std::to_string(err) + ")";
}

bool isInUse(DWORD err)
{
    return err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION;
}

// Share mode 0: any other open of the file by Windows fails with a sharing violation.
HANDLE openExclusive(const std::filesystem::path& name)
{
    return CreateFileW(win32::longPathName(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Share modes bind Windows machines only. A Linux machine on the same folder (the server
// giving it over NFS as well as SMB, or a program on the server's own disk) sees only byte-range
// locks, and its lock is one over the whole file (see recordfile_posix.cpp): so is this one,
// from offset 0 over the largest length there is. Fails at once with ERROR_LOCK_VIOLATION when
// someone else holds any part of it.
bool lockWhole(HANDLE h)
{
    OVERLAPPED at{};
    return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &at) != 0;
}

// Closing the handle releases the lock too, but only when the system gets round to it (its
// documentation asks programs to unlock first), and a network client may put the close off.
// Let go explicitly, once every change is flushed (each change flushes before it returns).
// Nothing to report when it fails: the file was not locked, or the close lets go anyway.
void unlockWhole(HANDLE h)
{
    OVERLAPPED at{};
    UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &at);
}

bool seekTo(HANDLE h, std::int64_t offset)
{
    LARGE_INTEGER li;
    li.QuadPart = offset;
    return SetFilePointerEx(h, li, nullptr, FILE_BEGIN) != 0;
}

bool writeAll(HANDLE h, std::string_view bytes, std::int64_t base)
{
    if (!seekTo(h, base))
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (recordIoFails(RecordIoStep::Write)) {
            SetLastError(ERROR_IO_DEVICE);
            return false;
        }
        DWORD put = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        if (!WriteFile(h, bytes.data() + done, want, &put, nullptr))
            return false;
        if (put == 0) {
            SetLastError(ERROR_IO_DEVICE);
            return false;
        }
        done += put;
    }
    return true;
}

// Not every file system can flush a folder; renames are written through anyway.
void flushFolder(const std::filesystem::path& file)
{
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::absolute(file, ec).parent_path();
    HANDLE dir = CreateFileW(win32::longPathName(folder).c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (dir != INVALID_HANDLE_VALUE) {
        FlushFileBuffers(dir);
        CloseHandle(dir);
    }
}

std::string failure(const std::string& what, const std::filesystem::path& name, DWORD err)
{
    return winError(what, name, err);
}

} // namespace

FileStatus RecordFile::openHandle(const std::filesystem::path& name, bool& created)
{
    close();
    m_stateUnknown = false;
    created = false;
    HANDLE h = openExclusive(name);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        m_error = winError("open", name, err);
        return isInUse(err) ? FileStatus::InUse : FileStatus::Failed;
    }
    created = GetLastError() != ERROR_ALREADY_EXISTS;
    m_handle = h;
    m_name = name;
    return FileStatus::Ok;
}

// The open already keeps other Windows opens out; the lock keeps out everyone else.
FileStatus RecordFile::lockAndRecover()
{
    (void)recordIoFails(RecordIoStep::Opened);
    if (!lockWhole(static_cast<HANDLE>(m_handle))) {
        const DWORD err = GetLastError();
        closeHandle();
        m_error = winError("lock", m_name, err);
        return isInUse(err) ? FileStatus::InUse : FileStatus::Failed;
    }
    m_error.clear();
    if (!recover()) {
        closeHandle();
        return FileStatus::Failed;
    }
    return FileStatus::Ok;
}

void RecordFile::closeHandle()
{
    if (!m_handle)
        return;
    HANDLE h = static_cast<HANDLE>(std::exchange(m_handle, nullptr));
    unlockWhole(h);
    CloseHandle(h);
}

bool RecordFile::isOpen() const
{
    return m_handle != nullptr;
}

bool RecordFile::close()
{
    if (!m_handle)
        return true;
    const bool injected = recordIoFails(RecordIoStep::Close);
    HANDLE h = static_cast<HANDLE>(std::exchange(m_handle, nullptr));
    unlockWhole(h);
    const BOOL closed = CloseHandle(h);
    if (injected || !closed)
        return fail(winError("close", m_name, injected ? ERROR_IO_DEVICE : GetLastError()));
    return true;
}

std::int64_t RecordFile::count() const
{
    if (!m_handle)
        return 0;
    LARGE_INTEGER size;
    if (recordIoFails(RecordIoStep::SizeQuery)) {
        fail(winError("size of", m_name, ERROR_IO_DEVICE));
        return -1;
    }
    if (!GetFileSizeEx(static_cast<HANDLE>(m_handle), &size)) {
        fail(winError("size of", m_name, GetLastError()));
        return -1;
    }
    return size.QuadPart / static_cast<std::int64_t>(m_length);
}

std::int64_t RecordFile::readRange(std::int64_t first, std::int64_t howMany, std::string& out) const
{
    const std::int64_t n = sizeForRead(first, howMany, out);
    if (n < 1)
        return n;
    if (!readAt((first - 1) * static_cast<std::int64_t>(m_length), out.data(), out.size())) {
        out.clear();
        return -1;
    }
    return n;
}

bool RecordFile::readAt(std::int64_t offset, char* into, std::size_t size) const
{
    HANDLE h = static_cast<HANDLE>(m_handle);
    bool ok = seekTo(h, offset);
    std::size_t done = 0;
    while (ok && done < size) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        if (recordIoFails(RecordIoStep::Read)) {
            SetLastError(ERROR_IO_DEVICE);
            ok = false;
        } else if (!ReadFile(h, into + done, want, &got, nullptr)) {
            ok = false;
        } else if (got == 0) {
            SetLastError(ERROR_HANDLE_EOF); // shorter than its size said, though we hold it
            ok = false;
        }
        done += got;
    }
    if (!ok)
        return fail(winError("read", m_name, GetLastError()));
    return true;
}

std::int64_t RecordFile::byteSize() const
{
    LARGE_INTEGER size;
    if (!m_handle || !GetFileSizeEx(static_cast<HANDLE>(m_handle), &size)) {
        fail(winError("size of", m_name, m_handle ? GetLastError() : ERROR_INVALID_HANDLE));
        return -1;
    }
    return size.QuadPart;
}

bool RecordFile::writeAt(std::int64_t offset, std::string_view bytes)
{
    if (!writeAll(static_cast<HANDLE>(m_handle), bytes, offset))
        return fail(winError("write", m_name, GetLastError()));
    return true;
}

bool RecordFile::truncateTo(std::int64_t size)
{
    if (recordIoFails(RecordIoStep::Truncate))
        return fail(winError("set the size of", m_name, ERROR_IO_DEVICE));
    HANDLE h = static_cast<HANDLE>(m_handle);
    if (!seekTo(h, size) || !SetEndOfFile(h))
        return fail(winError("set the size of", m_name, GetLastError()));
    return true;
}

bool RecordFile::askFlush()
{
    if (recordIoFails(RecordIoStep::Flush))
        return fail(winError("flush", m_name, ERROR_IO_DEVICE));
    return true;
}

bool RecordFile::syncData()
{
    if (!FlushFileBuffers(static_cast<HANDLE>(m_handle)))
        return fail(winError("flush", m_name, GetLastError()));
    return true;
}

// FlushFileBuffers alone decides when the bytes go to disk.
void RecordFile::startWriteback(std::int64_t, std::int64_t) {}

namespace sidefile {

Output::~Output()
{
    if (m_handle)
        CloseHandle(static_cast<HANDLE>(m_handle));
}

// The journal inherits the folder's access rights, as the record file did when it was made.
std::string Output::create(const std::filesystem::path& name, const std::filesystem::path&, bool reuse)
{
    m_name = name;
    m_written = 0;
    m_reuse = reuse;
    HANDLE h = CreateFileW(win32::longPathName(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           reuse ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return failure("create", name, GetLastError());
    m_handle = h;
    return {};
}

std::string Output::write(std::string_view bytes)
{
    if (!writeAll(static_cast<HANDLE>(m_handle), bytes, m_written))
        return failure("write", m_name, GetLastError());
    m_written += static_cast<std::int64_t>(bytes.size());
    return {};
}

std::string Output::finish()
{
    HANDLE h = static_cast<HANDLE>(std::exchange(m_handle, nullptr));
    std::string err;
    // What an earlier, longer file left past the end goes.
    if (m_reuse && (!seekTo(h, m_written) || !SetEndOfFile(h)))
        err = failure("set the size of", m_name, GetLastError());
    else if (recordIoFails(RecordIoStep::Flush))
        err = failure("flush", m_name, ERROR_IO_DEVICE);
    else if (!FlushFileBuffers(h))
        err = failure("flush", m_name, GetLastError());
    if (!CloseHandle(h) && err.empty())
        err = failure("close", m_name, GetLastError());
    return err;
}

std::string readInChunks(const std::filesystem::path& name, bool& exists,
                         const std::function<bool(std::string_view)>& each)
{
    exists = false;
    HANDLE h = CreateFileW(win32::longPathName(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        return err == ERROR_FILE_NOT_FOUND ? std::string() : failure("open", name, err);
    }
    exists = true;
    std::string buffer(kJournalChunk, '\0');
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(h, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            const DWORD err = GetLastError();
            CloseHandle(h);
            return failure("read", name, err);
        }
        if (got == 0 || !each(std::string_view(buffer.data(), got)))
            break;
    }
    CloseHandle(h);
    return {};
}

InPlaceWrite::~InPlaceWrite()
{
    (void)close();
}

std::string InPlaceWrite::write(const std::filesystem::path& name, const std::filesystem::path&, std::string_view bytes)
{
    (void)close();
    m_name = name;
    m_created = false;
    HANDLE h = CreateFileW(win32::longPathName(name).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return failure("open", name, GetLastError());
    m_created = GetLastError() != ERROR_ALREADY_EXISTS;
    m_handle = h;
    DWORD put = 0;
    if (!WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) || put != bytes.size())
        return failure("write", name, GetLastError());
    if (!SetEndOfFile(h))
        return failure("set the size of", name, GetLastError());
    return {};
}

std::string InPlaceWrite::flush()
{
    if (!FlushFileBuffers(static_cast<HANDLE>(m_handle)))
        return failure("flush", m_name, GetLastError());
    return {};
}

std::string InPlaceWrite::close()
{
    if (!m_handle)
        return {};
    if (!CloseHandle(static_cast<HANDLE>(std::exchange(m_handle, nullptr))))
        return failure("close", m_name, GetLastError());
    return {};
}

std::string rename(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (!MoveFileExW(win32::longPathName(from).c_str(), win32::longPathName(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return failure("rename", from, GetLastError());
    return {};
}

std::string remove(const std::filesystem::path& name)
{
    if (!DeleteFileW(win32::longPathName(name).c_str())) {
        const DWORD err = GetLastError();
        if (err != ERROR_FILE_NOT_FOUND)
            return failure("remove", name, err);
    }
    return {};
}

std::string flushFolderOf(const std::filesystem::path& file)
{
    flushFolder(file);
    return {};
}

} // namespace sidefile

} // namespace horavia

#endif
