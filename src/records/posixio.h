#pragma once
// The POSIX system calls the record file and its side files (journal, append note) share.
#ifndef _WIN32

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include "recordfault.h"

namespace horavia::posixio {

inline std::string systemError(const std::string& what, const std::filesystem::path& name, int err)
{
    return what + " " + name.string() + ": " + std::strerror(err);
}

// The whole of `bytes` at `base`, through the fault seam's write step.
inline bool writeAll(int fd, std::string_view bytes, off_t base)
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

// Starts writing a range of the file to disk without waiting for it: a large rewrite then
// keeps the disk busy while it copies on, instead of leaving everything to its flush.
inline void hintWriteback(int fd, std::int64_t offset, std::int64_t length)
{
#ifdef __linux__
    (void)::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
#else
    (void)fd, (void)offset, (void)length;
#endif
}

} // namespace horavia::posixio

#endif
