#include "fileholder.h"

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

#ifndef HORAVIA_HOLD_FILE_EXE
#error "HORAVIA_HOLD_FILE_EXE must name the hold_file helper"
#endif

namespace horavia::test {

#ifdef _WIN32

namespace {
// The helper as Windows sees it. A cross build bakes in a Unix path; under Wine that
// path lives on drive Z:, and a bare "/..." would resolve against the current drive,
// which a test may have moved to its temporary folder on C:.
std::wstring holdFileExe()
{
    std::wstring exe = std::filesystem::path(HORAVIA_HOLD_FILE_EXE).wstring();
    if (!exe.empty() && exe.front() == L'/') {
        for (wchar_t& ch : exe)
            if (ch == L'/')
                ch = L'\\';
        exe = L"Z:" + exe;
    }
    return exe;
}
} // namespace

FileHolder::FileHolder(const std::filesystem::path& file)
{
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr;
    if (!CreatePipe(&inRead, &inWrite, &sa, 0) || !CreatePipe(&outRead, &outWrite, &sa, 0))
        return;
    SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = inRead;
    si.hStdOutput = outWrite;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    // An absolute path, so the holder opens the same file whatever its own current folder.
    const std::wstring target = std::filesystem::absolute(file).wstring();
    std::wstring cmd = L"\"" + holdFileExe() + L"\" \"" + target + L"\"";
    const BOOL ok = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    CloseHandle(inRead);
    CloseHandle(outWrite);
    if (!ok) {
        CloseHandle(inWrite);
        CloseHandle(outRead);
        return;
    }
    CloseHandle(pi.hThread);
    m_process = pi.hProcess;
    m_stdinWrite = inWrite;
    char buf[4] = {};
    DWORD total = 0;
    while (total < 4) {
        DWORD got = 0;
        if (!ReadFile(outRead, buf + total, 4 - total, &got, nullptr) || got == 0)
            break;
        total += got;
    }
    m_holding = total == 4 && std::string(buf, 4) == "held";
    CloseHandle(outRead);
}

void FileHolder::release()
{
    if (m_stdinWrite) {
        CloseHandle(static_cast<HANDLE>(m_stdinWrite));
        m_stdinWrite = nullptr;
    }
    if (m_process) {
        WaitForSingleObject(static_cast<HANDLE>(m_process), 30000);
        CloseHandle(static_cast<HANDLE>(m_process));
        m_process = nullptr;
    }
    m_holding = false;
}

#else

FileHolder::FileHolder(const std::filesystem::path& file)
{
    // Close-on-exec, so a holder started later does not inherit this one's pipe ends (it
    // would keep this holder's standard input open, and release() would never return).
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0)
        return;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string exe = HORAVIA_HOLD_FILE_EXE;
    const std::string path = file.string();
    char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        return;
    }
    m_pid = pid;
    m_stdinWrite = in[1];
    char buf[4];
    std::size_t got = 0;
    while (got < 4) {
        const ssize_t n = read(out[0], buf + got, 4 - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    close(out[0]);
    m_holding = got == 4 && std::string(buf, 4) == "held";
}

void FileHolder::release()
{
    if (m_stdinWrite >= 0) {
        close(m_stdinWrite);
        m_stdinWrite = -1;
    }
    if (m_pid > 0) {
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
    m_holding = false;
}

#endif

FileHolder::~FileHolder()
{
    release();
}

} // namespace horavia::test
