/*
 * Runs one add-or-rename form for any of the name lists, with its texts and file name taken from
 * the traits table. Loading fills the chooser; picking an item reads its record from the file,
 * shows the edit box and disables the new-name box, while typing a new name disables the chooser.
 * Both routes leave their marks in m_state, from which the save decides what to write. Printing
 * and previewing work from the chooser's items, not from the file.
 */
#include "namelistform.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "lists/listprint.h"
#include "records/forms/formkit.h"
#include "records/forms/shell.h"
#include "records/itemtext.h"
#include "records/records.h"

namespace horavia::lists {

NameListForm::NameListForm(Shell& shell, NameListKind kind, QWidget* parent)
    : ListFormBase(shell, parent), m_kind(kind), m_traits(traitsOf(kind))
{
    setObjectName(qs(m_traits.formName));
    setWindowTitle(qs(m_traits.caption));

    auto* label1 = addLabel("Label1", m_traits.newLabel);
    m_text1 = addTextBox("Text1", kNameWidth);
    auto* label2 = addLabel("Label2", m_traits.editLabel);
    m_combo1 = addChooser("Combo1");
    m_label3 = addLabel("Label3", "Edit Here");
    m_text2 = addTextBox("Text2", kNameWidth);
    auto* command1 = addButton("Command1", "Print full list");
    auto* cmdPreview = addPreviewButton();
    auto* cmdCancel = addButton("CmdCancel", "Cancel");
    auto* cmdOk = addButton("CmdOk", "Save");
    labelFor(label1, m_text1);
    labelFor(label2, m_combo1);
    labelFor(m_label3, m_text2);

    // The edit box appears in place; keep its room so the form does not jump.
    for (QWidget* w : {static_cast<QWidget*>(m_label3), static_cast<QWidget*>(m_text2)}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
        w->hide();
    }

    auto* grid = new QGridLayout(this);
    grid->addWidget(label1, 0, 0);
    grid->addWidget(m_text1, 0, 1);
    grid->addWidget(label2, 1, 0);
    grid->addWidget(m_combo1, 1, 1);
    grid->addWidget(m_label3, 2, 0);
    grid->addWidget(m_text2, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(command1);
    buttons->addWidget(cmdPreview);
    buttons->addStretch();
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdOk);
    grid->addLayout(buttons, 3, 0, 1, 2);

    connect(m_text1, &QLineEdit::textChanged, this, &NameListForm::newNameTyped);
    connect(m_text2, &QLineEdit::textChanged, this, [this] { m_state.AmendPending = true; });
    // activated fires for the user's picks only, not for setCurrentIndex, so load() can clear the
    // pick without reading a record.
    connect(m_combo1, &QComboBox::activated, this, &NameListForm::pick);
    connect(cmdOk, &QPushButton::clicked, this, &NameListForm::save);
    connect(cmdCancel, &QPushButton::clicked, this, &NameListForm::finish);
    connect(command1, &QPushButton::clicked, this, &NameListForm::printList);
    connect(cmdPreview, &QPushButton::clicked, this, &NameListForm::previewList);
}

void NameListForm::load()
{
    // Pending flags and the chosen number belong to one filling of the chooser, so they are
    // dropped before the list is read again.
    m_state = ListFormState{};
    const NameListLoad list = loadNameList(m_traits.fileName);
    m_combo1->clear();
    for (const std::string& item : list.items)
        m_combo1->addItem(qs(item));
    m_combo1->setCurrentIndex(-1); // nothing is picked until the user picks
    // Reported after the chooser is filled, so that whatever could be read is already in the form.
    reportLoad(list.status, m_traits.inUseLoading, m_traits.fileName, list.error);
}

void NameListForm::newNameTyped()
{
    m_combo1->setEnabled(false);
    m_state.AddPending = true;
}

void NameListForm::pick(int index)
{
    if (index < 0 || index >= m_combo1->count())
        return;
    // The chooser is sorted, so an index says nothing about the place in the file: the item at
    // index 0 may be record 7. The number carried in the item's text finds the record.
    const int number = ItemNumber(ss(m_combo1->itemText(index)));
    NameRecord record;
    std::string error;
    const FileStatus status = readNameItem(m_traits.fileName, number, record, &error);
    if (status != FileStatus::Ok) {
        // Keep the last good pick, so Save can never write one item's name over another.
        restorePick(m_combo1, m_pickedIndex);
        reportPickFailed(status, m_traits.fileName, error);
        return;
    }
    // Set only after a good read, together with ChosenNumber, so that both mean the same item.
    m_pickedIndex = index;
    m_state.ChosenNumber = static_cast<std::int16_t>(number);
    m_label3->show();
    m_text2->show();
    m_text1->setEnabled(false);
    m_text2->setText(qs(record.Name));
    // Set here too, because textChanged stays silent when the box already holds this very text.
    m_state.AmendPending = true;
}

void NameListForm::save()
{
    // A save with nothing to write also lets the form close, so Save on an untouched form acts
    // like Cancel.
    if (acceptSave(saveNameList(m_traits.fileName, m_state, ss(m_text1->text()), ss(m_text2->text())),
                   m_traits.fileName))
        finish();
}

QLineEdit* NameListForm::refusedBox(SaveResult::Box box) const
{
    // This form has no rate boxes, so those values and None give null.
    return box == SaveResult::Box::NewName ? m_text1 : box == SaveResult::Box::EditedName ? m_text2 : nullptr;
}

PrintDocument NameListForm::printout() const
{
    // Takes the items in the chooser's sorted order, as last loaded; a name typed but not yet
    // saved is not among them.
    std::vector<std::string> items;
    for (int i = 0; i < m_combo1->count(); ++i)
        items.push_back(ss(m_combo1->itemText(i)));
    return nameListPrintout(m_traits.printTitle, items);
}

void NameListForm::printList()
{
    if (!printDocument(printout()))
        return;
    // Printing walks the chooser item by item and leaves the first one picked.
    if (m_combo1->count() > 0) {
        m_combo1->setCurrentIndex(0);
        // setCurrentIndex does not emit activated, so the pick is made by hand; the form is then
        // set to rename the first item.
        pick(0);
    }
}

void NameListForm::previewList()
{
    // Only looking: the form stays in whatever mode it was.
    previewDocument(printout());
}

} // namespace horavia::lists
