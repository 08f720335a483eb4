/*
 * Declares the employee list form, which adds or amends one employee and prints the list, using
 * the base class for messages, printing and closing.
 */
#pragma once
// AddEmployee: the employee list with each employee's hourly rate.

#include "listformbase.h"

namespace horavia::lists {

class EmployeeForm final : public ListFormBase {
    Q_OBJECT
public:
    explicit EmployeeForm(Shell& shell, QWidget* parent = nullptr);

    void load() override;

protected:
    QLineEdit* refusedBox(SaveResult::Box box) const override;

private:
    void newNameTyped();
    void pick(int index);
    void save();
    PrintDocument printout() const;
    void printList();
    void previewList();

    // Chooser index of the last employee read successfully, or -1; a failed pick returns to it.
    int m_pickedIndex = -1;
    QLineEdit* m_text1 = nullptr;
    QLineEdit* m_text3 = nullptr;
    QComboBox* m_combo1 = nullptr;
    QLabel* m_label3 = nullptr;
    QLineEdit* m_text2 = nullptr;
    QLabel* m_label5 = nullptr;
    QLineEdit* m_text4 = nullptr;
    QComboBox* m_combo2 = nullptr;
};

} // namespace horavia::lists
