// The files beside a record file on POSIX systems: the rewrite's journal, written with direct
// writes where the file system allows, and the small files written over in place (the append
// note); see recordjournal.h.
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
#include "recordjournal.h"

namespace horavia {
namespace {

using posixio::hintWriteback;
using posixio::writeAll;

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
    return posixio::systemError(what, name, err);
}

using Change = RecordIoChange::Kind;

} // namespace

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
