/*
 * Adds a chooser, a new-name box and an edit box to the common list form, where a pick fills the
 * edit box and sets the state that the save works from.
 */
#pragma once
// AddClient, AddCategory and AddJob: one form, told apart by the list it keeps.

#include "listformbase.h"
#include "lists/listkinds.h"

namespace horavia::lists {

class NameListForm final : public ListFormBase {
    Q_OBJECT
public:
    NameListForm(Shell& shell, NameListKind kind, QWidget* parent = nullptr);

    void load() override;
    NameListKind kind() const { return m_kind; }

protected:
    QLineEdit* refusedBox(SaveResult::Box box) const override;

private:
    void newNameTyped();
    void pick(int index);
    void save();
    PrintDocument printout() const;
    void printList();
    void previewList();

    NameListKind m_kind;
    // Refers to a static table in traitsOf, so it outlives the form.
    const NameListTraits& m_traits;
    // Chooser index of the last item whose record could be read, or -1 before the first.
    int m_pickedIndex = -1;
    QLineEdit* m_text1 = nullptr;
    QComboBox* m_combo1 = nullptr;
    QLabel* m_label3 = nullptr;
    QLineEdit* m_text2 = nullptr;
};

} // namespace horavia::lists
