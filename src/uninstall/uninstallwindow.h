#pragma once
// The uninstaller's Qt window: UninstallWindow with its progress bar PB1. It answers the run sequence's
// window needs; message boxes go through a replaceable function so tests can answer them.

#include "uninstallui.h"

#include <QWidget>

#include <functional>

class QProgressBar;

namespace horavia::uninstall {

class UninstallWindow : public QWidget, public UninstallUi {
    Q_OBJECT
public:
    using MessageBoxFunction = std::function<Answer(QWidget* owner, const Message& message)>;

    // Without a function, real message boxes are shown.
    explicit UninstallWindow(MessageBoxFunction messageBox = {});

    Answer messageBox(const Message& message) override;
    void setCaption(const std::string& caption) override;
    void setProgress(int percent) override;
    void processEvents() override;

    QProgressBar* progressBar() const { return m_progress; }
    // While busy the close box does nothing: a removal cannot be broken off half-way.
    void setBusy(bool busy) { m_busy = busy; }

    static Answer showMessageBox(QWidget* owner, const Message& message);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    MessageBoxFunction m_messageBox;
    bool m_busy = false;
    QProgressBar* m_progress;
};

} // namespace horavia::uninstall
