// The main frame driven through its real menus and child windows.

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QXmlStreamReader>

#include <filesystem>

#include "fakeshell.h"
#include "mainwin/forms/artwork.h"
#include "mainwin/forms/helpwindow.h"
#include "mainwin/forms/mainwindow.h"
#include "mainwin/forms/pagewindow.h"
#include "mainwin/mainwin.h"
#include "records/forms/locationdialog.h"
#include "records/forms/formkit.h"
#include "records/startup.h"
#include "scriptedmodal.h"
#include "tempdir.h"

using namespace horavia;
namespace fs = std::filesystem;

namespace {

// A working window that counts how often it was asked to close.
class ChildForm : public QWidget {
public:
    // The count lives outside the widget, because closing deletes the window before a test reads
    // it.
    explicit ChildForm(int* closes) : m_closes(closes) {}

protected:
    void closeEvent(QCloseEvent* e) override
    {
        // The base class accepts the event, so this window never refuses to close.
        ++*m_closes;
        QWidget::closeEvent(e);
    }

private:
    int* m_closes;
};

// The surroundings of one main window: folder, state, scripted message boxes, clock and counters.
// The window is declared after the state, modal and clock it is built with, so it is destroyed
// before them. The hooks capture this object's address, so a Frame must stay where it was
// constructed.
struct Frame {
    test::TempDir program;
    ProgramState state;
    test::ScriptedModal modal;
    test::FixedClock clock;
    std::map<std::string, int> calls;
    int endCalls = 0;
    std::unique_ptr<MainWindow> form;

    // Passing false leaves the commands unset, so that a test can fill in a single one before
    // calling open().
    explicit Frame(bool allCommands = true)
    {
        // One temporary folder serves as both program and installation folder, so help page,
        // settings and startup records are all looked up in the same place.
        state.ProgramFolder = state.InstallationFolder = program.path();
        // The hooks are assigned by position: their order here must follow the field order of
        // MainCommands, or calls would be counted under the wrong name.
        if (allCommands)
            commands = {count("postTimesheet"), count("postInvoice"), count("prepareReports"),
                        count("hoursToday"), count("backup"), count("restore"), count("about")};
    }
    std::function<void()> count(const std::string& name)
    {
        // The name is captured by value because the argument is often a temporary. The map creates
        // a missing counter at 0, so a hook that never ran reads as 0 in the checks.
        return [this, name] { ++calls[name]; };
    }
    // The window is built here and not in the constructor, so that a test can first change the
    // state or the commands it starts with.
    MainWindow& open()
    {
        form = std::make_unique<MainWindow>(state, modal, clock, commands);
        // Ending the program only raises a counter, so the test process lives on to check it.
        form->setEndProgram([this] { ++endCalls; });
        form->show();
        return *form;
    }
    QAction* control(const char* name)
    {
        QAction* a = form->findChild<QAction*>(QString::fromLatin1(name));
        // A name that matches no action stops the whole run with that name, instead of returning
        // null to callers that use the result unchecked.
        if (!a)
            qFatal("no control %s", name);
        return a;
    }
    // Takes a snapshot of the entries that locking deals with. Tests compare it as a whole map, so
    // an expected map must list exactly these names.
    std::map<std::string, bool> enabled()
    {
        std::map<std::string, bool> out;
        for (const char* name : {"MenuReports", "MenuRefresh", "mnuInvoiceRefresh", "mnuBackup", "mnuRestore",
                                 "mnuPostTimeSheet", "mnuPostInvoice", "MenuExit", "MnuHelp", "MenuAbout"})
            out[name] = control(name)->isEnabled();
        return out;
    }
    MainCommands commands;
};

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table first, and the
// slot of the same name then runs once per row. Tests that need the main window build a Frame of
// their own, so menu state does not carry over.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void captionColourAndPicture()
    {
        Frame f;
        MainWindow& form = f.open();
        QCOMPARE(form.windowTitle(), QStringLiteral("Horavia        v2011.0.0"));
        QCOMPARE(qs(f.state.VersionText), QStringLiteral("       v2011.0.0"));
        QCOMPARE(form.area()->background().color(), QColor(48, 131, 191));
        QWidget* picture = form.backgroundPicture();
        QVERIFY(picture);
        // The picture's frame is disabled, so neither it nor the picture takes mouse or keyboard
        // input like a working window.
        QVERIFY(!picture->parentWidget()->isEnabled());
        QCOMPARE(picture->parentWidget()->cursor().shape(), Qt::CrossCursor);
        QVERIFY(picture->parentWidget()->windowFlags() & Qt::FramelessWindowHint);
        // Sits against the right-hand edge.
        QCOMPARE(picture->parentWidget()->geometry().right(), form.area()->viewport()->width() - 1);
    }

