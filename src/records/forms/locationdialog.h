#pragma once
// The start-up window: confirms or changes the data folder, optionally picks the entry
// file postings go to, remembers the choice and hands over to the main window.

#include <QDialog>
#include <functional>

#include "records/startup.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace horavia {

class Shell;

struct StartupHooks {
    // Opens the main window once the location is confirmed and returns it.
    std::function<Shell*()> openMainWindow;
    // Ends the program (Exit, or the window closed without OK).
    std::function<void()> endProgram;
};

class LocationDialog : public QDialog {
    Q_OBJECT
public:
    LocationDialog(ProgramState& state, ModalService& modal, StartupHooks hooks, QWidget* parent = nullptr);

    const LocationView& view() const { return m_view; }

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void display(const LocationView& view);
    void fillFolders();
    void openFolder(const QString& path);
    void driveChanged(int index);
    void pickFile();
    void confirm();
    void exitProgram();

    ProgramState& m_state;
    ModalService& m_modal;
    StartupHooks m_hooks;
    LocationView m_view;
    bool m_confirmed = false;
    bool m_centred = false;

    QComboBox* m_drive1;
    QTreeWidget* m_dir1;
    QLineEdit* m_text1;
    QLabel* m_label7;
    QListWidget* m_file1;
    QPushButton* m_cmdOk;
    QPushButton* m_cmdExit;
};

} // namespace horavia
