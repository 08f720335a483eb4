#include "mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QUrl>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>

#include "artwork.h"
#include "helpwindow.h"
#include "pagewindow.h"
#include "backgroundpicture.h"
#include "mainwin/aboutbox.h"
#include "mainwin/mainwin.h"
#include "records/formhelpers.h"
#include "records/forms/formkit.h"

namespace horavia {

MainWindow::MainWindow(ProgramState& state, ModalService& modal, const Clock& clock, MainCommands commands,
                   QWidget* parent)
    : QMainWindow(parent), m_state(state), m_modal(modal), m_clock(clock), m_commands(std::move(commands))
{
    setObjectName(QStringLiteral("MDIForm1"));
    setWindowIcon(programIcon());
    m_area = new QMdiArea(this);
    m_area->setObjectName(QStringLiteral("MDIArea"));
    m_area->viewport()->installEventFilter(this);
    // A form larger than the window (high scaling, a small screen) is scrolled to, not cut.
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_area);
    m_endProgram = [this] {
        hide();
        QCoreApplication::exit(0);
    };
    buildMenus();
    // The size it has before (or without) a window manager maximising it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    load();
}

QAction* MainWindow::entry(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut,
                         std::function<void()> command)
{
    QAction* action = menu ? menu->addAction(caption) : menuBar()->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    m_controls[name] = action;
    m_hasCommand[name] = static_cast<bool>(command);
    action->setEnabled(m_hasCommand[name]);
    if (command)
        connect(action, &QAction::triggered, this, [command] { command(); });
    return action;
}

void MainWindow::buildMenus()
{
    auto menu = [this](const char* name, const QString& caption) {
        QMenu* m = menuBar()->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        m_controls[name] = m->menuAction();
        m_hasCommand[name] = true;
        return m;
    };
    auto command = [](const std::function<void()>& hook) { return hook; };

    QMenu* file = menu("MenuFile", QStringLiteral("&File"));
    entry(file, "mnuBackup", QStringLiteral("&Backup"), {}, command(m_commands.backup));
    entry(file, "mnuRestore", QStringLiteral("&Restore"), {}, command(m_commands.restore));
    file->addSeparator()->setObjectName(QStringLiteral("aqw"));
    entry(file, "MenuExit", QStringLiteral("E&xit"), QKeySequence(QStringLiteral("Ctrl+Q")), [this] { endProgram(); });

    QMenu* timesheet = menu("mnuTimeSheet", QStringLiteral("&Timesheet"));
    entry(timesheet, "mnuPostTimeSheet", QStringLiteral("&Post Timesheet"), QKeySequence(QStringLiteral("Ctrl+T")),
          m_commands.postTimesheet ? std::function<void()>([this] { openEntryForm(EntryFormKind::Timesheet); })
                                   : nullptr);
    entry(timesheet, "MenuRefresh", QStringLiteral("R&efresh"), {},
          m_commands.postTimesheet ? std::function<void()>([this] { refresh(EntryFormKind::Timesheet); }) : nullptr);

    QMenu* invoices = menu("mnuInvoices", QStringLiteral("&Invoices"));
    entry(invoices, "mnuPostInvoice", QStringLiteral("&Post Invoice"), QKeySequence(QStringLiteral("Ctrl+I")),
          m_commands.postInvoice ? std::function<void()>([this] { openEntryForm(EntryFormKind::Invoice); })
                                 : nullptr);
    entry(invoices, "mnuInvoiceRefresh", QStringLiteral("R&efresh"), {},
          m_commands.postInvoice ? std::function<void()>([this] { refresh(EntryFormKind::Invoice); }) : nullptr);

    QMenu* reports = menu("MenuReports", QStringLiteral("&Reports"));
    entry(reports, "mnuPrepareReports", QStringLiteral("&Prepare Reports"), QKeySequence(QStringLiteral("Ctrl+R")),
          m_commands.prepareReports ? std::function<void()>([this] {
              openReport(m_commands.prepareReports, kReportsNotAvailableText);
          })
                                    : nullptr);
    entry(reports, "mnuHoursToday", QStringLiteral("&Hours per employee posted today"),
          QKeySequence(QStringLiteral("Ctrl+H")),
          m_commands.hoursToday ? std::function<void()>([this] {
              openReport(m_commands.hoursToday, kHoursTodayNotAvailableText);
          })
                                : nullptr);

    entry(nullptr, "MnuHelp", QStringLiteral("&Help"), {}, [this] { showHelp(); });
    // F1 anywhere: the user guide, as the about box's link opens it.
    auto* guide = new QAction(QStringLiteral("User guide"), this);
    guide->setObjectName(QStringLiteral("mnuUserGuide"));
    guide->setShortcut(QKeySequence::HelpContents);
    guide->setShortcutContext(Qt::ApplicationShortcut);
    connect(guide, &QAction::triggered, this, &MainWindow::openUserGuide);
    addAction(guide);
    entry(nullptr, "MenuAbout", QStringLiteral("&About"), {}, command(m_commands.about));
}

void MainWindow::setControl(const std::string& name, bool enabled)
{
    const auto it = m_controls.find(name);
    if (it == m_controls.end())
        return;
    // An entry whose window is not part of the program yet never pretends to work.
    it->second->setEnabled(enabled && m_hasCommand[name]);
}

