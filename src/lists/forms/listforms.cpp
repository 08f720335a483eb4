/*
 * Opens the list forms in two ways. The client, category and employee forms go through one helper
 * that hooks the close, loads the list and hands the form to the shell as a child window. The job
 * form runs inside a modal dialog on the stack, and the focus moves back into the entry form only
 * when Save or Cancel ended it.
 */
#include "listforms.h"

#include <QDialog>
#include <QVBoxLayout>

#include "employeeform.h"
#include "namelistform.h"
#include "records/forms/formkit.h"
#include "records/forms/shell.h"

namespace horavia::lists {
namespace {

QWidget* openChild(Shell& shell, ListFormBase* form)
{
    // The hook keeps a reference to the shell, so the shell must outlive the form.
    form->setOnClose([&shell] { shell.reopenEntryForm(); });
    form->load();
    QWidget* shown = shell.addChildWindow(form, true);
    CentreForm(shown);
    return shown;
}

void focusEntryChooser(QWidget* entryForm)
{
    if (!entryForm)
        return;
    auto* employees = entryForm->findChild<QWidget*>(QStringLiteral("Combo1"));
    auto* clients = entryForm->findChild<QWidget*>(QStringLiteral("Combo2"));
    // A disabled chooser cannot take the focus, hence the test before falling back to Combo2; if
    // neither is found the focus stays where it is.
    if (employees && employees->isEnabled())
        employees->setFocus();
    else if (clients)
        clients->setFocus();
}

} // namespace

QWidget* openAddClient(Shell& shell)
{
    return openChild(shell, new NameListForm(shell, NameListKind::Client));
}

QWidget* openAddCategory(Shell& shell)
{
    return openChild(shell, new NameListForm(shell, NameListKind::Category));
}

QWidget* openAddEmployee(Shell& shell)
{
    return openChild(shell, new EmployeeForm(shell));
}

void execAddJob(Shell& shell, QWidget* entryForm)
{
    QWidget* owner = entryForm ? entryForm : shell.dialogParent();
    QDialog dialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint);
    auto* form = new NameListForm(shell, NameListKind::Job, &dialog);
    // Closing the form leaves the pointer valid until the dialog goes out of scope at the end of
    // this function.
    form->setAttribute(Qt::WA_DeleteOnClose, false); // the dialog owns it
    dialog.setObjectName(QStringLiteral("AddJobDialog"));
    dialog.setWindowTitle(form->windowTitle());
    if (QWidget* frame = shell.dialogParent())
        dialog.setWindowIcon(frame->window()->windowIcon());
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(form);

    bool byButton = false;
    // The flag stays false when the dialog's own close button is used, and exec() returns before
    // the captured local goes away.
    QObject::connect(form, &ListFormBase::closedByButton, &dialog, [&byButton] { byButton = true; });
    form->load();
    dialog.adjustSize();
    CentreForm(&dialog);
    dialog.exec();
    if (byButton)
        focusEntryChooser(entryForm);
}

} // namespace horavia::lists
