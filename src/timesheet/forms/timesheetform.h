#pragma once
// "Wrenfield Timesheet": an employee's hours for clients, priced at the employee's rate.

#include "entryform.h"

namespace horavia {

class TimesheetForm final : public EntryForm {
public:
    TimesheetForm(Shell& shell, const ListFormHooks& hooks);

protected:
    QComboBox* batchChooser() const override { return m_employee; }
    AddLineResult addLine() override;
    void lineAdded() override;
    void batchEmptied(bool posted) override;
    EntryRecord recordFor(int n) const override;
    bool employeeChosen(int employeeNo) override;
    QWidget* fieldWidget(EntryField field) const override;

private:
    void computeCharge();

    QLineEdit* m_hours;
    QLineEdit* m_minutes;
    QLineEdit* m_comment;
    QLineEdit* m_rate;
    QLineEdit* m_charge;
    EntryField m_chargeCause = EntryField::HoursBox; // the box of the charge typed in last
};

// Opens the timesheet as a child window of the frame; nothing when the program ended
// because a list file was in use.
QWidget* openTimesheetForm(Shell& shell, const ListFormHooks& hooks);

} // namespace horavia
