// A private folder under the system's temporary folder, removed with everything in it when
// the object goes; the engines stage whole files there (zips in, zips out).
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace horavia::store {

class ScratchFolder {
public:
    // An empty path() when no folder could be made.
    ScratchFolder()
    {
        std::error_code ec;
        std::random_device random;
        for (int i = 0; i < 100; ++i) {
            // A made folder is never shared: a name taken already (by anyone) is passed over.
            m_path = std::filesystem::temp_directory_path(ec) / ("horavia-store-" + std::to_string(random()));
            if (!ec && std::filesystem::create_directory(m_path, ec))
                return;
        }
        m_path.clear();
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace horavia::store
