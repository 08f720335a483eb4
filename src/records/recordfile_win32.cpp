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
    m_journal.close();
    m_note.close();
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
    m_journal.close();
    m_note.close();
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
    if (recordIoChangeRefused({RecordIoChange::Kind::Write, m_name, offset, bytes}))
        return fail(winError("write", m_name, ERROR_IO_DEVICE));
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

sidefile::Native RecordFile::handle() const
{
    return m_handle;
}

FileIdentity RecordFile::identity() const
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!m_handle || !GetFileInformationByHandle(static_cast<HANDLE>(m_handle), &info))
        return {};
    return {2, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// The long, true-case name of the locked file: a short (8.3) name, a case variant or a link
// would otherwise put the side files where an open by the real name never looks.
std::filesystem::path RecordFile::finalName() const
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (int tries = 0; tries < 2; ++tries) {
        const DWORD n = GetFinalPathNameByHandleW(static_cast<HANDLE>(m_handle), buffer.data(),
                                                  static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
        if (n == 0)
            return m_name;
        if (n < buffer.size()) {
            buffer.resize(n);
            // The plain form ("C:\...", "\\server\share\..."), as every other name here is given.
            if (buffer.rfind(L"\\\\?\\UNC\\", 0) == 0)
                buffer = L"\\" + buffer.substr(7);
            else if (buffer.rfind(L"\\\\?\\", 0) == 0)
                buffer = buffer.substr(4);
            return std::filesystem::path(buffer);
        }
        buffer.resize(n + 1);
    }
    return m_name;
}

// FlushFileBuffers alone decides when the bytes go to disk.
void RecordFile::startWriteback(std::int64_t, std::int64_t) {}

namespace {

// A file being deleted (by a program that opened it for deletion) answers every open with
// "access denied" until the last handle goes; for the side files that is no file at all.
bool deletePending()
{
    using RtlGetLastNtStatusFn = LONG(WINAPI*)();
    static const auto get = reinterpret_cast<RtlGetLastNtStatusFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetLastNtStatus")));
    constexpr LONG kStatusDeletePending = static_cast<LONG>(0xC0000056);
    return get && get() == kStatusDeletePending;
}

HANDLE openSide(const std::filesystem::path& name, DWORD access, DWORD disposition)
{
    // Others may read it (a scanner, someone looking) but not write or delete it while the data
    // file's lock holder uses it; a reparse point (a link) is opened itself, not followed.
    return CreateFileW(win32::longPathName(name).c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

} // namespace

namespace sidefile {

File::File(File&& other) noexcept
    : m_name(std::move(other.m_name)), m_writable(other.m_writable), m_created(other.m_created),
      m_handle(std::exchange(other.m_handle, nullptr))
{
}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        close();
        m_name = std::move(other.m_name);
        m_writable = other.m_writable;
        m_created = other.m_created;
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

bool File::isOpen() const
{
    return m_handle != nullptr;
}

void File::close()
{
    if (m_handle)
        CloseHandle(static_cast<HANDLE>(std::exchange(m_handle, nullptr)));
}

// The side file inherits the folder's access rights, as the data file did when it was made.
std::string File::open(const std::filesystem::path& name, Native, bool& inUse)
{
    close();
    inUse = false;
    m_name = name;
    m_created = false;
    m_writable = true;
    HANDLE h = openSide(name, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    DWORD err = h == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    if (h != INVALID_HANDLE_VALUE)
        m_created = err != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS;
    if (h == INVALID_HANDLE_VALUE && err == ERROR_ACCESS_DENIED) {
        if (deletePending()) {
            // Gone as soon as its holder lets go: until then it is in use.
            inUse = true;
            return winError("open", name, err) + " (being deleted)";
        }
        h = openSide(name, GENERIC_READ, OPEN_EXISTING);
        m_writable = false;
        if (h == INVALID_HANDLE_VALUE)
            err = GetLastError();
    }
    if (h == INVALID_HANDLE_VALUE) {
        inUse = isInUse(err);
        return winError("open", name, err);
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        CloseHandle(h);
        return displayName(name) + " is not a regular file; remove it so that it can be made anew";
    }
    m_handle = h;
    return {};
}

std::string File::replace(Native like)
{
    close();
    if (!DeleteFileW(win32::longPathName(m_name).c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
        return displayName(m_name) + " cannot be written or replaced by this user (error " +
               std::to_string(GetLastError()) + "): give the users of the folder write access to it, or remove it";
    bool inUse = false;
    if (std::string err = open(m_name, like, inUse); !err.empty())
        return err;
    if (!m_writable)
        return displayName(m_name) + " cannot be written by this user";
    return {};
}

std::string File::readAt(std::int64_t offset, char* into, std::size_t size, std::size_t& got) const
{
    got = 0;
    HANDLE h = static_cast<HANDLE>(m_handle);
    if (!seekTo(h, offset))
        return failure("read", m_name, GetLastError());
    while (got < size) {
        DWORD n = 0;
        if (!ReadFile(h, into + got, static_cast<DWORD>(std::min<std::size_t>(size - got, 1u << 30)), &n, nullptr))
            return failure("read", m_name, GetLastError());
        if (n == 0)
            break;
        got += n;
    }
    return {};
}

std::string File::size(std::int64_t& bytes) const
{
    LARGE_INTEGER li;
    if (!GetFileSizeEx(static_cast<HANDLE>(m_handle), &li))
        return failure("size of", m_name, GetLastError());
    bytes = li.QuadPart;
    return {};
}

std::string File::writeAt(std::int64_t offset, std::string_view bytes, bool stepFaults)
{
    if (!m_writable)
        return failure("write", m_name, ERROR_ACCESS_DENIED);
    if (recordIoChangeRefused({RecordIoChange::Kind::Write, m_name, offset, bytes}))
        return failure("write", m_name, ERROR_IO_DEVICE);
    HANDLE h = static_cast<HANDLE>(m_handle);
    if (stepFaults) {
        if (!writeAll(h, bytes, offset))
            return failure("write", m_name, GetLastError());
        return {};
    }
    // The note's own failures are its own: the record file's write step is not asked.
    if (!seekTo(h, offset))
        return failure("write", m_name, GetLastError());
    for (std::size_t done = 0; done < bytes.size();) {
        DWORD put = 0;
        if (!WriteFile(h, bytes.data() + done, static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30)),
                       &put, nullptr) ||
            put == 0)
            return failure("write", m_name, put == 0 ? ERROR_IO_DEVICE : GetLastError());
        done += put;
    }
    return {};
}

std::string File::truncate(std::int64_t size)
{
    HANDLE h = static_cast<HANDLE>(m_handle);
    if (!seekTo(h, size) || !SetEndOfFile(h))
        return failure("set the size of", m_name, GetLastError());
    return {};
}

std::string File::flush(bool stepFaults)
{
    return durable::flushFile(m_handle, m_name, stepFaults);
}

void File::startWriteback(std::int64_t, std::int64_t) {}

std::string remove(const std::filesystem::path& name)
{
    if (!DeleteFileW(win32::longPathName(name).c_str())) {
        const DWORD err = GetLastError();
        if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND)
            return failure("remove", name, err);
    }
    return {};
}

} // namespace sidefile

namespace durable {

std::string flushFile(sidefile::Native handle, const std::filesystem::path& name, bool stepFaults)
{
    if (stepFaults && recordIoFails(RecordIoStep::Flush))
        return failure("flush", name, ERROR_IO_DEVICE);
    if (recordIoChangeRefused({RecordIoChange::Kind::Flush, name}))
        return failure("flush", name, ERROR_IO_DEVICE);
    if (!FlushFileBuffers(static_cast<HANDLE>(handle)))
        return failure("flush", name, GetLastError());
    return {};
}

// A folder is flushed where the file system allows it (NTFS, for a handle with write access).
// Where it does not (FAT, network redirectors: "invalid function", "not supported", or
// "access denied" for a folder handle opened for writing), a new name is made durable by the
// flush of the new file itself, which every caller makes before relying on the name: NTFS
// logs the name with the file's own metadata, and an SMB server flushes the file it was
// asked to. Other failures are reported.
std::string flushFolderOf(const std::filesystem::path& file)
{
    if (recordIoChangeRefused({RecordIoChange::Kind::FolderFlush, file}))
        return failure("flush the folder of", file, ERROR_IO_DEVICE);
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::absolute(file, ec).parent_path();
    HANDLE dir = CreateFileW(win32::longPathName(folder).c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    DWORD err = ERROR_SUCCESS;
    if (dir == INVALID_HANDLE_VALUE) {
        err = GetLastError();
    } else {
        if (!FlushFileBuffers(dir))
            err = GetLastError();
        CloseHandle(dir);
    }
    if (err == ERROR_SUCCESS || err == ERROR_INVALID_FUNCTION || err == ERROR_NOT_SUPPORTED ||
        err == ERROR_ACCESS_DENIED || err == ERROR_INVALID_PARAMETER)
        return {};
    return failure("flush the folder of", file, err);
}

} // namespace durable

} // namespace horavia

#endif
