/*
 * Runs the day's automatic backup for the current directory and speaks up only when it fails; if
 * the current directory can't be read, it gives up silently.
 */
#include "autobackupstart.h"

#include <filesystem>

#include "backup/autobackup.h"
#include "records/clock.h"
#include "records/forms/shell.h"

namespace horavia {

void runAutomaticBackupAtStart(Shell& shell)
{
    std::error_code ec;
    const std::filesystem::path dataFolder = std::filesystem::current_path(ec);
    if (ec)
        return;
    AutoBackupReport report;
    {
        // The guard's block closes before the message is shown.
        BusyGuard busy(shell.modal());
        report = RunAutoBackup(dataFolder, shell.clock().today());
    }
    if (report.outcome == AutoBackupOutcome::Failed)
        shell.modal().inform(report.message, "Automatic backup", MsgIcon::Exclamation);
}

} // namespace horavia
