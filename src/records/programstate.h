#pragma once
// What several windows share during one run. Held once by the program and passed by
// reference to whatever needs it.

#include <filesystem>
#include <optional>
#include <string>

namespace horavia {

enum class EntryFormKind { None, Timesheet, Invoice };

struct ProgramState {
    // Where the program file lives; "saveddir.dat" and "employee.dat" are kept here
    // (or in the user's configuration folder when this one cannot be written).
    std::filesystem::path ProgramFolder;
    // Where "saveddir.dat" and "employee.dat" actually are: ProgramFolder, or the user's
    // configuration folder when ProgramFolder cannot be written. Set before the start window.
    std::filesystem::path InstallationFolder;
    // The data folder the start window proposes when none was saved; empty for the folder the
    // window starts in. Made when the user confirms it.
    std::filesystem::path ProposedDataFolder;

    std::string SavedDataPath;                       // as saved, trailing spaces included
    std::string EntryFileName;                       // bare name picked at start-up; empty when none
    std::optional<std::string> PersonalisedEmployee; // set when the machine is tied to one employee
    bool ExactNameOnly = false;                      // stored setting
    bool ShowMarkedItems = false;                    // session switch, reset when the main window loads
    EntryFormKind ActiveEntryForm = EntryFormKind::None;
    bool RefreshPending = false;
    std::string VersionText;
};

// Where the per-installation files ("saveddir.dat", "employee.dat", settings) live.
inline std::filesystem::path installationFolder(const ProgramState& state)
{
    return state.InstallationFolder.empty() ? state.ProgramFolder : state.InstallationFolder;
}

} // namespace horavia