    void menuEntriesCarryTheirCaptionsAndShortcuts()
    {
        Frame f;
        f.open();
        const struct {
            const char* control;
            const char* caption;
            const char* shortcut;
        } entries[] = {
            {"MenuFile", "&File", ""},
            {"mnuBackup", "&Backup", ""},
            {"mnuRestore", "&Restore", ""},
            {"MenuExit", "E&xit", "Ctrl+Q"},
            {"mnuTimeSheet", "&Timesheet", ""},
            {"mnuPostTimeSheet", "&Post Timesheet", "Ctrl+T"},
            {"MenuRefresh", "R&efresh", ""},
            {"mnuInvoices", "&Invoices", ""},
            {"mnuPostInvoice", "&Post Invoice", "Ctrl+I"},
            {"mnuInvoiceRefresh", "R&efresh", ""},
            {"MenuReports", "&Reports", ""},
            {"mnuPrepareReports", "&Prepare Reports", "Ctrl+R"},
            {"mnuHoursToday", "&Hours per employee posted today", "Ctrl+H"},
            {"MnuHelp", "&Help", ""},
            {"mnuUserGuide", "User guide", "F1"},
            {"MenuAbout", "&About", ""},
        };
        for (const auto& e : entries) {
            QAction* a = f.control(e.control);
            QCOMPARE(a->text(), QString::fromLatin1(e.caption));
            // An empty text gives an empty key sequence, which equals that of an action without a
            // shortcut, so the rows with "" also prove that none is set.
            QCOMPARE(a->shortcut(), QKeySequence(QString::fromLatin1(e.shortcut)));
        }
        // The separator has neither caption nor shortcut to compare, so it is checked apart from
        // the table.
        QVERIFY(f.form->findChild<QAction*>(QStringLiteral("aqw"))->isSeparator());
        // Left to right as the user reads them.
        QStringList order;
        // The menu bar lists just its top-level entries, in display order; the entries inside the
        // menus do not appear here.
        for (QAction* a : f.form->menuBar()->actions())
            order << a->objectName();
        QCOMPARE(order, (QStringList{QStringLiteral("MenuFile"), QStringLiteral("mnuTimeSheet"),
                                     QStringLiteral("mnuInvoices"), QStringLiteral("MenuReports"),
                                     QStringLiteral("MnuHelp"), QStringLiteral("MenuAbout")}));
        // All commands are hooked up, nobody is personalised and nothing is locked yet, so no
        // entry may start out disabled.
        for (const auto& e : entries)
            QVERIFY2(f.control(e.control)->isEnabled(), e.control);
    }

    void lockKeepsOnlyTheLastEntryFormsRefresh_data()
    {
        // The enum travels as an int, a type that test columns accept without registration, and is
        // cast back in the test.
        QTest::addColumn<int>("active");
        QTest::addColumn<bool>("timesheetRefresh");
        QTest::addColumn<bool>("invoiceRefresh");
        QTest::newRow("none") << int(EntryFormKind::None) << false << false;
        QTest::newRow("timesheet") << int(EntryFormKind::Timesheet) << true << false;
        QTest::newRow("invoice") << int(EntryFormKind::Invoice) << false << true;
    }
    void lockKeepsOnlyTheLastEntryFormsRefresh()
    {
        QFETCH(int, active);
        QFETCH(bool, timesheetRefresh);
        QFETCH(bool, invoiceRefresh);
        Frame f;
        f.open();
        // Set after the window was opened: lockMenus() has to read the active form at the moment
        // of locking, not when the window was built.
        f.state.ActiveEntryForm = static_cast<EntryFormKind>(active);
        f.form->lockMenus();
        // Exit, Help and About stay usable during a lock. Of the rest, only the Refresh belonging
        // to the active entry form remains, and none when there is no active form.
        std::map<std::string, bool> expected = {
            {"MenuReports", false}, {"MenuRefresh", timesheetRefresh}, {"mnuInvoiceRefresh", invoiceRefresh},
            {"mnuBackup", false},   {"mnuRestore", false},             {"mnuPostTimeSheet", false},
            {"mnuPostInvoice", false}, {"MenuExit", true},             {"MnuHelp", true},
            {"MenuAbout", true}};
        QVERIFY(f.enabled() == expected);

        f.form->unlockMenus();
        // Unlocking enables all ten entries whatever the active form is; that choice matters only
        // while locked.
        for (auto& [name, on] : expected)
            on = true;
        QVERIFY(f.enabled() == expected);
    }

