#pragma once
// The main frame: menus that open every working window as a child, the background
// picture, and the rule that the program ends only through File, Exit.

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <string>

#include "records/forms/shell.h"

class QAction;
class QMdiArea;
class QMdiSubWindow;

namespace horavia {

// Menu commands supplied by the program; an empty one leaves its entry disabled.
struct MainCommands {
    std::function<void()> postTimesheet, postInvoice, prepareReports, hoursToday, backup, restore, about;
};

class MainWindow : public QMainWindow, public Shell {
    Q_OBJECT
public:
    MainWindow(ProgramState& state, ModalService& modal, const Clock& clock, MainCommands commands,
             QWidget* parent = nullptr);

    // What ending the program does once every child window has closed; by default the
    // application quits.
    void setEndProgram(std::function<void()> end) { m_endProgram = std::move(end); }

    // Shell
    ProgramState& state() override { return m_state; }
    ModalService& modal() override { return m_modal; }
    const Clock& clock() const override { return m_clock; }
    void lockMenus() override;
    void unlockMenus() override;
    QWidget* addChildWindow(QWidget* form, bool borderless = false) override;
    QWidget* dialogParent() override { return this; }
    void reopenEntryForm() override;
    void endProgram() override;

    QMdiArea* area() const { return m_area; }
    QWidget* backgroundPicture() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    QAction* entry(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut,
                   std::function<void()> command);
    void setControl(const std::string& name, bool enabled);
    void load();
    // Closes every child window, each asked as it closes; false when one stayed open
    // (its unposted lines kept at the user's word).
    bool unload();
    void refresh(EntryFormKind form);
    void openEntryForm(EntryFormKind form);
    void showImage();
    void placeImage();
    void showHelp();
    void openUserGuide();
    void openReport(const std::function<void()>& command, const char* refusal);

    ProgramState& m_state;
    ModalService& m_modal;
    const Clock& m_clock;
    MainCommands m_commands;
    std::function<void()> m_endProgram;
    QMdiArea* m_area;
    QPointer<QMdiSubWindow> m_image;
    std::map<std::string, QAction*> m_controls;
    std::map<std::string, bool> m_hasCommand;
};

} // namespace horavia
