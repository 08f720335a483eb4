#pragma once
// The frame shared by the timesheet and invoice forms: the date box, the four choosers
// with their Add/Amend buttons, the batch panel, Clear / Next / Post / Close, the batch
// states, posting, F8 and the way back from the list forms. Each twin supplies its own
// boxes, its line and its record.

#include <QWidget>
#include <functional>
#include <string>

#include "listformhooks.h"
#include "records/programstate.h"
#include "records/records.h"
#include "timesheet/entrybatch.h"

class QComboBox;
class QFocusEvent;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace horavia {

class BatchPanel;
class Shell;

class EntryForm : public QWidget {
public:
    // Opens a fresh instance of the same form (after F8).
    using Reopen = std::function<QWidget*()>;

    EntryForm(Shell& shell, const ListFormHooks& hooks, EntryFormKind kind, Reopen reopen);

    // The opening steps; shows the form as a child window and returns it. When a list
    // file is held by another machine the user is told, the program is ended and nothing
    // is returned (the form is gone). Nothing has been typed at that point.
    QWidget* open();

    const EntrySession& session() const { return m_session; }

protected:
    // --- what each twin provides ---
    // The chooser fixed for a batch (employee on timesheets, client on invoices).
    virtual QComboBox* batchChooser() const = 0;
    virtual AddLineResult addLine() = 0;
    // Readies the boxes for the next line after a line was added.
    virtual void lineAdded() = 0;
    // The batch was emptied by Clear (posted false) or by a complete posting.
    virtual void batchEmptied(bool posted) = 0;
    virtual EntryRecord recordFor(int n) const = 0;
    // A newly chosen employee; false keeps the previous choice.
    virtual bool employeeChosen(int employeeNo) = 0;
    virtual QWidget* fieldWidget(EntryField field) const;

    // Adds label, chooser and its Add/Amend button as one row of the left-hand grid.
    void addChooserRow(QGridLayout* grid, int row, const QString& label, QComboBox* chooser, QPushButton* button);
    // Return moves on from these, as Tab would.
    void moveOnWithReturn(std::initializer_list<QWidget*> controls);
    // Entering the control selects its whole text.
    void selectAllOnEntry(QWidget* control);
    // Completes the form once the twin has laid out its own boxes.
    void finishLayout(QGridLayout* left, int buttonRow);

    void focusField(EntryField field);
    static std::string itemOf(const QComboBox* chooser);
    void setNoJob();

    Shell& m_shell;
    EntrySession m_session;

    QLineEdit* m_dateBox;
    QComboBox* m_employee;
    QComboBox* m_client;
    QComboBox* m_category;
    QComboBox* m_job;
    QPushButton* m_addEmployee;
    QPushButton* m_addClient;
    QPushButton* m_addCategory;
    QPushButton* m_addJob;
    QPushButton* m_clear;
    QPushButton* m_next;
    QPushButton* m_save;
    QPushButton* m_close;
    BatchPanel* m_panel = nullptr;
    QLabel* m_posted; // what the last posting wrote, and where

    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fill(QComboBox* chooser, const std::vector<std::string>& items);
    void chooseEmployee(int index);
    void dateBoxLeft(const QFocusEvent* event);
    void checkDateBox();
    void next();
    void clearBatch();
    void post();
    void focusRefusedComment();
    void emptied(bool posted);
    void applyBatchState();
    void openList(const std::function<void()>& hook);
    void addJob();
    void refreshJobs();
    void personalise();
    // False when the user kept the form open.
    bool closeForm();
    // Lines not yet posted: the user posts them, discards them or keeps the form open
    // (false). True when nothing is left unposted.
    bool settleBatch();

    ListFormHooks m_hooks;
    EntryFormKind m_kind;
    Reopen m_reopen;
    int m_employeeIndex = -1; // the choice kept when a new one cannot be read
    int m_jobRefreshes = 0;
    bool m_unloaded = false;
};

// Where a chooser's number comes from: the whole item text is kept beside the name shown.
int chosenNumber(const QComboBox* chooser);

} // namespace horavia