    void personalisedMachineKeepsReportsLockedAndRefusesThem()
    {
        Frame f;
        f.state.PersonalisedEmployee = "Murphy, J";
        f.open();
        f.form->lockMenus();
        // Unlocking has to apply the personalisation again. Simply enabling everything would give
        // Reports back after the first lock.
        f.form->unlockMenus();
        QVERIFY(!f.control("MenuReports")->isEnabled());
        QVERIFY(f.control("mnuPostTimeSheet")->isEnabled());

        const struct {
            const char* control;
            const char* text;
        } refusals[] = {
            {"mnuPrepareReports", kReportsNotAvailableText},
            {"mnuHoursToday", kHoursTodayNotAvailableText},
        };
        for (const auto& r : refusals) {
            // Only the Reports menu itself is disabled. Its entries still react when triggered, so
            // each has to refuse on its own with a message.
            f.control(r.control)->trigger();
            const MessageRequest& m = f.modal.lastMessage();
            QCOMPARE(qs(m.text), QString::fromLatin1(r.text));
            QCOMPARE(qs(m.title), QStringLiteral("Not available"));
            QCOMPARE(m.icon, MsgIcon::Exclamation);
        }
        // Both counters are at zero, so the message came instead of the command and not in
        // addition to it.
        QCOMPARE(f.calls["prepareReports"] + f.calls["hoursToday"], 0);

        // The window stays open and no unlock follows: the entries look at the personalisation
        // each time they are triggered.
        f.state.PersonalisedEmployee.reset();
        f.control("mnuPrepareReports")->trigger();
        f.control("mnuHoursToday")->trigger();
        QCOMPARE(f.calls["prepareReports"], 1);
        QCOMPARE(f.calls["hoursToday"], 1);
    }

    void entriesWithoutACommandStayDisabled()
    {
        Frame f(false);
        // This has to come before open(), which hands the commands to the window.
        f.commands.postTimesheet = f.count("postTimesheet");
        f.open();
        f.form->lockMenus();
        // A lock and unlock round must not enable entries that have no command behind them.
        f.form->unlockMenus();
        QVERIFY(f.control("mnuPostTimeSheet")->isEnabled());
        // Refresh has no hook of its own. It ends by reopening the timesheet, so it is available
        // when postTimesheet is set, just as the invoice Refresh stays off without postInvoice.
        QVERIFY(f.control("MenuRefresh")->isEnabled());
        for (const char* idle : {"mnuPostInvoice", "mnuInvoiceRefresh", "mnuBackup", "mnuRestore",
                                 "mnuPrepareReports", "mnuHoursToday", "MenuAbout"})
            QVERIFY2(!f.control(idle)->isEnabled(), idle);
        // Help and Exit are served by the frame itself and need no command.
        QVERIFY(f.control("MnuHelp")->isEnabled());
        QVERIFY(f.control("MenuExit")->isEnabled());
    }

    void menuCommandsReachTheirHooks()
    {
        Frame f;
        f.open();
        const std::pair<const char*, const char*> wiring[] = {
            {"mnuBackup", "backup"},         {"mnuRestore", "restore"},   {"mnuPostTimeSheet", "postTimesheet"},
            {"mnuPostInvoice", "postInvoice"}, {"MenuAbout", "about"},
        };
        for (const auto& [control, hook] : wiring) {
            f.control(control)->trigger();
            QCOMPARE(f.calls[hook], 1);
        }
        QApplication::setActiveWindow(f.form.get());
        // Shortcuts fire only in the active window, and activation arrives later through the event
        // loop, so the key press has to wait for it.
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        QTest::keyClick(f.form.get(), Qt::Key_T, Qt::ControlModifier);
        // Two calls so far: one from the menu loop, one from Ctrl+T.
        QCOMPARE(f.calls["postTimesheet"], 2);

        // A list form closing reopens the entry form opened last, and nothing when there was none.
        f.state.ActiveEntryForm = EntryFormKind::None;
        f.form->reopenEntryForm();
        f.state.ActiveEntryForm = EntryFormKind::Invoice;
        f.form->reopenEntryForm();
        // The first call came from the menu loop and the second from reopening with Invoice
        // active. Reopening with None moved neither counter.
        QCOMPARE(f.calls["postInvoice"], 2);
        QCOMPARE(f.calls["postTimesheet"], 2);
    }

