// Record files on POSIX systems: an open-file-description lock for the exclusive open;
// rewrites change the file in place (see recordjournal.h).
#ifndef _WIN32

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "posixio.h"
#include "recordfault.h"
#include "recordfile.h"

namespace horavia {
namespace {

using posixio::hintWriteback;
using posixio::systemError;
using posixio::writeAll;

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

using Change = RecordIoChange::Kind;

} // namespace

FileStatus RecordFile::openHandle(const std::filesystem::path& name, bool& created)
{
    close();
    m_stateUnknown = false;
    created = false;
    // The file is never replaced or removed by anyone holding it, so the file we lock is
    // the file of that name.
    if (recordIoChangeRefused({Change::Open, name})) {
        m_error = systemError("open", name, EIO);
        return FileStatus::Failed;
    }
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
    m_fd = fd;
    m_name = name;
    return FileStatus::Ok;
}

FileStatus RecordFile::lockAndRecover()
{
    (void)recordIoFails(RecordIoStep::Opened);
    if (!lockWhole(m_fd)) {
        const int err = errno;
        closeHandle();
        m_error = systemError("lock", m_name, err);
        return (err == EAGAIN || err == EACCES) ? FileStatus::InUse : FileStatus::Failed;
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
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

sidefile::Native RecordFile::handle() const
{
    return m_fd;
}

FileIdentity RecordFile::identity() const
{
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return {};
    return {1, static_cast<std::uint64_t>(st.st_ino)};
}

// Opened through a link, the file's side files are still beside the file itself, where an
// open by its own name looks for them.
std::filesystem::path RecordFile::finalName() const
{
    struct stat st {};
    if (::lstat(m_name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return m_name;
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(m_name, ec);
    struct stat mine {}, there {};
    if (ec || ::fstat(m_fd, &mine) != 0 || ::stat(real.c_str(), &there) != 0 || mine.st_dev != there.st_dev ||
        mine.st_ino != there.st_ino)
        return m_name;
    return real;
}

bool RecordFile::isOpen() const
{
    return m_fd >= 0;
}

bool RecordFile::close()
{
    m_journal.close();
    m_note.close();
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
    if (!readAt((first - 1) * static_cast<std::int64_t>(m_length), out.data(), out.size())) {
        out.clear();
        return -1;
    }
    return n;
}

bool RecordFile::readAt(std::int64_t offset, char* into, std::size_t size) const
{
    std::size_t done = 0;
    while (done < size) {
        if (recordIoFails(RecordIoStep::Read)) {
            errno = EIO;
        } else {
            const ssize_t got =
                ::pread(m_fd, into + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got > 0) {
                done += static_cast<std::size_t>(got);
                continue;
            }
            if (got == 0)
                errno = EIO; // shorter than its size said, though we hold it
        }
        return fail(systemError("read", m_name, errno));
    }
    return true;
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

void RecordFile::startWriteback(std::int64_t offset, std::int64_t length)
{
    hintWriteback(m_fd, offset, length);
}

} // namespace horavia

#endif
