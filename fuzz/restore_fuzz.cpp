// The restore on arbitrary archive bytes, into a real folder: whatever the archive holds,
// the restore ends with a result, writes only plain list and entry files into the data
// folder itself (nothing beside it, no folders, no links), and leaves no scratch file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "backup/archive.h"

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace horavia;

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "restore fuzz: %s\n", what);
        std::abort();
    }
}

// One folder per process, holding the archive and the data folder.
const fs::path& workFolder()
{
    static const fs::path folder = [] {
        // In memory where there is such a folder: the restore flushes every file to disk.
        std::error_code ec;
        const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        const fs::path f = base / ("horavia-restore-fuzz-" + std::to_string(getpid()));
        fs::remove_all(f);
        fs::create_directories(f);
        std::atexit([] { std::error_code ec; fs::remove_all(workFolder(), ec); });
        return f;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fs::path archive = workFolder() / "in.zip";
    const fs::path dataFolder = workFolder() / "data";
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        check(out.good(), "cannot write the archive");
    }
    fs::create_directories(dataFolder);
    // A file that is in no archive must come through every restore untouched.
    {
        std::ofstream keep(dataFolder / "keep.txt", std::ios::binary);
        keep << "kept";
    }

    for (const char* pattern : {"*.dat", "*.hvt"})
        if (ExtractFromArchive(archive, dataFolder, pattern) != ZipResult::Ok)
            break;

    for (const auto& entry : fs::directory_iterator(workFolder())) {
        const std::string name = entry.path().filename().string();
        check(name == "in.zip" || name == "data", "something written beside the data folder");
    }
    for (const auto& entry : fs::directory_iterator(dataFolder)) {
        const std::string name = entry.path().filename().string();
        check(entry.is_regular_file() && !entry.is_symlink(), "a restored member is not a plain file");
        // The store keeps a journal and a note beside each file it restored into.
        const std::string data = MatchesPattern(name, "*.hva") || MatchesPattern(name, "*.hvj")
                                     ? name.substr(0, name.size() - 4)
                                     : name;
        check(data == "keep.txt" || MatchesPattern(data, "*.dat") || MatchesPattern(data, "*.hvt"),
              "a file that is neither a list nor an entry file was restored");
    }
    {
        std::ifstream keep(dataFolder / "keep.txt", std::ios::binary);
        std::string text;
        keep >> text;
        check(text == "kept", "a file outside the archive changed");
    }
    fs::remove_all(dataFolder);
    return 0;
}
