#pragma once
// Automatic backups: the first machine that starts the program on a day saves the data
// folder as Backup does, into a folder every machine agrees on, and keeps only the latest.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "records/recordfile.h"
#include "records/records.h"

namespace horavia {

// Kept in the data folder, so every machine sharing it reads the same. It is no data file
// of the office: backups leave it out, so a restore never brings back an old choice.
inline constexpr std::string_view AutoBackupSettingsName = "autobackup.hvs";
inline constexpr int DefaultAutoBackupKeep = 14;

struct AutoBackupSettings {
    static constexpr std::size_t kLength = 1024;
    static constexpr std::size_t kFolderWidth = 1011;
    bool enabled = false;
    std::string folder; // UTF-8
    int keep = DefaultAutoBackupKeep;
    Date lastMade{}; // the day the last automatic backup was made; all zero when none was
};

std::string encode(const AutoBackupSettings& s);
AutoBackupSettings decodeAutoBackupSettings(std::string_view bytes);

// The settings as kept in `dataFolder`; the defaults when there are none yet. `error` names
// the file and the reason when the status is not Ok.
FileStatus ReadAutoBackupSettings(const std::filesystem::path& dataFolder, AutoBackupSettings& out,
                                  std::string& error);
// Keeps what the user chose (box, folder, how many); the day mark stays as another machine
// may just have written it.
FileStatus SaveAutoBackupSettings(const std::filesystem::path& dataFolder, const AutoBackupSettings& chosen,
                                  std::string& error);

// "timesheets-auto-20261218.zip": the date sorts the names in the order they were made.
std::string AutoBackupArchiveName(const Date& day);
// Only archives this feature made are ever removed by it.
bool IsAutoBackupArchiveName(std::string_view name);

enum class AutoBackupOutcome {
    Off,         // not asked for in this data folder
    AlreadyMade, // another start made today's
    Busy,        // another machine is deciding or making it now
    Made,
    Failed, // told to the user; the next start tries again
};
struct AutoBackupReport {
    AutoBackupOutcome outcome = AutoBackupOutcome::Off;
    std::filesystem::path archive;              // made today
    std::vector<std::filesystem::path> removed; // older ones that went
    std::string message;                        // for the user when Failed
};

// Decides and makes `today`'s backup while holding the settings file's lock, so two
// machines starting at once cannot both make it; the day is noted there only once the
// archive is whole.
AutoBackupReport RunAutoBackup(const std::filesystem::path& dataFolder, const Date& today);

} // namespace horavia
