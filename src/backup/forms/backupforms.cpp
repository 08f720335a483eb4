/*
 * Opens the backup and restore dialogs on the stack with the system's drives; each call returns
 * once its dialog has been closed.
 */
#include "backupforms.h"

#include "backup/forms/browselists.h"
#include "backup/forms/backupdialog.h"
#include "backup/forms/restoredialog.h"
#include "records/forms/shell.h"

namespace horavia {

void execBackup(Shell& shell)
{
    BackupDialog form(shell, systemDrives(), shell.dialogParent());
    form.exec();
}

void execRestore(Shell& shell)
{
    RestoreDialog form(shell, systemDrives(), shell.dialogParent());
    form.exec();
}

} // namespace horavia
