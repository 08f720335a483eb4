#include "wiring.h"

#include <memory>

#include "backup/forms/backupforms.h"
#include "hourstoday/forms/hourstodaywindow.h"
#include "invoice/forms/invoiceform.h"
#include "lists/forms/listforms.h"
#include "mainwin/forms/aboutdialog.h"
#include "timesheet/forms/listformhooks.h"
#include "timesheet/forms/timesheetform.h"

namespace horavia {

MainCommands wireProgram(std::function<Shell&()> frame)
{
    // Each list form reopens the entry form opened last when it closes.
    auto hooks = std::make_shared<ListFormHooks>();
    hooks->openClients = [frame] { lists::openAddClient(frame()); };
    hooks->openCategories = [frame] { lists::openAddCategory(frame()); };
    hooks->openEmployees = [frame] { lists::openAddEmployee(frame()); };
    hooks->execJobs = [frame](QWidget* entryForm) { lists::execAddJob(frame(), entryForm); };

    // The report window is not part of the program yet: its entry stays disabled rather
    // than pretend to work.
    MainCommands commands;
    commands.postTimesheet = [frame, hooks] { openTimesheetForm(frame(), *hooks); };
    commands.postInvoice = [frame, hooks] { openInvoiceForm(frame(), *hooks); };
    commands.backup = [frame] { execBackup(frame()); };
    commands.restore = [frame] { execRestore(frame()); };
    commands.about = [frame] { execAbout(frame()); };
    commands.hoursToday = [frame] { openHoursToday(frame()); };
    return commands;
}

} // namespace horavia