    // The close box and Alt+F4 end the program through the same path as File, Exit: the
    // child windows close first, then the program ends.
    void closingFromTheTitleBarEndsTheProgramAsFileExitDoes()
    {
        Frame f;
        MainWindow& form = f.open();
        int closes = 0;
        // The frame takes over the new window. The QPointer turns null once the window is deleted,
        // which makes the deletion visible to the test.
        QPointer<QWidget> child = form.addChildWindow(new ChildForm(&closes));
        form.area()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(child->parentWidget()));

        form.close();
        QCOMPARE(closes, 1);
        // Deletion after a close waits for the event loop, so this retries instead of checking
        // once.
        QTRY_VERIFY(!child);
        // No question is put to the user on the way out.
        QVERIFY(f.modal.messages.empty());
        QCOMPARE(f.endCalls, 1);
        QVERIFY(!f.state.RefreshPending);
    }

    // F1 opens the user guide wherever the focus is; a guide that is missing is said so.
    void f1OpensTheUserGuide()
    {
        Frame f;
        MainWindow& form = f.open();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(&form, Qt::Key_F1);
        // The temporary program folder holds no help page, so F1 must lead to exactly one message,
        // which names the file looked for.
        QCOMPARE(f.modal.messages.size(), std::size_t{1});
        QVERIFY(f.modal.lastMessage().text.find("help.html") != std::string::npos);
    }

    // Without a browser that answers, F1 shows the guide in a window of the program's own
    // instead of a message; a second F1 raises that window rather than opening another.
    void withoutABrowserTheGuideOpensInsideTheProgram()
    {
        Frame f;
        const std::string page = "<html><head><title>Horavia user guide</title></head>"
                                 "<body><h1>Posting a timesheet</h1></body></html>";
        f.program.writeFile("help.html", page);
        std::vector<QUrl> asked;
        // While this is false the replaced opener reports failure, which sends the program to its
        // own window.
        bool answers = false;
        // Puts the real opener back on every way out, including a failed check that returns early.
        // It is declared after the variables the replacement captures by reference, so it runs
        // before they are destroyed.
        struct Restore {
            std::function<bool(const QUrl&)> previous = browserOpener();
            ~Restore() { browserOpener() = previous; }
        } restore;
        browserOpener() = [&](const QUrl& url) {
            asked.push_back(url);
            return answers;
        };
        MainWindow& form = f.open();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(&form, Qt::Key_F1);
        QCOMPARE(asked.size(), std::size_t{1});
        // The browser is asked first and gets the page as a local file address; the program's own
        // window is only the fallback.
        QCOMPARE(asked.front(), QUrl::fromLocalFile(QString::fromStdString((f.program.path() / "help.html").string())));
        QVERIFY(f.modal.messages.empty());
        auto windows = form.findChildren<PageWindow*>();
        QCOMPARE(windows.size(), qsizetype{1});
        QVERIFY(windows.front()->isVisible());
        // The window takes its title from the page's title element.
        QCOMPARE(windows.front()->windowTitle(), QStringLiteral("Horavia user guide"));
        QVERIFY(windows.front()->browser()->toPlainText().contains(QStringLiteral("Posting a timesheet")));
        QVERIFY(!windows.front()->browser()->accessibleName().isEmpty());

        QTest::keyClick(&form, Qt::Key_F1);
        QCOMPARE(form.findChildren<PageWindow*>().size(), qsizetype{1});

        // A browser that answers gets the page, and no window of the program's own opens.
        windows.front()->close();
        QTRY_COMPARE(form.findChildren<PageWindow*>().size(), qsizetype{0});
        answers = true;
        f.control("mnuUserGuide")->trigger();
        // Three requests: two from F1 and one from the menu. The browser is asked again each time,
        // even after it failed before.
        QCOMPARE(asked.size(), std::size_t{3});
        QCOMPARE(form.findChildren<PageWindow*>().size(), qsizetype{0});
    }

    void refreshReloadsTheFrameAndReopensTheEntryForm_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("hook");
        QTest::newRow("timesheet") << QStringLiteral("MenuRefresh") << QStringLiteral("postTimesheet");
        QTest::newRow("invoice") << QStringLiteral("mnuInvoiceRefresh") << QStringLiteral("postInvoice");
    }
    void refreshReloadsTheFrameAndReopensTheEntryForm()
    {
        QFETCH(QString, control);
        QFETCH(QString, hook);
        Frame f;
        MainWindow& form = f.open();
        int closes = 0;
        QPointer<QWidget> child = form.addChildWindow(new ChildForm(&closes));
        f.state.ShowMarkedItems = true; // switched on from the about box
        // Written straight to disk while the state in memory knows nothing of it, so the option
        // can only come on if the refresh reads the settings again.
        storeExactNameOnly(f.program.path(), true);

        f.control(qPrintable(control))->trigger();
        QCOMPARE(closes, 1);
        QTRY_VERIFY(!child);
        // This switch is not stored, so reloading puts it back to off.
        QVERIFY(!f.state.ShowMarkedItems);
        QVERIFY(f.state.ExactNameOnly);
        QVERIFY(!f.state.RefreshPending);
        // The test leaves ActiveEntryForm alone, so the form to reopen follows from the Refresh
        // entry that was chosen.
        QCOMPARE(f.calls[ss(hook)], 1);
        QVERIFY(f.modal.messages.empty());
        QVERIFY(form.isVisible());
        QVERIFY(form.backgroundPicture());
    }

    void childThatClosesItselfTakesItsFrameAlong()
    {
        Frame f;
        MainWindow& form = f.open();
        int closes = 0;
        QWidget* child = form.addChildWindow(new ChildForm(&closes), true);
        auto* sub = qobject_cast<QMdiSubWindow*>(child->parentWidget());
        QVERIFY(sub);
        QVERIFY(sub->windowFlags() & Qt::FramelessWindowHint);
        child->close();
        // The one sub-window left is the background picture's. An empty frame staying behind after
        // its content closed would make it two.
        QTRY_COMPARE(form.area()->subWindowList().size(), 1);
    }

    void fileExitClosesTheChildWindowsAndEnds()
    {
        Frame f;
        MainWindow& form = f.open();
        int closes = 0;
        form.addChildWindow(new ChildForm(&closes));
        f.control("MenuExit")->trigger();
        QCOMPARE(f.endCalls, 1);
        // Checked without waiting: the child has been asked to close by the time the menu command
        // returns.
        QCOMPARE(closes, 1);
        QVERIFY(f.modal.messages.empty());
    }

    void helpWindowShowsItsTextsAndClosesWithOk()
    {
        Frame f;
        f.open();
        QString title;
        Qt::WindowFlags flags;
        QStringList shown;
        // Triggering Help blocks until the dialog closes, so the inspection is queued beforehand
        // and runs inside the dialog's own event loop.
        QTimer::singleShot(0, this, [&] {
            auto* help = qobject_cast<HelpWindow*>(QApplication::activeModalWidget());
            // Leaving here keeps the title empty, which the comparison after the dialog then
            // reports.
            if (!help)
                return;
            // Values are only collected here and checked later: a failing check inside the lambda
            // would leave just the lambda, and the dialog would stay open.
            title = help->windowTitle();
            flags = help->windowFlags();
            for (QLabel* label : help->findChildren<QLabel*>())
                shown << label->text();
            // OK ends the dialog's loop, which lets the trigger() call below return.
            QTest::mouseClick(help->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
        });
        f.control("MnuHelp")->trigger();
        QCOMPARE(title, QStringLiteral("Help & Tips"));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        for (const HelpLine& line : HelpLines()) {
            QVERIFY(shown.contains(qs(line.text)));
            if (!line.heading.empty())
                QVERIFY(shown.contains(qs(line.heading)));
        }
        // The loop above finds missing texts; the total also catches a label that belongs to no
        // help line.
        QCOMPARE(shown.size(), 26); // 15 texts, 11 headings
        QVERIFY(!QApplication::activeModalWidget());
    }

    // The icon theme's files are drawn from the window icon's clock: a PNG per size and an
    // SVG with the same shapes, well-formed enough for any desktop to read.
    void iconFilesDrawTheWindowIconsClock()
    {
        const QColor rim(48, 131, 191);
        for (int side : {16, 48, 256}) {
            const QImage png = programIconImage(side);
            QCOMPARE(png.size(), QSize(side, side));
            // The clock is round, so the corner stays fully transparent while the centre is
            // opaque, at each size.
            QCOMPARE(qAlpha(png.pixel(0, 0)), 0);
            QCOMPARE(qAlpha(png.pixel(side / 2, side / 2)), 255);
        }
        // Top of the rim of the largest size: the rim's colour.
        const QColor top = programIconImage(256).pixelColor(128, 16);
        // The three channel differences are added up to allow for smoothed edges: 7 off in each
        // gives 21 and passes, 8 in each gives 24 and fails.
        QVERIFY2(qAbs(top.red() - rim.red()) + qAbs(top.green() - rim.green()) + qAbs(top.blue() - rim.blue()) < 24,
                 qPrintable(top.name()));

        QXmlStreamReader svg(programIconSvg(256));
        int lines = 0, circles = 0;
        QString viewBox, rimColour;
        // A syntax error also ends this loop, since atEnd() turns true on one; the hasError()
        // check below tells the two endings apart.
        while (!svg.atEnd()) {
            if (svg.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (svg.name() == QStringLiteral("svg"))
                viewBox = svg.attributes().value(QStringLiteral("viewBox")).toString();
            if (svg.name() == QStringLiteral("line"))
                ++lines;
            // The counter rises only for circles, because the name is tested first. The colour is
            // taken from the first one, so the face has to be drawn before the hub.
            if (svg.name() == QStringLiteral("circle") && circles++ == 0)
                rimColour = svg.attributes().value(QStringLiteral("stroke")).toString();
        }
        QVERIFY2(!svg.hasError(), qPrintable(svg.errorString()));
        QCOMPARE(viewBox, QStringLiteral("0 0 256 256"));
        QCOMPARE(lines, 14); // twelve hour marks, two hands
        QCOMPARE(circles, 2); // the face with its rim, the hub
        // The colour name has the form #rrggbb: 48, 131, 191 becomes #3083bf, and the drawing has
        // to spell it the same way.
        QCOMPARE(rimColour, rim.name());
    }

    // From the start window to the frame, as the program runs them.
    void startWindowOpensTheFrameWithReportsFollowingThePersonalisation_data()
    {
        QTest::addColumn<bool>("personalised");
        QTest::newRow("shared machine") << false;
        QTest::newRow("personalised machine") << true;
    }
    void startWindowOpensTheFrameWithReportsFollowingThePersonalisation()
    {
        QFETCH(bool, personalised);
        // Starting up moves the whole process into the data folder, so the old folder is kept and
        // restored for whatever runs next.
        const fs::path previous = fs::current_path();
        {
            Frame f;
            test::TempDir data;
            data.writeFile("time01.hvt", "");
            // The path is taken as UTF-8 and copied byte by byte, because u8string() may return a
            // string type that does not convert to std::string.
            const auto u = data.path().u8string();
            const std::string text(u.begin(), u.end());
            // The record stores the length beside the text, counted in bytes and held in 16 bits:
            // /tmp/a would be stored with 6.
            f.program.writeFile(kSavedDirFile,
                                encode(LocationRecord{text, static_cast<std::int16_t>(text.size())}));
            // The two rows differ only in this file, so its presence alone decides whether Reports
            // is available.
            if (personalised)
                f.program.writeFile(kEmployeeFile, encode(EmployeeRecord{"Murphy, J", {}, 0}));

            StartupHooks hooks;
            // The start window calls this to get its frame. The Frame keeps ownership and is
            // declared before the dialog, so the returned pointer outlasts the dialog.
            hooks.openMainWindow = [&]() -> Shell* { return &f.open(); };
            LocationDialog start(f.state, f.modal, hooks);
            start.show();
            QTest::mouseClick(start.findChild<QPushButton*>(QStringLiteral("CmdOK")), Qt::LeftButton);

            QVERIFY(f.form && f.form->isVisible());
            QCOMPARE(fs::current_path(), data.path());
            QCOMPARE(f.control("MenuReports")->isEnabled(), !personalised);
            // No file was picked in the start window. The user is told so, yet the frame opens all
            // the same.
            QCOMPARE(qs(f.modal.lastMessage().text), QStringLiteral("No file name has been selected"));
        }
        fs::current_path(previous);
    }
};

// Supplies main() with a QApplication, which the widgets need, and runs the slots. The moc file
// has to be included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
