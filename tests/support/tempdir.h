#pragma once
// A fresh folder per test, removed afterwards; optionally made the current directory.

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace horavia::test {

class TempDir {
public:
    TempDir() : TempDir(std::filesystem::temp_directory_path()) {}
    explicit TempDir(const std::filesystem::path& base)
    {
        std::random_device rd;
        for (int attempt = 0; attempt < 100; ++attempt) {
            auto candidate = base / ("horavia-test-" + std::to_string(rd()) + std::to_string(rd()));
            if (std::filesystem::create_directory(candidate)) {
                m_path = candidate;
                break;
            }
        }
    }
    ~TempDir()
    {
        std::error_code ec;
        if (m_entered)
            std::filesystem::current_path(m_previous, ec);
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Where flushing to disk costs nothing (a memory file system), for tests that replace a
    // file a thousand times; the usual temporary folder where there is none.
    static std::filesystem::path quickBase()
    {
        std::error_code ec;
#ifdef _WIN32
        const std::filesystem::path shm = "Z:\\dev\\shm"; // Wine's view of the Linux one
#else
        const std::filesystem::path shm = "/dev/shm";
#endif
        return std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
    }

    const std::filesystem::path& path() const
    {
        return m_path;
    }
    std::filesystem::path operator/(const std::string& name) const
    {
        return m_path / name;
    }

    // Makes this folder the current directory until the TempDir goes away.
    void enter()
    {
        if (!m_entered)
            m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_path);
        m_entered = true;
    }

    void writeFile(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(m_path / name, std::ios::binary) << bytes;
    }
    std::string readFile(const std::string& name) const
    {
        std::ifstream in(m_path / name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path m_path;
    std::filesystem::path m_previous;
    bool m_entered = false;
};

} // namespace horavia::test
