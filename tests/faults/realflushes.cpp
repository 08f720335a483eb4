// Stands in for the C library's fsync and fdatasync in this test program: counts each call by
// what it flushes, then makes the real system call.
#include "realflushes.h"

#include <atomic>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<long> g_files{0};
std::atomic<long> g_folders{0};

void count(int fd)
{
    // A restore's private staged copies (".~hv...") are flushed by the restore itself, outside
    // the record layer and its seam.
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
    if (n > 0 && std::string_view(path, static_cast<std::size_t>(n)).find("/.~hv") != std::string_view::npos)
        return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
        ++g_folders;
    else
        ++g_files;
}

} // namespace

extern "C" int fsync(int fd)
{
    count(fd);
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd)
{
    count(fd);
    return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

namespace horavia::test {

RealFlushes realFlushes()
{
    return {g_files.load(), g_folders.load()};
}

} // namespace horavia::test
