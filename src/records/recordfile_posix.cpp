// Record files on POSIX systems: an open-file-description lock for the exclusive open,
// rename for the swap of a replacement.
#ifndef _WIN32

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "recordfault.h"
#include "recordfile.h"

namespace horavia {
namespace {

// The name for an error text.
std::string displayName(const std::filesystem::path& name)
{
    return name.string();
}

std::string systemError(const std::string& what, const std::filesystem::path& name, int err)
{
    return what + " " + displayName(name) + ": " + std::strerror(err);
}

// An open-file-description lock: held per open, so a second open in this same process
// conflicts too, and it is carried over NFS and SMB mounts.
bool lockWhole(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool writeAll(int fd, std::string_view bytes, off_t base)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (recordIoFails(RecordIoStep::Write)) {
            errno = EIO;
            return false;
        }
        const ssize_t put = ::pwrite(fd, bytes.data() + done, bytes.size() - done, base + static_cast<off_t>(done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Makes a rename in the folder durable. Folders that cannot be flushed this way are no failure.
int flushFolder(const std::filesystem::path& file)
{
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int err = 0;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)
        err = errno;
    ::close(fd);
    return err;
}

// A file opened before a replacement was swapped in (or before a removal) is no longer the
// file of that name; its lock guards nothing.
constexpr int kReopenLimit = 1000;

} // namespace

FileStatus RecordFile::open(const std::filesystem::path& name)
{
    close();
    for (int attempt = 0; attempt < kReopenLimit; ++attempt) {
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            const int err = errno;
            m_error = systemError("open", name, err);
            // On an SMB mount, a file that a Windows machine holds without sharing fails the
            // open itself with a sharing violation, which arrives as EBUSY.
            return (err == EBUSY || err == ETXTBSY) ? FileStatus::InUse : FileStatus::Failed;
        }
        (void)recordIoFails(RecordIoStep::Opened);
        if (!lockWhole(fd)) {
            const int err = errno;
            ::close(fd);
            m_error = systemError("lock", name, err);
            return (err == EAGAIN || err == EACCES) ? FileStatus::InUse : FileStatus::Failed;
        }
        struct stat held {
        }, named{};
        if (::fstat(fd, &held) != 0) {
            m_error = systemError("open", name, errno);
            ::close(fd);
            return FileStatus::Failed;
        }
        if (::stat(name.c_str(), &named) == 0) {
            if (held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
                m_fd = fd;
                m_name = name;
                m_error.clear();
                return FileStatus::Ok;
            }
        } else if (errno != ENOENT) {
            m_error = systemError("open", name, errno);
            ::close(fd);
            return FileStatus::Failed;
        }
        ::close(fd);
    }
    m_error = "open " + displayName(name) + ": the file was replaced again and again";
    return FileStatus::InUse;
}

bool RecordFile::isOpen() const
{
    return m_fd >= 0;
}

bool RecordFile::close()
{
    if (m_fd < 0)
        return true;
    const bool injected = recordIoFails(RecordIoStep::Close);
    const int rc = ::close(std::exchange(m_fd, -1));
    const int err = injected ? EIO : errno;
    // EINTR: Linux has closed the descriptor all the same, and nothing was lost.
    if (injected || (rc != 0 && err != EINTR))
        return fail(systemError("close", m_name, err));
    return true;
}

std::int64_t RecordFile::count() const
{
    if (m_fd < 0)
        return 0;
    struct stat st {};
    if (recordIoFails(RecordIoStep::SizeQuery)) {
        fail(systemError("size of", m_name, EIO));
        return -1;
    }
    if (::fstat(m_fd, &st) != 0) {
        fail(systemError("size of", m_name, errno));
        return -1;
    }
    return static_cast<std::int64_t>(st.st_size) / static_cast<std::int64_t>(m_length);
}

std::int64_t RecordFile::readRange(std::int64_t first, std::int64_t howMany, std::string& out) const
{
    if (m_fd < 0 || first < 1 || howMany < 1) {
        out.clear();
        return 0;
    }
    const std::int64_t total = count();
    if (total < 0) {
        out.clear();
        return -1;
    }
    const std::int64_t n = std::min(howMany, total - first + 1);
    if (n < 1) {
        out.clear();
        return 0;
    }
    // Resized, not cleared first: a scan reuses one buffer, and refilling it with
    // zeros on every call would cost as much as the copy itself.
    out.resize(static_cast<std::size_t>(n) * m_length);
    const off_t base = static_cast<off_t>((first - 1) * static_cast<std::int64_t>(m_length));
    std::size_t done = 0;
    while (done < out.size()) {
        if (recordIoFails(RecordIoStep::Read)) {
            errno = EIO;
        } else {
            const ssize_t got = ::pread(m_fd, out.data() + done, out.size() - done, base + static_cast<off_t>(done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got > 0) {
                done += static_cast<std::size_t>(got);
                continue;
            }
            if (got == 0)
                errno = EIO; // shorter than its size said, though we hold it
        }
        fail(systemError("read", m_name, errno));
        out.clear();
        return -1;
    }
    return n;
}

bool RecordFile::write(std::int64_t n, std::string_view bytes)
{
    // No holes: a record can only replace one that exists or extend the file by one.
    if (m_fd < 0 || bytes.size() != m_length || n < 1)
        return fail("write of record " + std::to_string(n) + " refused");
    const std::int64_t total = count();
    if (total < 0)
        return false;
    if (n > total + 1)
        return fail("write of record " + std::to_string(n) + " refused");
    if (!writeAll(m_fd, bytes, static_cast<off_t>((n - 1) * static_cast<std::int64_t>(m_length))))
        return fail(systemError("write", m_name, errno));
    return true;
}

bool RecordFile::swapIn(const std::filesystem::path& prepared, bool writeBytes, std::string_view bytes)
{
    if (m_fd < 0)
        return fail("replace: the file is not open");
    if (writeBytes && ::unlink(prepared.c_str()) != 0 && errno != ENOENT)
        return fail(systemError("remove", prepared, errno));
    const int fd = writeBytes ? ::open(prepared.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666)
                              : ::open(prepared.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return fail(systemError("create", prepared, errno));
    auto discard = [&](const char* what, int err) {
        ::close(fd);
        if (writeBytes)
            ::unlink(prepared.c_str());
        return fail(systemError(what, writeBytes ? prepared : m_name, err));
    };
    // Locked before it takes the name, so nobody can have it before this file is closed.
    if (!lockWhole(fd))
        return discard("lock", errno);
    struct stat old {};
    if (::fstat(m_fd, &old) == 0)
        (void)::fchmod(fd, old.st_mode & 07777); // a shared folder's access rights stay
    if (writeBytes && !writeAll(fd, bytes, 0))
        return discard("write", errno);
    if (recordIoFails(RecordIoStep::Flush))
        return discard("flush", EIO);
    if (::fsync(fd) != 0)
        return discard("flush", errno);
    if (recordIoFails(RecordIoStep::Rename))
        return discard("replace", EIO);
    if (::rename(prepared.c_str(), m_name.c_str()) != 0)
        return discard("replace", errno);
    // The name is the new file now; an opener still waiting on the old one finds it replaced.
    ::close(std::exchange(m_fd, fd));
    if (const int err = flushFolder(m_name))
        return fail(systemError("flush the folder of", m_name, err) + " (the new contents are in place)");
    return true;
}

} // namespace horavia

#endif
