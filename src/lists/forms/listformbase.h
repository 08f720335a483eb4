#pragma once
// What the four list forms have in common: their state, how they close, and how a
// save or a printout reports trouble.

#include <QWidget>
#include <functional>

#include "lists/listlogic.h"
#include "records/printing.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace horavia {
class Shell;
}

namespace horavia::lists {

class ListFormBase : public QWidget {
    Q_OBJECT
public:
    // Fills the choosers from the list file; a held file is reported and the form
    // stays open with what it has.
    virtual void load() = 0;

    const ListFormState& formState() const { return m_state; }
    // Runs once when the form closes, whatever closed it.
    void setOnClose(std::function<void()> hook) { m_onClose = std::move(hook); }

signals:
    // Save or Cancel ended the form (not the window's own close).
    void closedByButton();

protected:
    ListFormBase(Shell& shell, QWidget* parent);

    // Closes whatever window holds the form: its MDI frame, its dialog, or itself.
    void finish();
    // True when the form may close after this save; reports a held file, and a refused
    // text or rate with the focus on the box that holds it.
    bool acceptSave(const SaveResult& result, const char* file);
    // The form's box behind a refusal.
    virtual QLineEdit* refusedBox(SaveResult::Box box) const = 0;
    // Hands a printout to the printer picked in the set-up dialog. True when it printed;
    // a cancel prints nothing and says nothing.
    bool printDocument(const PrintDocument& document);
    // "Preview" beside "Print full list", placed after it in the Tab order; it shows
    // the printout in the print preview, from which it can be printed too.
    QPushButton* addPreviewButton();
    void previewDocument(const PrintDocument& document);
    // Each names the list file and, for a failure, the system's reason.
    void reportInUse(const char* text, const char* file);
    // After loading the chooser: the in-use text, or that the list could not be read in full.
    void reportLoad(FileStatus status, const char* inUseText, const char* file, const std::string& error);
    // Picking an item: its record could not be read.
    void reportPickFailed(FileStatus status, const char* file, const std::string& error);

    QLabel* addLabel(const char* name, const char* text);
    QLineEdit* addTextBox(const char* name, int maxLength);
    QComboBox* addChooser(const char* name);
    QPushButton* addButton(const char* name, const char* caption);
    // The item picked in `chooser` is refused: show the last good pick again.
    static void restorePick(QComboBox* chooser, int previous);

    void closeEvent(QCloseEvent* event) override;

    Shell& m_shell;
    ListFormState m_state;

private:
    std::function<void()> m_onClose;
    bool m_closed = false;
};

} // namespace horavia::lists
