#pragma once
// Starts a helper program of this build as a separate process and waits for it.

#include <filesystem>
#include <string>
#include <vector>

namespace horavia::test {

class ChildProcess {
public:
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const;
    // Waits for the end; the exit code, or -1 when it never started or did not end normally.
    int wait();
    // Ends it at once, as a power cut or the task manager would (SIGKILL), and waits.
    void kill();

private:
#ifdef _WIN32
    void* m_process = nullptr;
#else
    int m_pid = -1;
#endif
    int m_exitCode = -1;
};

// A path baked in at build time, as the running system must see it: a cross build names
// a Unix path, which under Wine lives on drive Z:.
std::filesystem::path buildPath(const std::string& path);

} // namespace horavia::test
