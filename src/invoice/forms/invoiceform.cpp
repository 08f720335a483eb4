/*
 * Builds the invoice variant of the shared entry form by adding an amount box, a batch panel and
 * the steps in which invoices differ. The base class holds the session and the common boxes.
 * Adding a line gathers the chooser texts and the amount and hands them to AddLine, which checks
 * them and fills a batch slot; recordFor later turns slot n into the record to post.
 */
#include "invoiceform.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "invoice/invoice.h"
#include "records/forms/formkit.h"
#include "records/forms/shell.h"
#include "timesheet/forms/batchpanel.h"

namespace horavia {

// The lambda lets the base class open a fresh invoice form. It copies the hooks, so they may go
// out of scope, but holds the shell by reference, so the shell must outlive it.
InvoiceForm::InvoiceForm(Shell& shell, const ListFormHooks& hooks)
    : EntryForm(shell, hooks, EntryFormKind::Invoice, [&shell, hooks] { return openInvoiceForm(shell, hooks); })
{
    setObjectName(QStringLiteral("Inventry"));
    setWindowTitle(QStringLiteral("Invoices"));

    m_amount = new QLineEdit(this);
    m_amount->setObjectName(QStringLiteral("Text44"));
    m_amount->setFixedWidth(120);

    m_panel = new BatchPanel(QStringLiteral("Invoice Details"),
                             {{QStringLiteral("Employee"), BatchPanel::Field::First, 3, 2, 140},
                              {QStringLiteral("Category"), BatchPanel::Field::Category, 4, 2, 120},
                              {QStringLiteral("Job"), BatchPanel::Field::Job, 65, 1, 120},
                              {QStringLiteral("Value"), BatchPanel::Field::Shown, 29, 1, 90}},
                             this);

    auto* grid = new QGridLayout;
    auto* dateLabel = new QLabel(QStringLiteral("Date (ddmmyyyy)"), this);
    labelFor(dateLabel, m_dateBox);
    m_dateBox->setFixedWidth(100);
    grid->addWidget(dateLabel, 0, 0);
    grid->addWidget(m_dateBox, 0, 1, Qt::AlignLeft);
    // The client is fixed for the batch, so it comes first here.
    addChooserRow(grid, 1, QStringLiteral("Client"), m_client, m_addClient);
    addChooserRow(grid, 2, QStringLiteral("Employee"), m_employee, m_addEmployee);
    addChooserRow(grid, 3, QStringLiteral("Category"), m_category, m_addCategory);
    addChooserRow(grid, 4, QStringLiteral("Job"), m_job, m_addJob);
    auto* amountLabel = new QLabel(QStringLiteral("Amount"), this);
    labelFor(amountLabel, m_amount);
    grid->addWidget(amountLabel, 5, 0);
    grid->addWidget(m_amount, 5, 1, Qt::AlignLeft);
    finishLayout(grid, 7);

    // The amount box is created here, not in the base class, so its Return and select-all
    // behaviour is set up here too.
    moveOnWithReturn({m_amount});
    selectAllOnEntry(m_amount);

    // The boxes of a line first, the Add/Amend buttons last (see the timesheet form).
    QWidget* order[] = {m_dateBox, m_client, m_employee, m_category, m_job, m_amount, m_next, m_clear,
                        m_save, m_close, m_addClient, m_addEmployee, m_addCategory, m_addJob};
    // Links neighbours pairwise: the 14 widgets give 13 links. A new widget must be put into the
    // array to get its place in the order.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

AddLineResult InvoiceForm::addLine()
{
    const InvoiceLine line{itemOf(m_employee), itemOf(m_category), itemOf(m_job), ss(m_amount->text())};
    return AddLine(m_session, line, m_shell.modal());
}

void InvoiceForm::lineAdded()
{
    // The amount box keeps its value for the next line.
    setNoJob();
}

void InvoiceForm::batchEmptied(bool posted)
{
    // Only a posted batch resets the amount. The "0" counts as no amount in AddLine, so the next
    // line is refused until a figure is entered.
    if (posted)
        m_amount->setText(QStringLiteral("0"));
    m_dateBox->setFocus(Qt::OtherFocusReason);
}

EntryRecord InvoiceForm::recordFor(int n) const
{
    // The client's name is read from the chooser at this moment while its number comes from the
    // slot, so the chooser must still show the batch's client.
    return invoiceRecord(m_session, n, itemOf(m_client));
}

QWidget* InvoiceForm::fieldWidget(EntryField field) const
{
    return field == EntryField::AmountBox ? m_amount : EntryForm::fieldWidget(field);
}

QWidget* openInvoiceForm(Shell& shell, const ListFormHooks& hooks)
{
    return (new InvoiceForm(shell, hooks))->open();
}

} // namespace horavia
