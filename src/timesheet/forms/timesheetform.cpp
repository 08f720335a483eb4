/*
 * Builds the timesheet's own boxes beside the controls inherited from EntryForm and passes what is
 * typed in them to the batch. A change in the hours, minutes or rate box recomputes the charge
 * box, and addLine sends the texts of all of them to AddLine, which checks them and fills the
 * batch in m_session. Choosing an employee puts the rate read from the file into both the session
 * and the rate box. The session's copy stays untouched when the box is overtyped, so lineAdded can
 * restore the rate for the next line.
 */
#include "timesheetform.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "batchpanel.h"
#include "records/forms/formkit.h"
#include "records/forms/shell.h"
#include "records/numbers.h"
#include "timesheet/choosers.h"
#include "timesheet/posting.h"
#include "timesheet/timesheet.h"

namespace horavia {
namespace {

QLineEdit* box(QWidget* parent, const char* name, int width)
{
    auto* b = new QLineEdit(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedWidth(width);
    return b;
}

} // namespace

// The reopen function keeps its own copy of the hooks but only a reference to the shell, so the
// shell must outlive the form and anything that can still reopen it.
TimesheetForm::TimesheetForm(Shell& shell, const ListFormHooks& hooks)
    : EntryForm(shell, hooks, EntryFormKind::Timesheet, [&shell, hooks] { return openTimesheetForm(shell, hooks); })
{
    setObjectName(QStringLiteral("Timentry"));
    setWindowTitle(QStringLiteral("Wrenfield Timesheet"));

    m_hours = box(this, "Text2", 80);
    m_minutes = box(this, "Text64", 80);
    m_comment = box(this, "Text49", 220);
    // The same 30 characters that AddLine cuts the comment to; change both together.
    m_comment->setMaxLength(30);
    m_rate = box(this, "Text43", 80);
    m_charge = box(this, "Text44", 120);
    // A click can still put the cursor here to select and copy the charge, while Tab passes the
    // box by.
    m_charge->setReadOnly(true);
    m_charge->setFocusPolicy(Qt::ClickFocus);

    // Narrow enough that the whole form fits a 1920x1080 screen at 200%.
    m_panel = new BatchPanel(QStringLiteral("Timesheet Details"),
                             {{QStringLiteral("Client"), BatchPanel::Field::First, 3, 2, 100},
                              {QStringLiteral("Category"), BatchPanel::Field::Category, 4, 2, 90},
                              {QStringLiteral("Job"), BatchPanel::Field::Job, 65, 1, 80},
                              {QStringLiteral("Comment"), BatchPanel::Field::Comment, 50, 1, 150},
                              {QStringLiteral("Hrs"), BatchPanel::Field::Shown, 29, 1, 60}},
                             this);

    auto* grid = new QGridLayout;
    auto* dateLabel = new QLabel(QStringLiteral("Date (ddmmyyyy)"), this);
    labelFor(dateLabel, m_dateBox);
    m_dateBox->setFixedWidth(100);
    grid->addWidget(dateLabel, 0, 0);
    grid->addWidget(m_dateBox, 0, 1, Qt::AlignLeft);
    addChooserRow(grid, 1, QStringLiteral("Employee"), m_employee, m_addEmployee);
    addChooserRow(grid, 2, QStringLiteral("Client/Dept"), m_client, m_addClient);
    addChooserRow(grid, 3, QStringLiteral("Category"), m_category, m_addCategory);
    addChooserRow(grid, 4, QStringLiteral("Job"), m_job, m_addJob);
    int row = 5;
    for (auto [label, control] : {std::pair{"Hours", m_hours}, std::pair{"Minutes", m_minutes},
                                  std::pair{"Comment", m_comment}, std::pair{"Rate", m_rate},
                                  std::pair{"Charge", m_charge}}) {
        auto* l = new QLabel(QString::fromLatin1(label), this);
        labelFor(l, control);
        grid->addWidget(l, row, 0);
        grid->addWidget(control, row, 1, 1, control == m_comment ? 2 : 1, Qt::AlignLeft);
        ++row;
    }
    // The five boxes fill rows 5 to 9, so row is 10 here and the buttons go to row 11, with row 10
    // left empty.
    finishLayout(grid, row + 1);

    moveOnWithReturn({m_hours, m_minutes, m_comment});
    // textChanged also fires for setText and clear, so the charge follows the employee's rate and
    // the emptying of the boxes without a call of its own.
    for (QLineEdit* b : {m_hours, m_minutes, m_rate})
        connect(b, &QLineEdit::textChanged, this, &TimesheetForm::computeCharge);
    // Only the user's typing counts: the rate the employee brings is set, not typed.
    const std::pair<QLineEdit*, EntryField> causes[] = {
        {m_hours, EntryField::HoursBox}, {m_minutes, EntryField::MinutesBox}, {m_rate, EntryField::RateBox}};
    // Each connection holds its own copy of the field, as the causes array is gone once the
    // constructor returns.
    for (const auto& [b, field] : causes)
        connect(b, &QLineEdit::textEdited, this, [this, field = field] { m_chargeCause = field; });

    // Enter and Tab run through the boxes of a line; the Add/Amend buttons come last, as
    // Enter stops on a button and leaving the job's button resets the job to " N/A".
    QWidget* order[] = {m_dateBox, m_employee, m_client, m_category, m_job, m_hours, m_minutes, m_comment,
                        m_rate, m_next, m_clear, m_save, m_close, m_addEmployee, m_addClient, m_addCategory,
                        m_addJob};
    // Each call places one control after the one before it, so the chain has to be built from
    // front to back.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// The text set here is also what gets stored: AddLine reads the charge back from this box instead
// of working it out again.
void TimesheetForm::computeCharge()
{
    m_charge->setText(qs(ComputeCharge(ss(m_rate->text()), ss(m_hours->text()), ss(m_minutes->text()))));
}

// The file is read before anything changes, so on false both the session and the rate box still
// hold the previous employee's rate. AddLine prices a line by the box, not by the session's rate.
bool TimesheetForm::employeeChosen(int employeeNo)
{
    const EmployeeRate r = readEmployeeRate(employeeNo);
    if (r.status != FileStatus::Ok) {
        // The rate shown must stay the one of the employee shown.
        if (r.status == FileStatus::InUse)
            m_shell.modal().inform(postingInUseText("employ.dat"), "Message");
        else
            m_shell.modal().inform("The employee's rate could not be read.\r\rFile: " + fileShown("employ.dat") +
                                       "\r" + r.error,
                                   "Message", MsgIcon::Exclamation);
        return false;
    }
    m_session.employeeRate = r.rate;
    m_rate->setText(qs(NumberText(r.rate.toDouble())));
    return true;
}

AddLineResult TimesheetForm::addLine()
{
    // The values are matched to TimesheetLine's members by position. Eight of them are strings, so
    // two in the wrong order would still compile and end up in each other's place.
    const TimesheetLine line{itemOf(m_client),       itemOf(m_category),     itemOf(m_job),
                             ss(m_hours->text()),    ss(m_minutes->text()),  ss(m_comment->text()),
                             ss(m_rate->text()),     ss(m_charge->text()),   m_chargeCause};
    return AddLine(m_session, line, m_shell.modal());
}

// Client and category are left as they are for the next line. The charge box needs no clearing,
// since each change to hours, minutes or rate recomputes it.
void TimesheetForm::lineAdded()
{
    m_hours->clear();
    m_comment->clear();
    m_minutes->clear();
    setNoJob();
    // Undoes a rate overtyped for the line just added.
    m_rate->setText(qs(NumberText(m_session.employeeRate.toDouble())));
}

// Clear and a complete posting are treated alike, so the flag goes unused.
void TimesheetForm::batchEmptied(bool)
{
    m_hours->clear();
}

EntryRecord TimesheetForm::recordFor(int n) const
{
    // The employee's name is taken from the chooser when the record is built, not from the slot.
    // That holds only because the employee is the chooser fixed for a batch.
    return timesheetRecord(m_session, n, itemOf(m_employee));
}

// Finds the box for a field that AddLine reports as failing. The date box and the choosers belong
// to the base class, which answers for them.
QWidget* TimesheetForm::fieldWidget(EntryField field) const
{
    switch (field) {
    case EntryField::HoursBox: return m_hours;
    case EntryField::MinutesBox: return m_minutes;
    case EntryField::CommentBox: return m_comment;
    case EntryField::RateBox: return m_rate;
    default: return EntryForm::fieldWidget(field);
    }
}

QWidget* openTimesheetForm(Shell& shell, const ListFormHooks& hooks)
{
    // No pointer to the form is kept here, because open() may return nothing with the form already
    // gone; use only the pointer it returns.
    return (new TimesheetForm(shell, hooks))->open();
}

} // namespace horavia