void MainWindow::lockMenus()
{
    for (const MenuChange& change : LockMenus(m_state))
        setControl(change.control, change.enabled);
}

void MainWindow::unlockMenus()
{
    for (const MenuChange& change : UnlockMenus(m_state))
        setControl(change.control, change.enabled);
}

QWidget* MainWindow::addChildWindow(QWidget* form, bool borderless)
{
    form->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* sub = m_area->addSubWindow(form, borderless ? Qt::FramelessWindowHint : Qt::SubWindow);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // A form that closes itself takes its frame with it.
    connect(form, &QObject::destroyed, sub, &QWidget::close, Qt::QueuedConnection);
    sub->show();
    return form;
}

void MainWindow::reopenEntryForm()
{
    // A list form closed by Refresh does not bring its entry form back: Refresh opens
    // the form it was asked for, and only that one.
    if (m_state.RefreshPending)
        return;
    openEntryForm(m_state.ActiveEntryForm);
}

// There is one timesheet form and one invoice form, each with its one batch: asking for a
// form that is already open (a list form closing after the menu opened it again) brings it
// forward instead of opening a second copy.
void MainWindow::openEntryForm(EntryFormKind form)
{
    const bool timesheet = form == EntryFormKind::Timesheet;
    if (form == EntryFormKind::None)
        return;
    const std::function<void()>& open = timesheet ? m_commands.postTimesheet : m_commands.postInvoice;
    if (!open)
        return;
    const QLatin1String name(timesheet ? "Timentry" : "Inventry");
    for (QMdiSubWindow* sub : m_area->subWindowList()) {
        if (sub->isVisible() && sub->widget() && sub->widget()->objectName() == name) {
            m_area->setActiveSubWindow(sub);
            return;
        }
    }
    open();
}

// File > Exit, Ctrl+Q, the close box and Alt+F4 alike: each child window closes first, and
// an entry form holding unposted lines asks; Cancel there keeps the program running.
void MainWindow::endProgram()
{
    if (!unload()) {
        showImage();
        return;
    }
    if (m_endProgram)
        m_endProgram();
}

QWidget* MainWindow::backgroundPicture() const
{
    return m_image ? m_image->widget() : nullptr;
}

// Runs at the first show and again after every Refresh.
void MainWindow::load()
{
    m_area->setBackground(QColor(48, 131, 191));
    m_state.VersionText = programVersionText();
    m_state.ShowMarkedItems = false;
    m_state.ExactNameOnly = loadExactNameOnly(installationFolder(m_state));
    setWindowTitle(qs(MainCaption(m_state.VersionText)));
    showImage();
    // The Vista administrator-rights check has no counterpart here: a program folder the
    // user cannot write is handled at start-up by keeping the settings in the user's folder.
}

// Closes every child window; their own close handling runs (and unlocks the menus).
bool MainWindow::unload()
{
    m_area->closeAllSubWindows();
    m_image.clear(); // closed; deleted later, so a new one is made for the next show
    for (QMdiSubWindow* sub : m_area->subWindowList())
        if (sub->isVisible())
            return false;
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_state.RefreshPending) {
        unload();
        m_state.RefreshPending = false;
        return;
    }
    // The close box and Alt+F4 end the program as File > Exit does, asking the same way.
    event->ignore();
    endProgram();
}

void MainWindow::refresh(EntryFormKind form)
{
    m_state.RefreshPending = true;
    const bool closed = unload();
    m_state.RefreshPending = false;
    if (!closed) {
        showImage();
        return;
    }
    load();
    openEntryForm(form);
}

void MainWindow::showImage()
{
    if (m_image)
        return;
    auto* picture = new BackgroundPicture;
    m_image = m_area->addSubWindow(picture, Qt::FramelessWindowHint);
    m_image->setObjectName(QStringLiteral("frmImageWindow"));
    m_image->setAttribute(Qt::WA_DeleteOnClose);
    m_image->setEnabled(false); // no input: it is scenery
    m_image->setCursor(Qt::CrossCursor);
    m_image->show();
    placeImage();
}

void MainWindow::placeImage()
{
    if (!m_image)
        return;
    // At the right-hand edge, raised 1000 twips above the bottom.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    const int raise = static_cast<int>(1000 * dpi / 1440.0);
    const QSize area = m_area->viewport()->size();
    const QSize own = m_image->size();
    m_image->move(std::max(0, area.width() - own.width()), std::max(0, area.height() - own.height() - raise));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_area->viewport() && event->type() == QEvent::Resize)
        placeImage();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::openUserGuide()
{
    const BundledPage found = FindBundledPage(m_state, kGuidePage);
    if (!found.missingText.empty()) {
        m_modal.inform(found.missingText, kNotFoundTitle, MsgIcon::Exclamation);
        return;
    }
    openBundledPage(found.path, this);
}

void MainWindow::showHelp()
{
    HelpWindow help(this);
    help.exec();
}

void MainWindow::openReport(const std::function<void()>& command, const char* refusal)
{
    if (m_state.PersonalisedEmployee) {
        m_modal.inform(refusal, kNotAvailableTitle, MsgIcon::Exclamation);
        return;
    }
    command();
}

} // namespace horavia
