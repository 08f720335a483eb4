#pragma once
// Backup and restore runs over the data folder, as the two dialogs start them.

#include <filesystem>
#include <string>
#include <string_view>

#include "backup/archive.h"

namespace horavia {

inline constexpr std::string_view BackupArchiveName = "timesheets.zip";
// List files first, then entry files.
inline constexpr std::string_view DataFilePatterns[] = {"*.dat", "*.hvt"};

// `folder` and `name` joined by the system's separator, added only when `folder` does
// not already end in one.
std::string JoinFolder(std::string_view folder, std::string_view name);

// Where a backup into `folder` is written.
inline std::string BackupArchivePath(std::string_view folder)
{
    return JoinFolder(folder, BackupArchiveName);
}

// True when the last three characters are "zip" in any case: the restore needs a chosen archive.
bool NamesZipArchive(std::string_view path);

// Deletes an old archive of that path, then adds the list files and the entry files of
// `dataFolder`. Both passes run; the result is the first failure, or Ok. A folder with no
// data file at all leaves no archive behind, which is a failure too.
ZipResult BackupDataFiles(const std::filesystem::path& archive, const std::filesystem::path& dataFolder);

// Extracts the list files, then the entry files, from `archive` into `dataFolder`.
// Every file is unpacked and every target locked before the first is replaced, so a
// damaged archive or a file another machine holds (InUse) leaves the folder as it was.
// An archive that yields no data file at all is a failure: nothing was restored.
ZipResult RestoreDataFiles(const std::filesystem::path& archive, const std::filesystem::path& dataFolder);

} // namespace horavia
