// The files beside a record file on POSIX systems (see recordjournal.h), and the only calls that
// make anything durable.
#ifndef _WIN32

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "posixio.h"
#include "recordfault.h"
#include "recordjournal.h"

namespace horavia {
namespace {

using Change = RecordIoChange::Kind;

std::string failure(const std::string& what, const std::filesystem::path& name, int err)
{
    return posixio::systemError(what, name, err);
}

// The data file's group and mode, so that every account that may use the data file may also
// use its side files; only what differs is set. Failures are no error: an account that is not
// the side file's owner may not change it, and the owner's own use sets it right.
void takeGroupAndMode(int fd, int like)
{
    struct stat mine {}, data {};
    if (::fstat(fd, &mine) != 0 || ::fstat(like, &data) != 0)
        return;
    if (mine.st_gid != data.st_gid)
        (void)::fchown(fd, static_cast<uid_t>(-1), data.st_gid);
    const mode_t want = data.st_mode & 0666;
    if ((mine.st_mode & 07777) != want)
        (void)::fchmod(fd, want);
}

constexpr int kOpen = O_RDWR | O_NOFOLLOW | O_CLOEXEC;

} // namespace

namespace durable {

std::string flushFile(sidefile::Native fd, const std::filesystem::path& name, bool stepFaults)
{
    if ((stepFaults && recordIoFails(RecordIoStep::Flush)) || recordIoChangeRefused({Change::Flush, name}))
        return failure("flush", name, EIO);
#ifdef __APPLE__
    // fsync alone leaves the bytes in the drive's cache there.
    if (::fcntl(fd, F_FULLFSYNC) == 0)
        return {};
#endif
    if (::fdatasync(fd) != 0)
        return failure("flush", name, errno);
    return {};
}

std::string flushFolderOf(const std::filesystem::path& file)
{
    if (recordIoChangeRefused({Change::FolderFlush, file}))
        return failure("flush the folder of", file, EIO);
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failure("flush the folder of", file, errno);
    int err = 0;
    // Folders that cannot be flushed this way (some network and memory file systems) keep
    // their names by other means; any other failure is one.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)
        err = errno;
    ::close(fd);
    return err ? failure("flush the folder of", file, err) : std::string();
}

} // namespace durable

namespace sidefile {

File::File(File&& other) noexcept
    : m_name(std::move(other.m_name)), m_writable(other.m_writable), m_created(other.m_created),
      m_fd(std::exchange(other.m_fd, -1))
{
}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        close();
        m_name = std::move(other.m_name);
        m_writable = other.m_writable;
        m_created = other.m_created;
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

bool File::isOpen() const
{
    return m_fd >= 0;
}

void File::close()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

std::string File::open(const std::filesystem::path& name, Native like, bool& inUse)
{
    close();
    inUse = false;
    m_name = name;
    m_created = false;
    m_writable = true;
    if (recordIoChangeRefused({Change::Open, name}))
        return failure("open", name, EIO);
    // A test may make the plain open answer "no such file", as a stale cache of names would.
    int fd = recordIoFails(RecordIoStep::Lookup) ? (errno = ENOENT, -1) : ::open(name.c_str(), kOpen);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(name.c_str(), kOpen | O_CREAT | O_EXCL, 0666);
        m_created = fd >= 0;
        if (fd < 0 && errno == EEXIST) // it was there after all: the create asked the server
            fd = ::open(name.c_str(), kOpen | O_CREAT, 0666);
    }
    if (fd < 0 && errno == ELOOP) {
        // A link: never ours, and following it would write wherever it points. Only the link goes,
        // and only once the name is seen to be one: a file system may answer ELOOP for other
        // reasons, and removing a real journal would lose the change it holds.
        struct stat named {};
        if (::lstat(name.c_str(), &named) != 0 || !S_ISLNK(named.st_mode))
            return failure("open", name, ELOOP);
        if (::unlink(name.c_str()) != 0)
            return failure("replace the link", name, errno);
        fd = ::open(name.c_str(), kOpen | O_CREAT | O_EXCL, 0666);
        m_created = fd >= 0;
    }
    if (fd < 0 && (errno == EACCES || errno == EPERM)) {
        // Someone else's, and not writable by us: readable perhaps, replaceable once its
        // content is no longer needed.
        fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        m_writable = false;
    }
    if (fd < 0)
        return failure("open", name, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno;
        ::close(fd);
        return S_ISREG(st.st_mode) ? failure("open", name, err)
                                   : name.string() + " is not a regular file; remove it so that it can be made anew";
    }
    m_fd = fd;
    if (m_writable)
        takeGroupAndMode(fd, like);
    return {};
}

std::string File::replace(Native like)
{
    close();
    if (recordIoChangeRefused({Change::Remove, m_name}))
        return failure("replace", m_name, EIO);
    if (::unlink(m_name.c_str()) != 0 && errno != ENOENT)
        return m_name.string() + " cannot be written or replaced by this user (" + std::strerror(errno) +
               "): give the users of the folder write access to it, or remove it";
    bool inUse = false;
    if (std::string err = open(m_name, like, inUse); !err.empty())
        return err;
    if (!m_writable)
        return m_name.string() + " cannot be written by this user: " + std::strerror(EACCES);
    std::string err = durable::flushFolderOf(m_name);
    if (err.empty())
        m_created = false;
    return err;
}

std::string File::readAt(std::int64_t offset, char* into, std::size_t size, std::size_t& got) const
{
    got = 0;
    while (got < size) {
        const ssize_t n = ::pread(m_fd, into + got, size - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failure("read", m_name, errno);
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return {};
}

std::string File::size(std::int64_t& bytes) const
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        return failure("size of", m_name, errno);
    bytes = static_cast<std::int64_t>(st.st_size);
    return {};
}

std::string File::writeAt(std::int64_t offset, std::string_view bytes, bool stepFaults)
{
    if (!m_writable)
        return failure("write", m_name, EACCES);
    if (recordIoChangeRefused({Change::Write, m_name, offset, bytes}))
        return failure("write", m_name, EIO);
    if (stepFaults) {
        if (!posixio::writeAll(m_fd, bytes, static_cast<off_t>(offset)))
            return failure("write", m_name, errno);
        return {};
    }
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::pwrite(m_fd, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return failure("write", m_name, n == 0 ? EIO : errno);
        done += static_cast<std::size_t>(n);
    }
    return {};
}

std::string File::truncate(std::int64_t size)
{
    if (recordIoChangeRefused({Change::Truncate, m_name, size}))
        return failure("set the size of", m_name, EIO);
    while (::ftruncate(m_fd, static_cast<off_t>(size)) != 0)
        if (errno != EINTR)
            return failure("set the size of", m_name, errno);
    return {};
}

std::string File::flush(bool stepFaults)
{
    return durable::flushFile(m_fd, m_name, stepFaults);
}

void File::startWriteback(std::int64_t offset, std::int64_t length)
{
    posixio::hintWriteback(m_fd, offset, length);
}

std::string remove(const std::filesystem::path& name)
{
    if (recordIoChangeRefused({Change::Remove, name}))
        return failure("remove", name, EIO);
    if (::unlink(name.c_str()) != 0 && errno != ENOENT)
        return failure("remove", name, errno);
    return {};
}

} // namespace sidefile

} // namespace horavia

#endif
