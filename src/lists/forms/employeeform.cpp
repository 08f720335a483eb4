/*
 * Lets the user add an employee with an hourly rate, amend one picked from the list, or print the
 * list. Loading fills a visible chooser and a hidden one with print lines; typing a new name or
 * picking an employee sets flags in the form state, and saving passes that state with the four box
 * texts to saveEmployeeList. Adding and amending shut each other out: the first locks the chooser,
 * the second locks the new-employee boxes.
 */
#include "employeeform.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "lists/listkinds.h"
#include "lists/listprint.h"
#include "records/forms/formkit.h"
#include "records/forms/shell.h"
#include "records/itemtext.h"
#include "records/records.h"

namespace horavia::lists {

EmployeeForm::EmployeeForm(Shell& shell, QWidget* parent) : ListFormBase(shell, parent)
{
    setObjectName(QStringLiteral("AddEmployee"));
    setWindowTitle(QStringLiteral("Add/Amend Employees"));

    auto* label1 = addLabel("Label1", "New Employee Name");
    m_text1 = addTextBox("Text1", kNameWidth);
    auto* label4 = addLabel("Label4", "Hourly Rate");
    // A length of 0 sets no limit of its own on the rate box.
    m_text3 = addTextBox("Text3", 0);
    auto* label2 = addLabel("Label2", "Select Employee to Edit");
    m_combo1 = addChooser("Combo1");
    m_label3 = addLabel("Label3", "Edit Name Here");
    m_text2 = addTextBox("Text2", kNameWidth);
    m_label5 = addLabel("Label5", "Edit Rate Here");
    m_text4 = addTextBox("Text4", 0);
    // Never shown: one print line per employee, kept sorted for the printed list.
    m_combo2 = addChooser("Combo2");
    m_combo2->setAccessibleName(QStringLiteral("Employee print lines"));
    m_combo2->hide();
    auto* command1 = addButton("Command1", "Print full list");
    auto* cmdPreview = addPreviewButton();
    auto* cmdCancel = addButton("CmdCancel", "Cancel");
    auto* cmdOk = addButton("CmdOk", "Save");
    labelFor(label1, m_text1);
    labelFor(label4, m_text3);
    labelFor(label2, m_combo1);
    labelFor(m_label3, m_text2);
    labelFor(m_label5, m_text4);

    // The layout gives spare room to the name column; keep a rate such as 12345.6789 readable.
    for (QLineEdit* rate : {m_text3, m_text4})
        rate->setMinimumWidth(rate->fontMetrics().horizontalAdvance(QStringLiteral("0000000.0000")) + 12);

    // The edit boxes stay hidden until an employee is picked. Keeping their space reserved stops
    // the rest of the form from shifting when they appear. The list type is spelled out because
    // labels and line edits share only a base class.
    for (QWidget* w : std::initializer_list<QWidget*>{m_label3, m_text2, m_label5, m_text4}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
        w->hide();
    }

    auto* grid = new QGridLayout(this);
    grid->addWidget(label1, 0, 0);
    grid->addWidget(m_text1, 0, 1);
    grid->addWidget(label4, 0, 2);
    grid->addWidget(m_text3, 0, 3);
    grid->addWidget(label2, 1, 0);
    grid->addWidget(m_combo1, 1, 1);
    grid->addWidget(m_label3, 2, 0);
    grid->addWidget(m_text2, 2, 1);
    grid->addWidget(m_label5, 2, 2);
    grid->addWidget(m_text4, 2, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(command1);
    buttons->addWidget(cmdPreview);
    buttons->addStretch();
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdOk);
    grid->addLayout(buttons, 3, 0, 1, 4);

    connect(m_text1, &QLineEdit::textChanged, this, &EmployeeForm::newNameTyped);
    connect(m_text2, &QLineEdit::textChanged, this, [this] { m_state.AmendPending = true; });
    connect(m_text4, &QLineEdit::textChanged, this, [this] { m_state.AmendPending = true; });
    // The activated signal comes only from a choice by the user, so filling the chooser or
    // restoring a pick in code does not run pick.
    connect(m_combo1, &QComboBox::activated, this, &EmployeeForm::pick);
    connect(cmdOk, &QPushButton::clicked, this, &EmployeeForm::save);
    connect(cmdCancel, &QPushButton::clicked, this, &EmployeeForm::finish);
    connect(command1, &QPushButton::clicked, this, &EmployeeForm::printList);
    connect(cmdPreview, &QPushButton::clicked, this, &EmployeeForm::previewList);
}

void EmployeeForm::load()
{
    m_state = ListFormState{};
    const EmployeeListLoad list = loadEmployeeList(kEmployeeFile);
    m_combo1->clear();
    m_combo2->clear();
    for (const std::string& item : list.items)
        m_combo1->addItem(qs(item));
    for (const std::string& line : list.printLines)
        m_combo2->addItem(qs(line));
    // Qt selects the first item added to an empty chooser; -1 undoes that, so no employee looks
    // picked before the user chooses one.
    m_combo1->setCurrentIndex(-1);
    // Reported last, so whatever items were read are already in the choosers when the message
    // appears.
    reportLoad(list.status, kEmployeeInUseLoading, kEmployeeFile, list.error);
}

void EmployeeForm::newNameTyped()
{
    // With the chooser locked, a pick can no longer put an amendment beside the addition. Typing
    // only a rate does not start an addition.
    m_combo1->setEnabled(false);
    m_state.AddPending = true;
}

void EmployeeForm::pick(int index)
{
    if (index < 0 || index >= m_combo1->count())
        return;
    // The record number is taken from the item's text, not from its position, so the order of the
    // chooser does not matter.
    const int number = ItemNumber(ss(m_combo1->itemText(index)));
    EmployeeRecord record;
    std::string error;
    const FileStatus status = readEmployeeItem(kEmployeeFile, number, record, &error);
    if (status != FileStatus::Ok) {
        // Keep the last good pick, so Save can never write one employee over another.
        restorePick(m_combo1, m_pickedIndex);
        reportPickFailed(status, kEmployeeFile, error);
        return;
    }
    m_pickedIndex = index;
    // Set only after the record was read, so the number that Save uses belongs to the name and
    // rate shown in the edit boxes.
    m_state.ChosenNumber = static_cast<std::int16_t>(number);
    for (QWidget* w : std::initializer_list<QWidget*>{m_label3, m_label5, m_text2, m_text4})
        w->show();
    m_text1->setEnabled(false);
    m_text3->setEnabled(false);
    m_text2->setText(qs(record.Name));
    m_text4->setText(qs(RateText(record.Rate)));
    // Set outright because setText sends textChanged only when the text differs from what the box
    // already holds.
    m_state.AmendPending = true;
}

void EmployeeForm::save()
{
    // The form closes only when acceptSave allows it; otherwise the typed texts stay for another
    // try.
    if (acceptSave(saveEmployeeList(kEmployeeFile, m_state, ss(m_text1->text()), ss(m_text3->text()),
                                    ss(m_text2->text()), ss(m_text4->text())),
                   kEmployeeFile))
        finish();
}

// Tells the base class which box gets the focus after a refusal; null leaves the focus where it
// is.
QLineEdit* EmployeeForm::refusedBox(SaveResult::Box box) const
{
    switch (box) {
    case SaveResult::Box::NewName: return m_text1;
    case SaveResult::Box::NewRate: return m_text3;
    case SaveResult::Box::EditedName: return m_text2;
    case SaveResult::Box::EditedRate: return m_text4;
    case SaveResult::Box::None: break;
    }
    return nullptr;
}

// Uses the lines filled in by load, so edits not yet saved do not appear on paper or in the
// preview.
PrintDocument EmployeeForm::printout() const
{
    std::vector<std::string> lines;
    for (int i = 0; i < m_combo2->count(); ++i)
        lines.push_back(ss(m_combo2->itemText(i)));
    return employeeListPrintout(lines);
}

void EmployeeForm::printList()
{
    printDocument(printout());
}

void EmployeeForm::previewList()
{
    previewDocument(printout());
}

} // namespace horavia::lists
