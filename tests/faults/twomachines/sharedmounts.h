#pragma once
// Two machines on one share, on one test machine: the rig's file system (sharefs.cpp)
// mounted twice over one real folder, each mount with its own memory of names, absent names
// and attributes, and with locks that reach the real folder. Mounted for the life of the
// object and unmounted at its end, whatever the test did meanwhile.
//
//     test::SharedMounts share(dir.path());
//     HORAVIA_NEED_SHARED_MOUNTS(share);      // skipped (failed when CI=true) without FUSE
//     ... share.a() / "data" and share.b() / "data" are one folder seen by two machines ...

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace horavia::test {

// How long each mount trusts what it remembers, in seconds: long enough to outlast a test,
// as NFS's 30 to 60 seconds do.
struct CacheTimes {
    double entry = 60;    // a name found
    double negative = 60; // a name found absent
    double attr = 60;     // a file's size and times (still refetched on open and on locking)
};

class SharedMounts {
public:
    // The real folder is `scratch`/real, the machines' views `scratch`/machine-a and /machine-b.
    explicit SharedMounts(const std::filesystem::path& scratch, CacheTimes times = {});
    ~SharedMounts();
    SharedMounts(const SharedMounts&) = delete;
    SharedMounts& operator=(const SharedMounts&) = delete;

    // Empty when both mounts are up; else why the rig cannot run here.
    const std::string& unavailable() const { return m_unavailable; }
    const std::filesystem::path& real() const { return m_real; }
    const std::filesystem::path& a() const { return m_a; }
    const std::filesystem::path& b() const { return m_b; }

private:
    bool mount(const std::filesystem::path& at, int& pid, const CacheTimes& times);
    void unmount(const std::filesystem::path& at, int& pid);

    std::filesystem::path m_real, m_a, m_b;
    int m_pidA = -1, m_pidB = -1;
    std::string m_unavailable;
};

// Whether a rig that cannot run is a failure (CI=true: the machine is meant to have FUSE).
bool sharedMountsRequired();

} // namespace horavia::test

// Skips the test with the reason, or fails it where the rig must run.
#define HORAVIA_NEED_SHARED_MOUNTS(share)                                                                   \
    do {                                                                                                   \
        if (!(share).unavailable().empty()) {                                                              \
            if (::horavia::test::sharedMountsRequired())                                                   \
                FAIL() << "two mounts over one folder are needed here (CI=true): " << (share).unavailable(); \
            GTEST_SKIP() << "not run: " << (share).unavailable();                                          \
        }                                                                                                  \
    } while (false)
