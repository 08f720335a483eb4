#pragma once
// Backup and restore runs over the data folder, as the two dialogs start them.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "backup/archive.h"
#include "records/records.h"

namespace horavia {

inline constexpr std::string_view BackupArchiveName = "timesheets.zip";
// Every data file of the folder a backup takes and a restore brings back, in this order:
// list files first, then entry files. A new kind of data file is added here; the store's
// own side files (journal and note) never match.
inline constexpr std::string_view DataFilePatterns[] = {"*.dat", "*.hvt"};
inline constexpr std::string_view EntryFilePattern = "*.hvt";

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
// `detail`, when given, gets the file and the system's reason of the first failure.
ZipResult BackupDataFiles(const std::filesystem::path& archive, const std::filesystem::path& dataFolder,
                          AddDetail* detail = nullptr);

// Extracts the list files, then the entry files, from `archive` into `dataFolder`.
// Every file is unpacked and every target locked before the first is replaced, so a
// damaged archive or a file another machine holds (InUse) leaves the folder as it was.
// An archive that yields no data file at all is a failure: nothing was restored.
ZipResult RestoreDataFiles(const std::filesystem::path& archive, const std::filesystem::path& dataFolder);

// A restore that first saves the files it replaces.
struct RestoreRun {
    // Where the files the restore replaces are saved, as an archive of their own, before the
    // first is replaced; nothing is saved when empty.
    std::filesystem::path saveFolder;
    Date day{}; // names that archive
    // Told back:
    std::filesystem::path saved; // that archive; empty when the restore replaced no file
    bool saveFailed = false;     // it could not be written, so nothing was restored
    std::string file;            // the file a failure concerns, when there is one
    std::string reason;          // and the system's words for it
};
ZipResult RestoreDataFiles(const std::filesystem::path& archive, const std::filesystem::path& dataFolder,
                           RestoreRun& run);

// The name, without ".zip", of the archive a restore on `day` saves the replaced files in.
std::string PreRestoreArchiveStem(const Date& day);

// What a restore would do to each entry file: lines in the archive against lines now in the folder.
struct EntryFileCounts {
    std::string name;
    std::int64_t inArchive = 0;
    std::int64_t inFolder = -1; // -1: the folder has no such file
};
struct RestorePreview {
    std::time_t made = 0; // when the archive's files were saved; 0 when it does not say
    std::vector<EntryFileCounts> entryFiles;
    std::size_t listFiles = 0;  // list files (*.dat) it holds
    std::size_t otherFiles = 0; // any other data files
};
// Reads the archive's directory (nothing is written) and the sizes of the folder's files.
ZipResult PreviewRestore(const std::filesystem::path& archive, const std::filesystem::path& dataFolder,
                         RestorePreview& preview);
// The question asked before a restore replaces anything.
std::string RestoreQuestion(std::string_view archive, const RestorePreview& preview);
// Local date and time as the program shows them: "17/12/2026 18:04".
std::string ShownDateTime(std::time_t when);

} // namespace horavia
