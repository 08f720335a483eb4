#include "backupforms.h"

#include "backup/forms/browselists.h"
#include "backup/forms/dzform1.h"
#include "backup/forms/dzform2.h"
#include "records/forms/shell.h"

namespace horavia {

void execBackup(Shell& shell)
{
    DZFORM1 form(shell, systemDrives(), shell.dialogParent());
    form.exec();
}

void execRestore(Shell& shell)
{
    DZForm2 form(shell, systemDrives(), shell.dialogParent());
    form.exec();
}

} // namespace horavia
