#pragma once
// Holds a file open (and so locked) in a separate process, as another machine on the
// network would, until release() or destruction.

#include <filesystem>
#include <string>

namespace horavia::test {

class FileHolder {
public:
    // Starts the holder and waits until it has the file. recordLength is irrelevant to
    // the lock; it is passed for completeness.
    explicit FileHolder(const std::filesystem::path& file);
    ~FileHolder();
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;

    // True when the holder process opened the file and holds it.
    bool holding() const { return m_holding; }
    // Lets the file go and waits for the holder to end.
    void release();

private:
    bool m_holding = false;
#ifdef _WIN32
    void* m_process = nullptr;
    void* m_stdinWrite = nullptr;
#else
    int m_pid = -1;
    int m_stdinWrite = -1;
#endif
};

} // namespace horavia::test
