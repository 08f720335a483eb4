#pragma once
// Opening the list forms from the entry forms' "Add/Amend" buttons.

class QWidget;

namespace horavia {
class Shell;
}

namespace horavia::lists {

// Borderless child windows of the frame. Closing one, by any means, reopens the entry
// form opened last (Shell::reopenEntryForm), which re-reads its lists.
QWidget* openAddClient(Shell& shell);
QWidget* openAddCategory(Shell& shell);
QWidget* openAddEmployee(Shell& shell);

// The job list as a modal dialog over `entryForm`, which stays open. After Save or
// Cancel the focus goes to the entry form's employee chooser ("Combo1") when it is
// enabled, else to its client chooser ("Combo2"). The caller refreshes its job chooser.
void execAddJob(Shell& shell, QWidget* entryForm);

} // namespace horavia::lists
