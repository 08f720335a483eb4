#pragma once
// "Invoices": amounts billed to one client, a line per employee, posted as negative
// charges into the same entry files as timesheets.

#include "timesheet/forms/entryform.h"

namespace horavia {

class InvoiceForm final : public EntryForm {
public:
    InvoiceForm(Shell& shell, const ListFormHooks& hooks);

protected:
    QComboBox* batchChooser() const override { return m_client; }
    AddLineResult addLine() override;
    void lineAdded() override;
    void batchEmptied(bool posted) override;
    EntryRecord recordFor(int n) const override;
    bool employeeChosen(int) override { return true; }
    QWidget* fieldWidget(EntryField field) const override;

private:
    QLineEdit* m_amount;
};

// Opens the invoice form as a child window of the frame; nothing when the program ended
// because a list file was in use.
QWidget* openInvoiceForm(Shell& shell, const ListFormHooks& hooks);

} // namespace horavia
