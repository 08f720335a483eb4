/*
 * Runs a helper program as a child process, through CreateProcessW on Windows and posix_spawn
 * elsewhere. The constructor starts it and keeps its handle or pid, which wait() gives up once it
 * has collected the exit code. Both kill() and the destructor finish through wait().
 */
#include "childprocess.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

namespace horavia::test {

#ifdef _WIN32

std::filesystem::path buildPath(const std::string& path)
{
    // "/b/x" becomes "Z:\b\x"; a path without a leading slash passes unchanged.
    if (!path.empty() && path.front() == '/') {
        std::string windows = "Z:" + path;
        for (char& ch : windows)
            if (ch == '/')
                ch = '\\';
        return windows;
    }
    return path;
}

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments)
{
    std::wstring command = L"\"" + program.wstring() + L"\"";
    for (const std::string& a : arguments)
        command += L" \"" + std::filesystem::path(a).wstring() + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // The command must be a writable buffer, since CreateProcessW may modify it.
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        CloseHandle(pi.hThread);
        m_process = pi.hProcess;
    }
}

bool ChildProcess::started() const
{
    return m_process != nullptr;
}

int ChildProcess::wait()
{
    if (m_process) {
        HANDLE h = static_cast<HANDLE>(m_process);
        DWORD code = 0;
        if (WaitForSingleObject(h, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(h, &code))
            m_exitCode = static_cast<int>(code);
        CloseHandle(h);
        // Cleared so that a second wait() returns the stored code instead of using a closed
        // handle.
        m_process = nullptr;
    }
    return m_exitCode;
}

void ChildProcess::kill()
{
    if (m_process)
        TerminateProcess(static_cast<HANDLE>(m_process), 137);
    wait();
}

#else

std::filesystem::path buildPath(const std::string& path)
{
    return path;
}

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments)
{
    std::vector<std::string> all{program.string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // These pointers reach into `all`, which must not change before the spawn.
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, all.front().c_str(), nullptr, nullptr, argv.data(), environ) == 0)
        m_pid = pid;
}

bool ChildProcess::started() const
{
    return m_pid > 0;
}

int ChildProcess::wait()
{
    if (m_pid > 0) {
        int status = 0;
        // A child ended by a signal fails WIFEXITED, so m_exitCode stays -1.
        if (waitpid(m_pid, &status, 0) == m_pid && WIFEXITED(status))
            m_exitCode = WEXITSTATUS(status);
        m_pid = -1;
    }
    return m_exitCode;
}

void ChildProcess::kill()
{
    // Without this check, a pid of -1 would signal every process the user may signal.
    if (m_pid > 0)
        ::kill(m_pid, SIGKILL);
    wait();
}

#endif

ChildProcess::~ChildProcess()
{
    // Blocks until a child still running ends by itself.
    wait();
}

} // namespace horavia::test
