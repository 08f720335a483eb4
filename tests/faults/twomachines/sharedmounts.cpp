// Mounting and unmounting the rig's file system for a test (see sharedmounts.h).
#include "sharedmounts.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace horavia::test {
namespace {

// The fifth field of a mountinfo line is the mount point. It is compared as text, so the path must
// be absolute and free of symbolic links.
bool isMounted(const fs::path& at)
{
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        fields >> id >> parent >> device >> root >> point;
        if (point == at.string())
            return true;
    }
    return false;
}

// Runs a command and waits for it; its exit code, -1 when it could not run.
int run(const std::vector<std::string>& command)
{
    // The exit code is 127 when the program cannot be started, so a missing tool looks like a
    // failed one and the caller can go on to the next. Death by a signal gives -1.
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        std::vector<char*> argv;
        // The pointers lead into the strings of command, which live in the child until exec
        // replaces it.
        for (const std::string& a : command)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0)
            ::dup2(devnull, STDERR_FILENO);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits up to `timeout` for the process to end; true when it did.
bool reaped(int pid, std::chrono::milliseconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        // ECHILD means there is no such child left to wait for, which counts as ended. A result of
        // 0 means it is still running.
        if (r == pid || (r < 0 && errno == ECHILD))
            return true;
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

[[maybe_unused]] std::string seconds(double s)
{
    std::ostringstream out;
    out << s;
    return out.str();
}

} // namespace

bool sharedMountsRequired()
{
    const char* ci = std::getenv("CI");
    // Only the exact text "true" counts; unset, "1" or "TRUE" lets the tests be skipped.
    return ci && std::strcmp(ci, "true") == 0;
}

SharedMounts::SharedMounts(const fs::path& scratch, CacheTimes times)
{
    std::error_code ec;
    m_real = scratch / "real";
    m_a = scratch / "machine-a";
    m_b = scratch / "machine-b";
    for (const fs::path* p : {&m_real, &m_a, &m_b})
        fs::create_directories(*p, ec);
    // The kernel lists mount points with links resolved, so isMounted could miss a mount under a
    // linked scratch folder. This has to happen before mounting, while the paths are still plain
    // folders.
    m_a = fs::canonical(m_a, ec);
    m_b = fs::canonical(m_b, ec);
#ifndef HORAVIA_SHAREFS_EXE
    m_unavailable = "the rig's file system was not built (libfuse3-dev was missing)";
    (void)times;
#else
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        m_unavailable = std::string("no /dev/fuse (") + std::strerror(errno) + ")";
        return;
    }
    // If the first mount fails the second is not tried, and its pid is still -1, so unmounting it
    // does nothing. If only the second fails, the first is taken down too: the rig is both mounts
    // or none.
    if (!mount(m_a, m_pidA, times) || !mount(m_b, m_pidB, times)) {
        unmount(m_a, m_pidA);
        unmount(m_b, m_pidB);
    }
#endif
}

SharedMounts::~SharedMounts()
{
    unmount(m_a, m_pidA);
    unmount(m_b, m_pidB);
}

bool SharedMounts::mount(const fs::path& at, int& pid, const CacheTimes& times)
{
#ifdef HORAVIA_SHAREFS_EXE
    // The order is fixed by the command line of the helper: real folder, mount point, then the
    // entry, negative and attribute times.
    const std::vector<std::string> command = {HORAVIA_SHAREFS_EXE, m_real.string(), at.string(), seconds(times.entry),
                                              seconds(times.negative), seconds(times.attr)};
    pid = ::fork();
    if (pid < 0) {
        m_unavailable = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : command)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The helper stays in the foreground and does not report that it is ready, so the mount table
    // is polled every 5 ms, for up to 10 seconds.
    while (!isMounted(at)) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            // waitpid has already collected this child, and its number may be given to another
            // process. With -1, unmount neither waits for it nor signals it.
            pid = -1;
            m_unavailable = "the rig's file system could not mount " + at.string() + " (exit status " +
                            std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                            "; FUSE mounts need root or fusermount3)";
            return false;
        }
        if (std::chrono::steady_clock::now() > until) {
            // Here pid stays set, because the helper is still running: the constructor calls
            // unmount, which ends it.
            m_unavailable = "the rig's file system did not mount " + at.string() + " within 10 s";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
#else
    (void)at, (void)pid, (void)times;
    return false;
#endif
}

void SharedMounts::unmount(const fs::path& at, int& pid)
{
    if (pid < 0)
        return;
    // Each command runs only if the one before it failed: fusermount3, then umount, then a lazy
    // detach that works even while files are open.
    if (isMounted(at) && run({"fusermount3", "-u", "-q", at.string()}) != 0 && run({"umount", at.string()}) != 0)
        (void)run({"fusermount3", "-u", "-z", "-q", at.string()}); // still busy: detached
    // The helper ends by itself once unmounted. If it has not after 5 seconds it is killed, which
    // can leave a dead entry in the mount table, so the table is checked once more.
    if (!reaped(pid, std::chrono::seconds(5))) {
        ::kill(pid, SIGKILL);
        reaped(pid, std::chrono::seconds(5));
        if (isMounted(at))
            (void)run({"umount", "-l", at.string()});
    }
    // Makes a second call harmless, such as the destructor's after the constructor has cleaned up.
    pid = -1;
}

} // namespace horavia::test
