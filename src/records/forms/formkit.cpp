#include "formkit.h"

#include <algorithm>

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTextEdit>
#include <QWidget>

#include "records/formhelpers.h"

namespace horavia {
namespace {

int toTwips(int pixels, double dpi)
{
    return static_cast<int>(pixels * 1440.0 / dpi);
}
int toPixels(int twips, double dpi)
{
    return static_cast<int>(twips * dpi / 1440.0);
}

class EnterAsTabFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                !(key->modifiers() & ~Qt::KeypadModifier)) {
                if (event->type() == QEvent::KeyPress) {
                    if (auto* w = qobject_cast<QWidget*>(watched)) {
                        // An open chooser popup closes first, without changing the choice.
                        if (auto* combo = qobject_cast<QComboBox*>(w))
                            combo->hidePopup();
                        // Moves on exactly as a typed Tab would.
                        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                        QCoreApplication::sendEvent(w, &tab);
                    }
                }
                event->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void CentreForm(QWidget* window)
{
    if (!window)
        return;
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // A child window of the frame is placed by its sub-window, within the frame's
    // client area; the screen's size still sets the position, as for any window.
    QWidget* target = window;
    QPoint origin = screen->geometry().topLeft();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        target = sub;
        origin = QPoint(0, 0);
    }
    const double dpi = screen->logicalDotsPerInch();
    const QRect area = screen->geometry();
    const QSize size = target->frameGeometry().size();
    const Position p = CentrePosition(toTwips(area.width(), dpi), toTwips(area.height(), dpi),
                                      toTwips(size.width(), dpi), toTwips(size.height(), dpi));
    int left = toPixels(p.left, dpi), top = toPixels(p.top, dpi);
    if (target != window) {
        // Inside the frame a form larger than the screen (high scaling) starts at the top
        // left, its title bar and first boxes on show; the frame's scroll bars reach the rest.
        left = std::max(0, left);
        top = std::max(0, top);
    }
    target->move(origin.x() + left, origin.y() + top);
}

void EnterAsTab(QWidget* control)
{
    if (!control)
        return;
    auto* filter = new EnterAsTabFilter(control);
    control->installEventFilter(filter);
    // An editable chooser forwards keys from its line edit.
    if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit())
        combo->lineEdit()->installEventFilter(filter);
}

void SelectAllText(QWidget* focused)
{
    if (auto* edit = qobject_cast<QLineEdit*>(focused))
        edit->selectAll();
    else if (auto* text = qobject_cast<QTextEdit*>(focused))
        text->selectAll();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(focused))
        spin->selectAll();
    else if (auto* combo = qobject_cast<QComboBox*>(focused); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
}

void labelFor(QLabel* label, QWidget* control)
{
    label->setBuddy(control);
    QString name = label->text();
    name.remove(QLatin1Char('&'));
    control->setAccessibleName(name.trimmed());
}

} // namespace horavia
