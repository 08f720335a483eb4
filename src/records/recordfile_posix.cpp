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

// Starts writing a range of the file to disk without waiting for it: a large rewrite then
// keeps the disk busy while it copies on, instead of leaving everything to its flush.
void hintWriteback(int fd, std::int64_t offset, std::int64_t length)
{
#ifdef __linux__
    (void)::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
#else
    (void)fd, (void)offset, (void)length;
#endif
}

std::string failure(const std::string& what, const std::filesystem::path& name, int err)
{
    return systemError(what, name, err);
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

bool RecordFile::askFlush()
{
    if (recordIoFails(RecordIoStep::Flush) || recordIoChangeRefused({Change::Flush, m_name}))
        return fail(systemError("flush", m_name, EIO));
    return true;
}

bool RecordFile::syncData()
{
    if (::fdatasync(m_fd) != 0)
        return fail(systemError("flush", m_name, errno));
    return true;
}

void RecordFile::startWriteback(std::int64_t offset, std::int64_t length)
{
    hintWriteback(m_fd, offset, length);
}

namespace sidefile {

namespace {
constexpr std::size_t kDirectAlign = 4096;
}

Output::~Output()
{
    if (m_fd >= 0)
        ::close(m_fd);
    std::free(m_block);
}

std::string Output::create(const std::filesystem::path& name, const std::filesystem::path& like, bool reuse)
{
    m_name = name;
    m_written = 0;
    m_reuse = reuse;
    if (recordIoChangeRefused({Change::Open, name}))
        return failure("create", name, EIO);
    constexpr int kFlags = O_WRONLY | O_CREAT | O_CLOEXEC;
#ifdef O_DIRECT
    m_block = static_cast<char*>(std::aligned_alloc(kDirectAlign, kJournalChunk));
    m_fd = m_block ? ::open(name.c_str(), kFlags | O_DIRECT, 0600) : -1;
    m_direct = m_fd >= 0;
    if (!m_direct) // a file system without direct writes (a memory one, some network shares)
#endif
        m_fd = ::open(name.c_str(), kFlags, 0600);
    if (m_fd < 0)
        return failure("create", name, errno);
    // Emptied as a step of its own, so that the change seam can tell it apart from the creation.
    if (!reuse) {
        const bool refused = recordIoChangeRefused({Change::Truncate, name, 0});
        if (refused || ::ftruncate(m_fd, 0) != 0)
            return failure("empty", name, refused ? EIO : errno);
    }
    struct stat st {};
    if (::stat(like.c_str(), &st) == 0)
        (void)::fchmod(m_fd, st.st_mode & 0666);
    // Over a spare, through the cache: its space is allocated already, and writing it back as
    // each run arrives keeps the disk busy while the next is read, where direct writes would
    // wait for each run in turn.
    if (reuse && ::fstat(m_fd, &st) == 0 && st.st_size > 0)
        stopDirect();
    return {};
}

void Output::stopDirect()
{
#ifdef O_DIRECT
    if (m_direct)
        (void)::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_DIRECT);
#endif
    m_direct = false;
}

std::string Output::put(const char* bytes, std::size_t size)
{
    if (recordIoChangeRefused({Change::Write, m_name, m_written, std::string_view(bytes, size)}))
        return failure("write", m_name, EIO);
    if (!writeAll(m_fd, std::string_view(bytes, size), static_cast<off_t>(m_written))) {
        if (!m_direct || errno != EINVAL)
            return failure("write", m_name, errno);
        // Direct writes refused after all: the same bytes, through the cache.
        stopDirect();
        if (!writeAll(m_fd, std::string_view(bytes, size), static_cast<off_t>(m_written)))
            return failure("write", m_name, errno);
    }
    if (!m_direct)
        hintWriteback(m_fd, m_written, static_cast<std::int64_t>(size));
    m_written += static_cast<std::int64_t>(size);
    return {};
}

// Writes the gathered whole blocks; with `all`, the last part block too, through the cache
// since a direct write takes whole blocks only.
std::string Output::drain(bool all)
{
    const std::size_t whole = m_blockFill / kDirectAlign * kDirectAlign;
    if (whole > 0)
        if (std::string err = put(m_block, whole); !err.empty())
            return err;
    std::memmove(m_block, m_block + whole, m_blockFill - whole);
    m_blockFill -= whole;
    if (all && m_blockFill > 0) {
        stopDirect();
        if (std::string err = put(m_block, m_blockFill); !err.empty())
            return err;
        m_blockFill = 0;
    }
    return {};
}

std::string Output::write(std::string_view bytes)
{
    if (!m_direct)
        return put(bytes.data(), bytes.size());
    while (!bytes.empty()) {
        const std::size_t take = std::min(bytes.size(), kJournalChunk - m_blockFill);
        std::memcpy(m_block + m_blockFill, bytes.data(), take);
        m_blockFill += take;
        bytes.remove_prefix(take);
        if (m_blockFill == kJournalChunk)
            if (std::string err = drain(false); !err.empty())
                return err;
        if (!m_direct) { // refused: what is left goes through the cache
            if (std::string err = drain(true); !err.empty())
                return err;
            return put(bytes.data(), bytes.size());
        }
    }
    return {};
}

std::string Output::finish()
{
    std::string err = m_direct ? drain(true) : std::string();
    // What an earlier, longer file left past the end goes; what was written over stays allocated.
    if (err.empty() && m_reuse) {
        const bool refused = recordIoChangeRefused({Change::Truncate, m_name, m_written});
        if (refused || ::ftruncate(m_fd, static_cast<off_t>(m_written)) != 0)
            err = failure("set the size of", m_name, refused ? EIO : errno);
    }
    if (err.empty() && (recordIoFails(RecordIoStep::Flush) || recordIoChangeRefused({Change::Flush, m_name})))
        err = failure("flush", m_name, EIO);
    else if (err.empty() && ::fsync(m_fd) != 0)
        err = failure("flush", m_name, errno);
    if (::close(std::exchange(m_fd, -1)) != 0 && err.empty() && errno != EINTR)
        err = failure("close", m_name, errno);
    return err;
}

std::string readInChunks(const std::filesystem::path& name, bool& exists,
                         const std::function<bool(std::string_view)>& each)
{
    exists = false;
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? std::string() : failure("open", name, errno);
    exists = true;
    std::string buffer(kJournalChunk, '\0');
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int err = errno;
            ::close(fd);
            return failure("read", name, err);
        }
        if (got == 0 || !each(std::string_view(buffer.data(), static_cast<std::size_t>(got))))
            break;
    }
    ::close(fd);
    return {};
}

