// Record files on POSIX systems: an open-file-description lock for the exclusive open;
// rewrites change the file in place (see recordjournal.h).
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

std::string failure(const std::string& what, const std::filesystem::path& name, int err)
{
    return systemError(what, name, err);
}

using Change = RecordIoChange::Kind;

} // namespace

FileStatus RecordFile::open(const std::filesystem::path& name)
{
    close();
    m_stateUnknown = false;
    // The file is never replaced or removed by anyone holding it, so the file we lock is
    // the file of that name.
    if (recordIoChangeRefused({Change::Open, name})) {
        m_error = systemError("open", name, EIO);
        return FileStatus::Failed;
    }
    bool created = false;
    int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        created = fd >= 0;
        if (fd < 0 && errno == EEXIST) // another machine created it meanwhile
            fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
    }
    if (fd < 0) {
        const int err = errno;
        m_error = systemError("open", name, err);
        // On an SMB mount, a file that a Windows machine holds without sharing fails the
        // open itself with a sharing violation, which arrives as EBUSY.
        return (err == EBUSY || err == ETXTBSY) ? FileStatus::InUse : FileStatus::Failed;
    }
    // A new file is on disk only once its folder is: without this, a power cut could take
    // the file, and a line reported posted to it, with the folder's cache. Flushed before
    // the lock, so that whoever gets the file first finds it durable.
    if (created) {
        if (std::string err = sidefile::flushFolderOf(name); !err.empty()) {
            ::close(fd);
            m_error = std::move(err);
            return FileStatus::Failed;
        }
    }
    (void)recordIoFails(RecordIoStep::Opened);
    if (!lockWhole(fd)) {
        const int err = errno;
        ::close(fd);
        m_error = systemError("lock", name, err);
        return (err == EAGAIN || err == EACCES) ? FileStatus::InUse : FileStatus::Failed;
    }
    m_fd = fd;
    m_name = name;
    m_error.clear();
    if (!recover()) {
        closeHandle();
        return FileStatus::Failed;
    }
    return FileStatus::Ok;
}

void RecordFile::closeHandle()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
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
    const std::int64_t n = sizeForRead(first, howMany, out);
    if (n < 1)
        return n;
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

std::int64_t RecordFile::byteSize() const
{
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) {
        fail(systemError("size of", m_name, m_fd < 0 ? EBADF : errno));
        return -1;
    }
    return static_cast<std::int64_t>(st.st_size);
}

bool RecordFile::writeAt(std::int64_t offset, std::string_view bytes)
{
    if (recordIoChangeRefused({Change::Write, m_name, offset, bytes}))
        return fail(systemError("write", m_name, EIO));
    if (!writeAll(m_fd, bytes, static_cast<off_t>(offset)))
        return fail(systemError("write", m_name, errno));
    return true;
}

bool RecordFile::truncateTo(std::int64_t size)
{
    if (recordIoFails(RecordIoStep::Truncate) || recordIoChangeRefused({Change::Truncate, m_name, size}))
        return fail(systemError("set the size of", m_name, EIO));
    while (::ftruncate(m_fd, static_cast<off_t>(size)) != 0)
        if (errno != EINTR)
            return fail(systemError("set the size of", m_name, errno));
    return true;
}

bool RecordFile::flushData()
{
    if (recordIoFails(RecordIoStep::Flush) || recordIoChangeRefused({Change::Flush, m_name}))
        return fail(systemError("flush", m_name, EIO));
    if (::fdatasync(m_fd) != 0)
        return fail(systemError("flush", m_name, errno));
    return true;
}

namespace sidefile {

std::string writeFlushed(const std::filesystem::path& name, std::string_view bytes, const std::filesystem::path& like)
{
    if (recordIoChangeRefused({Change::Open, name}))
        return failure("create", name, EIO);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return failure("create", name, errno);
    // Emptied as a step of its own, so that the change seam can tell it apart from the creation.
    const bool refused = recordIoChangeRefused({Change::Truncate, name, 0});
    if (refused || ::ftruncate(fd, 0) != 0) {
        const int err = refused ? EIO : errno;
        ::close(fd);
        return failure("empty", name, err);
    }
    struct stat st {};
    if (::stat(like.c_str(), &st) == 0)
        (void)::fchmod(fd, st.st_mode & 0666);
    std::string err;
    if (recordIoChangeRefused({Change::Write, name, 0, bytes}))
        err = failure("write", name, EIO);
    else if (!writeAll(fd, bytes, 0))
        err = failure("write", name, errno);
    else if (recordIoFails(RecordIoStep::Flush) || recordIoChangeRefused({Change::Flush, name}))
        err = failure("flush", name, EIO);
    else if (::fsync(fd) != 0)
        err = failure("flush", name, errno);
    if (::close(fd) != 0 && err.empty() && errno != EINTR)
        err = failure("close", name, errno);
    return err;
}

std::string readWhole(const std::filesystem::path& name, std::string& out, bool& exists)
{
    out.clear();
    exists = false;
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? std::string() : failure("open", name, errno);
    exists = true;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int err = errno;
            ::close(fd);
            return failure("read", name, err);
        }
        if (got == 0)
            break;
        out.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return {};
}

std::string rename(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (recordIoChangeRefused({Change::Rename, from, 0, {}, &to}))
        return failure("rename", from, EIO);
    if (::rename(from.c_str(), to.c_str()) != 0)
        return failure("rename", from, errno);
    return {};
}

std::string remove(const std::filesystem::path& name)
{
    if (recordIoChangeRefused({Change::Remove, name}))
        return failure("remove", name, EIO);
    if (::unlink(name.c_str()) != 0 && errno != ENOENT)
        return failure("remove", name, errno);
    return {};
}

std::string flushFolderOf(const std::filesystem::path& file)
{
    if (recordIoChangeRefused({Change::FolderFlush, file}))
        return failure("flush the folder of", file, EIO);
    if (const int err = flushFolder(file))
        return failure("flush the folder of", file, err);
    return {};
}

} // namespace sidefile

} // namespace horavia

#endif
