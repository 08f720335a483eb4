#pragma once
// The uninstaller's run sequence: the start-up decided by the program's own file name, the removal
// that works through the script's sections, the closing dialog and the clean-up batch file.

#include "actions.h"
#include "platform.h"
#include "uninstallui.h"

#include <string>
#include <vector>

namespace horavia::uninstall {

inline constexpr const char* kInstalledProgram = "Uninstall.exe";
inline constexpr const char* kInstalledScript = "Uninstall.ini";
inline constexpr const char* kWorkingProgram = "QVUninstall.exe";
inline constexpr const char* kWorkingScript = "QVUninstall.ini";
inline constexpr const char* kCleanupBatch = "QVCommand.bat";
inline constexpr const char* kInitialCaption = "Uninstall";
inline constexpr const char* kInitialTitle = "Quillon Uninstaller";
// Shown instead of working with a cut path, which would name another folder (a drive root at worst).
inline constexpr const char* kProgramPathTooLong =
    "The path of the uninstall program is too long. Nothing was removed.";
inline constexpr const char* kTempPathTooLong =
    "The path of the folder for temporary files is too long (more than 255 characters). Nothing was removed.";

// Shown when the copies in the folder for temporary files cannot be made or started.
inline constexpr const char* kCopyFailedStart = "The uninstall program could not be copied to the folder for temporary files (";
inline constexpr const char* kCopyFailedEnd = "). Nothing was removed.";
inline constexpr const char* kStartFailedStart = "The copy of the uninstall program (";
inline constexpr const char* kStartFailedEnd = ") could not be started. Nothing was removed.";

// The clean-up batch file: deletes the working copy (waiting while it still runs), the script copy
// and itself, all named without a folder.
std::string cleanupBatchText();

struct StartUp {
    bool showWindow = false; // false: the program ends without showing its window
    std::string prefix;      // folder (with separator) of the working script and the batch file
};

class Uninstaller {
public:
    Uninstaller(Platform& platform, UninstallUi& ui);

    StartUp startUp();
    // Runs the removal with the working script under `prefix`, then the closing dialog and the
    // clean-up. Returns when the window is to close.
    void runRemoval(const std::string& prefix);

private:
    std::string message(const std::string& key) const;
    std::string general(const std::string& key) const;
    void notFound(const std::string& path);
    void stop(const std::string& text);
    void runSection(const struct SectionStep& step);
    void closingDialog();
    void cleanUp(const std::string& prefix);

    Platform& m_platform;
    UninstallUi& m_ui;
    std::string m_script;
    std::string m_caption;
    // What the script names that is still there: the closing dialog never claims a whole removal then.
    std::vector<LeftItem> m_left;
};

} // namespace horavia::uninstall
