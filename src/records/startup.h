#pragma once
// Toolkit-free half of the start-up location window: where the per-installation files
// live, what the window shows for the current directory, and what OK stores and says.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modal.h"
#include "programstate.h"
#include "recordfile.h"

namespace horavia {

inline constexpr const char* kSavedDirFile = "saveddir.dat";
inline constexpr const char* kEmployeeFile = "employee.dat";

// The folder for "saveddir.dat" and "employee.dat": the program folder when the program can
// write there, otherwise `userFolder` (created on demand), so a system-wide install still
// remembers its location per user.
std::filesystem::path chooseInstallationFolder(const std::filesystem::path& programFolder,
                                               const std::filesystem::path& userFolder);

// What the start window proposes as the data folder on a first start: a visible folder in the
// user's documents when the per-installation files had to go to the user's own (hidden)
// configuration folder; nothing (the start folder itself) for a program folder that can be written.
std::filesystem::path proposedDataFolder(const ProgramState& state, const std::filesystem::path& documentsFolder);

// Record 1 of "employee.dat", stripped; nothing when the file holds no record or cannot be read.
std::optional<std::string> readPersonalisedEmployee(const std::filesystem::path& installationFolder);

// Record 1 of "saveddir.dat"; nothing when the file is empty or cannot be read.
std::optional<LocationRecord> readSavedLocation(const std::filesystem::path& installationFolder);
// The folder a saved record names: the first PathLength characters of Path.
std::string savedFolder(const LocationRecord& record);
// Writes record 1 of "saveddir.dat". A path longer than the field is stored cut, with a
// PathLength that matches what was stored. A picked entry file is remembered in a record 2 of
// the same layout (an earlier version reads record 1 only, and writes it alone).
FileStatus writeSavedLocation(const std::filesystem::path& installationFolder, const std::string& path,
                              LocationRecord* written = nullptr, const std::string& entryFile = {},
                              std::string* error = nullptr);
// The entry file remembered beside the saved location; empty when none was.
std::string readSavedEntryFile(const std::filesystem::path& installationFolder);

// What the window shows for one folder.
struct LocationView {
    std::filesystem::path folder;
    std::string text;                    // Text1: the folder's full path
    int pathLength = 0;                  // kept beside Text1, stored as PathLength
    std::vector<std::string> entryFiles; // File1: "*.hvt" in the folder, sorted
    std::string contents;                // Label7
    bool toCreate = false;               // a proposed folder that does not exist yet: OK makes it
};

// The "*.hvt" files of a folder (extension matched without regard to case), sorted.
std::vector<std::string> entryFilesIn(const std::filesystem::path& folder);

// Every window that works on an entry file starts from the same choice: the file picked at
// start-up (a bare name in the data folder) when there is one, otherwise a dialog with one
// "Timesheet Files (*.hvt)" filter opening in the saved data folder, whose answer must end
// in "hvt" (any case).
std::optional<std::filesystem::path> startUpEntryFile(const ProgramState& state);
FileDialogRequest entryFileDialog(const ProgramState& state, std::string title);
bool hasEntryFileExtension(std::string_view name);
// A name typed without any extension ("time01") gets ".hvt"; any other name is kept as it is.
std::string completedEntryFileName(std::string_view name);

// The view of the current directory.
LocationView describeCurrentFolder();

// Window load: reads the personalisation and the saved location and makes the saved folder
// current; every failure is silent and leaves the start folder (the installation folder) current.
LocationView LoadStartup(ProgramState& state);

// A change of folder in the window: makes it current. Nothing when it cannot be entered.
std::optional<LocationView> ChangeFolder(const std::filesystem::path& folder, std::string* error = nullptr);

struct ConfirmOutcome {
    bool accepted = false;             // false: the folder could not be entered; the window stays
    FileStatus saved = FileStatus::Ok; // storing the location for the next start
    std::optional<MessageRequest> problem; // to show before going on (or instead, when not accepted)
};
// OK: stores the shown folder, makes it the data folder and updates the program state.
ConfirmOutcome ConfirmLocation(ProgramState& state, const LocationView& shown);

// The message after the main window opens: which file entries go to; none when the data
// folder holds no entry file.
std::optional<MessageRequest> entryFileMessage(const ProgramState& state, const std::filesystem::path& dataFolder);

} // namespace horavia
