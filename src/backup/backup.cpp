#include "backup.h"

#include <system_error>

#include "records/formhelpers.h"

namespace fs = std::filesystem;

namespace horavia {
namespace {

bool isSeparator(char c)
{
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

} // namespace

std::string JoinFolder(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    if (path.empty() || !isSeparator(path.back()))
        path += static_cast<char>(fs::path::preferred_separator);
    path += name;
    return path;
}

bool NamesZipArchive(std::string_view path)
{
    if (path.size() < 3)
        return false;
    const std::string_view tail = path.substr(path.size() - 3);
    for (std::size_t i = 0; i < 3; ++i) {
        const char c = tail[i];
        if (c != "zip"[i] && c != "ZIP"[i])
            return false;
    }
    return true;
}

ZipResult BackupDataFiles(const fs::path& archive, const fs::path& dataFolder)
{
    // The new archive must hold nothing of the old one.
    if (FileExists(archive)) {
        std::error_code ec;
        fs::remove(archive, ec);
        if (ec)
            return ZipResult::OldArchiveNotRemoved;
    }
    ZipResult first = ZipResult::Ok;
    for (const std::string_view pattern : DataFilePatterns) {
        const ZipResult r = AddToArchive(archive, dataFolder, pattern);
        if (first == ZipResult::Ok)
            first = r;
    }
    // Both passes had nothing to add: telling the user the files were saved would be false.
    if (first == ZipResult::Ok && !FileExists(archive))
        return ZipResult::NothingToBackUp;
    return first;
}

ZipResult RestoreDataFiles(const fs::path& archive, const fs::path& dataFolder)
{
    // Both patterns in one go: a file in use refuses the whole restore before anything is replaced.
    std::size_t restored = 0;
    const ZipResult r = ExtractFromArchive(archive, dataFolder, DataFilePatterns, &restored);
    if (r != ZipResult::Ok)
        return r;
    // Some other zip was chosen: saying the files were restored would be false.
    return restored == 0 ? ZipResult::NothingToRestore : ZipResult::Ok;
}

} // namespace horavia
