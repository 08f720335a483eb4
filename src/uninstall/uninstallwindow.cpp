/*
 * Shows the uninstaller's small fixed-size Qt window and serves the run sequence through it.
 * Message boxes go through a stored function, while the caption and the percentage go straight to
 * the widgets. Incoming text is taken to be in the local 8-bit encoding and is converted here. The
 * busy flag set from outside decides whether a request to close the window is honoured.
 */
#include "uninstallwindow.h"

#include "uninstaller.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>

namespace horavia::uninstall {

// An empty function is replaced by showMessageBox, so m_messageBox can be called without a check.
UninstallWindow::UninstallWindow(MessageBoxFunction messageBox)
    : QWidget(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
    , m_messageBox(messageBox ? std::move(messageBox) : MessageBoxFunction(&UninstallWindow::showMessageBox))
    , m_progress(new QProgressBar(this))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromLatin1(kInitialCaption));
    setFixedSize(344, 46);
    QFont font(QStringLiteral("MS Sans Serif"), 8);
    font.setStyleHint(QFont::SansSerif); // where that face is missing, a plain sans-serif stands in
    setFont(font);
    // Centring needs the fixed size set above: rect().center() is then (171, 22), which is taken
    // off the centre of the screen area left free by task bars.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    m_progress->setObjectName(QStringLiteral("PB1"));
    m_progress->setAccessibleName(QStringLiteral("Progress"));
    m_progress->setGeometry(8, 11, 329, 25);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
}

UninstallUi::Answer UninstallWindow::messageBox(const Message& message)
{
    return m_messageBox(message.owned ? this : nullptr, message);
}

UninstallUi::Answer UninstallWindow::showMessageBox(QWidget* owner, const Message& message)
{
    QMessageBox box(owner);
    box.setWindowTitle(QString::fromLocal8Bit(message.caption));
    box.setText(QString::fromLocal8Bit(message.text));
    switch (message.icon) {
    case Icon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    }
    if (message.buttons == Buttons::Ok) {
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return Answer::Ok;
    }
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(message.defaultNo ? QMessageBox::No : QMessageBox::Yes);
    // Only a clear Yes counts as Yes; leaving the box in another way, such as with Escape, gives
    // No.
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

void UninstallWindow::setCaption(const std::string& caption)
{
    setWindowTitle(QString::fromLocal8Bit(caption));
    QApplication::setApplicationName(QString::fromLocal8Bit(caption));
}

void UninstallWindow::setProgress(int percent)
{
    m_progress->setValue(percent);
}

void UninstallWindow::closeEvent(QCloseEvent* event)
{
    if (m_busy)
        event->ignore();
    else
        QWidget::closeEvent(event);
}

// This also delivers clicks on the close box, which is why closeEvent has to look at m_busy.
void UninstallWindow::processEvents()
{
    QApplication::processEvents();
}

} // namespace horavia::uninstall