InPlaceWrite::~InPlaceWrite()
{
    (void)close();
}

std::string InPlaceWrite::write(const std::filesystem::path& name, const std::filesystem::path& like,
                                std::string_view bytes)
{
    (void)close();
    m_name = name;
    m_created = false;
    if (recordIoChangeRefused({Change::Open, name}))
        return failure("open", name, EIO);
    int fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        m_created = fd >= 0;
    }
    if (fd < 0)
        return failure("open", name, errno);
    m_fd = fd;
    struct stat st {};
    if (m_created && ::stat(like.c_str(), &st) == 0)
        (void)::fchmod(fd, st.st_mode & 0666);
    // Only the change seam is asked here, not the step faults: a test failing every write or
    // flush of the record file means that file's, and this side file has failures of its own.
    const auto put = [&] {
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return n == 0 ? EIO : errno;
            done += static_cast<std::size_t>(n);
        }
        return 0;
    };
    const auto size = static_cast<std::int64_t>(bytes.size());
    if (::fstat(fd, &st) != 0)
        return failure("size of", name, errno);
    if (st.st_size != size && recordIoChangeRefused({Change::Truncate, name, size}))
        return failure("set the size of", name, EIO);
    if (st.st_size != size && ::ftruncate(fd, static_cast<off_t>(size)) != 0)
        return failure("set the size of", name, errno);
    if (recordIoChangeRefused({Change::Write, name, 0, bytes}))
        return failure("write", name, EIO);
    if (const int e = put())
        return failure("write", name, e);
    if (recordIoChangeRefused({Change::Flush, name}))
        return failure("flush", name, EIO);
    return {};
}

std::string InPlaceWrite::flush()
{
    if (::fdatasync(m_fd) != 0)
        return failure("flush", m_name, errno);
    return {};
}

std::string InPlaceWrite::close()
{
    if (m_fd < 0)
        return {};
    if (::close(std::exchange(m_fd, -1)) != 0 && errno != EINTR)
        return failure("close", m_name, errno);
    return {};
}

std::string writeInPlace(const std::filesystem::path& name, const std::filesystem::path& like,
                         std::string_view bytes)
{
    InPlaceWrite file;
    std::string err = file.write(name, like, bytes);
    if (err.empty())
        err = file.flush();
    if (std::string closed = file.close(); err.empty())
        err = std::move(closed);
    return err.empty() && file.created() ? flushFolderOf(name) : err;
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
