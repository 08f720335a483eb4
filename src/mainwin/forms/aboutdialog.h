#pragma once
// The about box: version, system and program folder, the exact-name option, links to the
// bundled user guide and read-me, and two maintenance keys (F9 shows marked entries
// again, F10 rebuilds the list files from "time01.hvt").

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace horavia {

class Shell;

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(Shell& shell, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Key presses reach the box before the control that has the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleKey(int key);
    void openPage(const char* page);

    Shell& m_shell;
    bool m_centred = false;
    QCheckBox* m_check1;
};

// "&About": the box, modally over the main window.
void execAbout(Shell& shell);

} // namespace horavia
