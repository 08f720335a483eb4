#include "recordfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace horavia {

namespace {
// The name for an error text; path::string() can throw on Windows for names outside the
// ANSI code page.
std::string displayName(const std::filesystem::path& name)
{
    const std::u8string utf8 = name.u8string();
    return std::string(utf8.begin(), utf8.end());
}
} // namespace

RecordFile::RecordFile(std::size_t recordLength) : m_length(recordLength) {}

RecordFile::~RecordFile()
{
    close();
}

RecordFile::RecordFile(RecordFile&& other) noexcept : m_length(other.m_length), m_error(std::move(other.m_error))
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
#ifdef _WIN32
        m_handle = std::exchange(other.m_handle, nullptr);
#else
        m_fd = std::exchange(other.m_fd, -1);
#endif
    }
    return *this;
}

std::int64_t RecordFile::append(std::string_view bytes)
{
    const std::int64_t n = count() + 1;
    return write(n, bytes) ? n : 0;
}

#ifdef _WIN32

namespace {
std::string lastWinError(const char* what)
{
    return std::string(what) + " failed (error " + std::to_string(GetLastError()) + ")";
}

bool seekTo(HANDLE h, std::int64_t offset)
{
    LARGE_INTEGER li;
    li.QuadPart = offset;
    return SetFilePointerEx(h, li, nullptr, FILE_BEGIN) != 0;
}
} // namespace

FileStatus RecordFile::open(const std::filesystem::path& name)
{
    close();
    // Share mode 0: any other open of the file fails with a sharing violation.
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        m_error = "open " + displayName(name) + " failed (error " + std::to_string(err) + ")";
        return (err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION) ? FileStatus::InUse
                                                                              : FileStatus::Failed;
    }
    m_handle = h;
    m_error.clear();
    return FileStatus::Ok;
}

bool RecordFile::isOpen() const
{
    return m_handle != nullptr;
}

void RecordFile::close()
{
    if (m_handle) {
        CloseHandle(static_cast<HANDLE>(m_handle));
        m_handle = nullptr;
    }
}

std::int64_t RecordFile::count() const
{
    if (!m_handle)
        return 0;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(static_cast<HANDLE>(m_handle), &size))
        return 0;
    return size.QuadPart / static_cast<std::int64_t>(m_length);
}

std::int64_t RecordFile::readRange(std::int64_t first, std::int64_t howMany, std::string& out) const
{
    const std::int64_t available = count() - first + 1;
    if (!m_handle || first < 1 || howMany < 1 || available < 1) {
        out.clear();
        return 0;
    }
    const std::int64_t n = std::min(howMany, available);
    out.resize(static_cast<std::size_t>(n) * m_length);
    HANDLE h = static_cast<HANDLE>(m_handle);
    if (!seekTo(h, (first - 1) * static_cast<std::int64_t>(m_length))) {
        out.clear();
        return 0;
    }
    std::size_t done = 0;
    while (done < out.size()) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(out.size() - done, 1u << 30));
        if (!ReadFile(h, out.data() + done, want, &got, nullptr) || got == 0)
            break;
        done += got;
    }
    const std::int64_t whole = static_cast<std::int64_t>(done / m_length);
    out.resize(static_cast<std::size_t>(whole) * m_length);
    return whole;
}

bool RecordFile::write(std::int64_t n, std::string_view bytes)
{
    if (!m_handle || bytes.size() != m_length || n < 1 || n > count() + 1) {
        m_error = "write of record " + std::to_string(n) + " refused";
        return false;
    }
    HANDLE h = static_cast<HANDLE>(m_handle);
    if (!seekTo(h, (n - 1) * static_cast<std::int64_t>(m_length))) {
        m_error = lastWinError("seek");
        return false;
    }
    DWORD written = 0;
    if (!WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size()) {
        m_error = lastWinError("write");
        return false;
    }
    return true;
}

#else

FileStatus RecordFile::open(const std::filesystem::path& name)
{
    close();
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int err = errno;
        m_error = "open " + displayName(name) + ": " + std::strerror(err);
        // On an SMB mount, a file that a Windows machine holds without sharing fails the
        // open itself with a sharing violation, which arrives as EBUSY.
        return (err == EBUSY || err == ETXTBSY) ? FileStatus::InUse : FileStatus::Failed;
    }
    // An open-file-description lock: held per open, so a second open in this same
    // process conflicts too, and it is carried over NFS and SMB mounts.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        const int err = errno;
        ::close(fd);
        m_error = "lock " + displayName(name) + ": " + std::strerror(err);
        return (err == EAGAIN || err == EACCES) ? FileStatus::InUse : FileStatus::Failed;
    }
    m_fd = fd;
    m_error.clear();
    return FileStatus::Ok;
}

bool RecordFile::isOpen() const
{
    return m_fd >= 0;
}

void RecordFile::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

std::int64_t RecordFile::count() const
{
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return 0;
    return static_cast<std::int64_t>(st.st_size) / static_cast<std::int64_t>(m_length);
}

std::int64_t RecordFile::readRange(std::int64_t first, std::int64_t howMany, std::string& out) const
{
    const std::int64_t available = count() - first + 1;
    if (m_fd < 0 || first < 1 || howMany < 1 || available < 1) {
        out.clear();
        return 0;
    }
    const std::int64_t n = std::min(howMany, available);
    // Resized, not cleared first: a scan reuses one buffer, and refilling it with
    // zeros on every call would cost as much as the copy itself.
    out.resize(static_cast<std::size_t>(n) * m_length);
    const off_t base = static_cast<off_t>((first - 1) * static_cast<std::int64_t>(m_length));
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t got = ::pread(m_fd, out.data() + done, out.size() - done, base + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    const std::int64_t whole = static_cast<std::int64_t>(done / m_length);
    out.resize(static_cast<std::size_t>(whole) * m_length);
    return whole;
}

bool RecordFile::write(std::int64_t n, std::string_view bytes)
{
    // No holes: a record can only replace one that exists or extend the file by one.
    if (m_fd < 0 || bytes.size() != m_length || n < 1 || n > count() + 1) {
        m_error = "write of record " + std::to_string(n) + " refused";
        return false;
    }
    const off_t base = static_cast<off_t>((n - 1) * static_cast<std::int64_t>(m_length));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::pwrite(m_fd, bytes.data() + done, bytes.size() - done, base + static_cast<off_t>(done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            m_error = std::string("write: ") + std::strerror(errno);
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

#endif

bool RecordFile::read(std::int64_t n, std::string& out) const
{
    return readRange(n, 1, out) == 1;
}

} // namespace horavia
