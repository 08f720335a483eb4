// The composed program: menu commands open the real entry forms, the "Add/Amend" buttons
// open the real list forms, and closing a list form brings the entry form back.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

#include "fixedclock.h"
#include "mainwin/forms/mainwindow.h"
#include "records/forms/formkit.h"
#include "records/recordfile.h"
#include "scriptedmodal.h"
#include "tempdir.h"
#include "wiring.h"

using namespace horavia;

namespace {

// One running program in folders of its own. The frame is declared last so that it is destroyed
// first, while the state, modal and clock it was given still exist and before the folders go.
struct Program {
    test::TempDir data;
    test::TempDir install;
    ProgramState state;
    test::ScriptedModal modal;
    test::FixedClock clock;
    std::unique_ptr<MainWindow> frame;

    Program()
    {
        // Makes the data folder the current one. The record files are named without a folder, so
        // this must come before a form opens or a test appends records.
        data.enter();
        state.ProgramFolder = state.InstallationFolder = install.path();
        // The commands are needed to build the frame, yet they act on the frame. The lambda breaks
        // this circle by looking the frame up when it is called, so it must not be called before
        // the next line has run.
        const MainCommands commands = wireProgram([this]() -> Shell& { return *frame; });
        frame = std::make_unique<MainWindow>(state, modal, clock, commands);
        // The ending of the program is replaced by nothing, so a test can close the frame and go
        // on.
        frame->setEndProgram([] {});
        frame->show();
    }
    QAction* action(const char* name) { return frame->findChild<QAction*>(QString::fromLatin1(name)); }
    // The working window of that name, once pending deletions have run.
    QWidget* window(const char* name)
    {
        // A form closed with a deferred deletion would still be in the list without this. After
        // the call, pointers to such forms are dead.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QMdiSubWindow* sub : frame->area()->subWindowList())
            if (sub->widget() && sub->widget()->objectName() == QLatin1String(name))
                return sub->widget();
        return nullptr;
    }
    // Unlike window(), this counts only visible windows, and it shows up a second copy that
    // window() would hide by returning the first. Each true condition adds 1.
    int count(const char* name)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int n = 0;
        for (QMdiSubWindow* sub : frame->area()->subWindowList())
            n += sub->isVisible() && sub->widget() && sub->widget()->objectName() == QLatin1String(name);
        return n;
    }
    void click(QWidget* form, const char* button)
    {
        auto* b = form->findChild<QPushButton*>(QString::fromLatin1(button));
        // A failed check leaves only this helper. The test is marked as failed but its next line
        // still runs.
        QVERIFY2(b, button);
        b->click();
    }
};

} // namespace

// Each test builds its own Program, and the tests driven by a table build one per row, so no
// window, file or setting carries over from one case to the next.
class WiringTest : public QObject {
    Q_OBJECT

private slots:
    void timesheetMenuOpensTheFormAndLocksTheOthers()
    {
        Program p;
        p.action("mnuPostTimeSheet")->trigger();
        QWidget* form = p.window("Timentry");
        QVERIFY(form);
        // Placed as a whole window: the form fills its frame rather than moving inside it.
        QVERIFY(form->parentWidget()->rect().contains(form->geometry()));
        // An open entry form is recorded in the state and locks the other entry command, while
        // Refresh stays available to reopen it.
        QCOMPARE(p.state.ActiveEntryForm, EntryFormKind::Timesheet);
        QVERIFY(!p.action("mnuPostInvoice")->isEnabled());
        QVERIFY(p.action("MenuRefresh")->isEnabled());
        // The form created the list files it reads, in the data folder.
        QVERIFY(std::filesystem::exists(p.data / "clients.dat"));
    }

    // AddClient is listed under both entry forms, so the way back must depend on the form that was
    // left and not on the list form alone.
    void addAmendSwapsToTheListFormAndBack()
    {
        const struct {
            const char* menu;
            const char* entryForm;
            const char* button;
            const char* listForm;
        } cases[] = {
            {"mnuPostTimeSheet", "Timentry", "CmdAddClient", "AddClient"},
            {"mnuPostTimeSheet", "Timentry", "CmdAddCategory", "AddCategory"},
            {"mnuPostTimeSheet", "Timentry", "CmdAddEmployee", "AddEmployee"},
            {"mnuPostInvoice", "Inventry", "CmdAddClient", "AddClient"},
        };
        for (const auto& c : cases) {
            Program p;
            p.action(c.menu)->trigger();
            QWidget* entry = p.window(c.entryForm);
            QVERIFY2(entry, c.entryForm);
            p.click(entry, c.button);
            // window() does not look at visibility, so this demands that the entry form is really
            // gone from the frame and not just hidden. The pointer `entry` must not be used from
            // here on.
            QVERIFY2(!p.window(c.entryForm), c.button);
            QWidget* list = p.window(c.listForm);
            QVERIFY2(list, c.listForm);
            p.click(list, "CmdCancel");
            QVERIFY2(!p.window(c.listForm), c.listForm);
            QVERIFY2(p.window(c.entryForm), c.entryForm);
        }
    }

    // The menus are unlocked while a list form stands in for the entry form, so the same
    // entry form can be opened from the menu before the list form brings it back.
    void anEntryFormIsNeverOpenedTwice()
    {
        const struct {
            const char* menu;
            const char* form;
        } cases[] = {
            {"mnuPostTimeSheet", "Timentry"},
            {"mnuPostInvoice", "Inventry"},
        };
        // Both rows start from the timesheet. The first asks for the same form again, the second
        // for the other one while the timesheet is waiting to return.
        for (const auto& c : cases) {
            Program p;
            p.action("mnuPostTimeSheet")->trigger();
            p.click(p.window("Timentry"), "CmdAddClient");
            QWidget* list = p.window("AddClient");
            QVERIFY(list);
            QVERIFY(p.action(c.menu)->isEnabled());
            p.action(c.menu)->trigger();
            QCOMPARE(p.count(c.form), 1);
            // The list form is still open, and its Cancel would normally bring the timesheet back.
            // With an entry form already there it must add nothing.
            p.click(list, "CmdCancel");
            QCOMPARE(p.count(c.form), 1);
            // Catches the second row going wrong in a way the line above misses: one Inventry with
            // a Timentry beside it gives a sum of 2.
            QCOMPARE(p.count("Timentry") + p.count("Inventry"), 1);
        }
    }

    void refreshReopensAFreshEntryForm()
    {
        Program p;
        p.action("mnuPostInvoice")->trigger();
        QWidget* before = p.window("Inventry");
        QVERIFY(before);
        // The QPointer turns null when the widget is deleted. Comparing addresses would prove
        // less, as a new form may be given the old one's memory.
        QPointer<QWidget> old(before);
        // Set by hand so that the last check can see Refresh clear it.
        p.state.ShowMarkedItems = true;
        p.action("mnuInvoiceRefresh")->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(old.isNull());
        QVERIFY(p.window("Inventry"));
        QVERIFY(!p.state.ShowMarkedItems);
    }

    // The list form stands in for a timesheet while the invoice refresh is asked for. Closing the
    // list form on the way must not bring the timesheet back beside the invoice.
    void refreshOverAListFormOpensOnlyTheFormAskedFor()
    {
        Program p;
        p.action("mnuPostTimeSheet")->trigger();
        p.click(p.window("Timentry"), "CmdAddClient");
        QVERIFY(p.window("AddClient"));
        p.action("mnuInvoiceRefresh")->trigger();
        QVERIFY(!p.window("AddClient"));
        QVERIFY(!p.window("Timentry"));
        QVERIFY(p.window("Inventry"));
        QCOMPARE(p.state.ActiveEntryForm, EntryFormKind::Invoice);
    }

    // Throwing the entry form away runs no check of the box that had the focus.
    void closingAnEntryFormWithABadDateInTheBoxSaysNothing()
    {
        const char* ways[] = {"refresh", "refused close"};
        for (const char* way : ways) {
            Program p;
            QApplication::setActiveWindow(p.frame.get());
            // A box can only hold the keyboard focus in an active window, so without this wait the
            // focus check below could fail for reasons outside the program.
            QVERIFY(QTest::qWaitForWindowActive(p.frame.get()));
            p.action("mnuPostTimeSheet")->trigger();
            QWidget* form = p.window("Timentry");
            QVERIFY(form);
            auto* date = form->findChild<QLineEdit*>(QStringLiteral("Text1"));
            QVERIFY(date);
            date->setFocus(Qt::MouseFocusReason);
            QVERIFY(date->hasFocus());
            // Read as day, month and year this is 30 February 2024, a date that does not exist. It
            // is set while the box has the focus, so a check on losing the focus would have
            // something to complain about.
            date->setText(QStringLiteral("30022024"));
            if (std::string(way) == "refresh")
                p.action("MenuRefresh")->trigger();
            else
                p.frame->close();
            // Lets queued focus changes and deletions run, so a late message would be caught too.
            QCoreApplication::processEvents();
            for (const std::string& text : p.modal.texts())
                QVERIFY2(text != "Invalid Date", way);
            // Only Refresh has to leave an entry form open; for the other way this line passes
            // whatever happened to the form.
            QVERIFY(p.window("Timentry") || std::string(way) != "refresh");
        }
    }

    // Unposted lines are never dropped by one key: Close, Refresh, File > Exit, Ctrl+Q, the
    // close box and Alt+F4 all ask "Post", "Discard" or "Cancel"; Cancel keeps everything.
    void unpostedLinesAreAskedAboutOnEveryWayOut()
    {
        const char* ways[] = {"Close", "Refresh", "File Exit", "close box"};
        for (const char* way : ways) {
            // Four ways out with three answers make twelve runs, each with a fresh program and
            // fresh files.
            for (MsgAnswer answer : {MsgAnswer::Cancel, MsgAnswer::No, MsgAnswer::Yes}) {
                Program p;
                int ended = 0;
                p.frame->setEndProgram([&ended] { ++ended; });
                p.state.EntryFileName = "time01.hvt";
                // The three lists are filled before the form opens, because it reads them to fill
                // its boxes. Otherwise findText would return -1 and nothing would be selected.
                appendRecord("employ.dat", EmployeeRecord{"Murphy", Currency::fromWhole(50), 1});
                appendRecord("clients.dat", NameRecord{"Acme Ltd", 1});
                appendRecord("category.dat", NameRecord{"Audit", 1});
                p.action("mnuPostTimeSheet")->trigger();
                QWidget* form = p.window("Timentry");
                QVERIFY(form);
                for (auto [combo, name] : {std::pair{"Combo1", "Murphy"}, std::pair{"Combo2", "Acme Ltd"},
                                           std::pair{"Combo3", "Audit"}}) {
                    auto* c = form->findChild<QComboBox*>(QString::fromLatin1(combo));
                    c->setCurrentIndex(c->findText(QString::fromLatin1(name)));
                }
                // Two lines are entered and none is posted, which gives the "2 lines" in the
                // question and the two records in the file size below.
                for (int line = 0; line < 2; ++line) {
                    form->findChild<QLineEdit*>(QStringLiteral("Text64"))->setText(QStringLiteral("20"));
                    p.click(form, "CmdNext");
                }
                // Clears what was shown during data entry, so that front() is the question asked
                // on the way out.
                p.modal.messages.clear();
                p.modal.messageAnswers = {answer};

                const std::string w(way);
                if (w == "Close")
                    p.click(form, "cmdClose");
                else if (w == "Refresh")
                    p.action("MenuRefresh")->trigger();
                else if (w == "File Exit")
                    p.action("MenuExit")->trigger();
                else
                    p.frame->close();
                QCoreApplication::processEvents();

                const QByteArray where = QByteArray(way) + " " + QByteArray::number(static_cast<int>(answer));
                // Must come before front(), which is not allowed on an empty list.
                QVERIFY2(!p.modal.messages.empty(), where);
                const MessageRequest& asked = p.modal.messages.front();
                QVERIFY2(asked.text.find("2 lines that are not posted") != std::string::npos, where);
                QVERIFY2((asked.captions == std::vector<std::string>{"Post", "Discard", "Cancel"}), where);
                // Two records of 230 bytes make 460. The exists test comes first because file_size
                // throws when the file is missing.
                const bool posted = std::filesystem::exists(p.data / "time01.hvt") &&
                                    std::filesystem::file_size(p.data / "time01.hvt") == 2 * 230;
                // Checks both directions: Yes must write both lines, while No and Cancel must
                // leave no such file.
                QVERIFY2(posted == (answer == MsgAnswer::Yes), where);
                const bool ends = w == "File Exit" || w == "close box";
                if (answer == MsgAnswer::Cancel) {
                    // Compares with the pointer from before, so a reopened copy does not pass. It
                    // also shows that the form is alive before the next check reads a box in it.
                    QVERIFY2(p.window("Timentry") == form, where);
                    QVERIFY2(form->findChild<QLineEdit*>(QStringLiteral("Text3"))->text() == QStringLiteral("Acme Ltd"),
                             where);
                    QVERIFY2(ended == 0, where);
                } else {
                    // Close and Refresh leave the program running, so the count stays 0. The two
                    // ways that end it must do so exactly once, not once for the form and again
                    // for the frame.
                    QVERIFY2(ended == (ends ? 1 : 0), where);
                }
            }
        }
    }

    // F8 asks before it personalises; on a personalised machine it offers the way back.
    void f8AsksFirstAndOffersTheWayBack()
    {
        Program p;
        appendRecord("employ.dat", EmployeeRecord{"Murphy", Currency::fromWhole(50), 1});
        p.action("mnuPostTimeSheet")->trigger();
        QWidget* form = p.window("Timentry");
        auto* employee = form->findChild<QComboBox*>(QStringLiteral("Combo1"));
        employee->setCurrentIndex(0);
        p.modal.messageAnswers = {MsgAnswer::No};
        QTest::keyClick(employee, Qt::Key_F8);
        QCOMPARE(p.modal.messages.size(), std::size_t{1});
        // A find result of 0 means that the text begins with this question.
        QVERIFY(p.modal.lastMessage().text.find("Personalise this machine to Murphy?") == 0);
        QVERIFY(!p.state.PersonalisedEmployee);
        // After No, neither the state nor the installation folder may show a trace of the
        // personalising.
        QVERIFY(!std::filesystem::exists(p.install / "employee.dat"));

        p.modal.messageAnswers = {MsgAnswer::Yes};
        QTest::keyClick(employee, Qt::Key_F8);
        QVERIFY(p.state.PersonalisedEmployee);

        // Form and box are looked up again, so the test does not depend on the old ones having
        // survived the change.
        form = p.window("Timentry");
        QVERIFY(form);
        employee = form->findChild<QComboBox*>(QStringLiteral("Combo1"));
        // Without this, front() would still be the question from the first F8.
        p.modal.messages.clear();
        p.modal.messageAnswers = {MsgAnswer::Yes};
        QTest::keyClick(employee, Qt::Key_F8);
        QVERIFY(p.modal.messages.front().text.find("This machine is personalised to Murphy.") == 0);
        QVERIFY(!p.state.PersonalisedEmployee);
        // The way back empties employee.dat but leaves it in place; file_size would throw if it
        // were gone.
        QCOMPARE(std::filesystem::file_size(p.install / "employee.dat"), std::uintmax_t{0}); // empty: shared
        QCOMPARE(p.modal.lastMessage().text, std::string("The Horavia program is now shared on this machine."));
    }

    void fileMenuOpensBackupAndRestoreModallyOverTheFrame()
    {
        const std::pair<const char*, const char*> cases[] = {{"mnuBackup", "DZFORM1"}, {"mnuRestore", "DZForm2"}};
        for (const auto& [menu, dialog] : cases) {
            Program p;
            QString seen;
            bool modal = false, frameIcon = false;
            // Triggering the menu blocks until the dialog closes, so the look at it is queued
            // first and runs inside the dialog's own event loop. It must close the form, or the
            // test would hang. If no dialog appears, `seen` stays empty and the comparison after
            // it fails.
            QTimer::singleShot(0, [&] {
                QWidget* form = QApplication::activeModalWidget();
                if (!form)
                    return;
                seen = form->objectName();
                modal = form->isModal();
                // Equal cache keys mean that both windows hold the very same icon, not merely one
                // that looks alike.
                frameIcon = form->windowIcon().cacheKey() == p.frame->windowIcon().cacheKey();
                form->close();
            });
            p.action(menu)->trigger();
            QCOMPARE(seen, QString::fromLatin1(dialog));
            QVERIFY2(modal, menu);
            QVERIFY2(frameIcon, menu);
            QVERIFY2(p.modal.messages.empty(), menu);
            for (const char* name : {"mnuBackup", "mnuRestore", "mnuPostTimeSheet", "MenuReports"})
                QVERIFY2(p.action(name)->isEnabled(), name);
            // The dialogs must leave the current folder as it was, since the record files are
            // found through it.
            QCOMPARE(std::filesystem::current_path(), p.data.path());
        }
    }

    void prepareReportsOpensTheReportsWindowMaximisedAndCloseGivesTheMenusBack()
    {
        Program p;
        // The command asks for a file before its window opens, so the answer has to be waiting.
        // The count of one open dialog below confirms that it was asked for once.
        p.modal.fileAnswers.push_back((p.data / "time01.hvt").string());
        p.action("mnuPrepareReports")->trigger();
        QWidget* reports = p.window("FrmReports");
        QVERIFY(reports);
        // The parent is the frame's sub-window, which carries the maximised state; the form inside
        // does not.
        QVERIFY(reports->parentWidget()->isMaximized());
        QCOMPARE(p.modal.openDialogs.size(), std::size_t{1});
        QVERIFY(!p.action("MenuReports")->isEnabled());
        p.click(reports, "CmdExit");
        QVERIFY(!p.window("FrmReports"));
        QVERIFY(p.action("MenuReports")->isEnabled());
    }

    void hoursTodayOpensAsAChildUnlessPersonalised()
    {
        Program p;
        p.state.EntryFileName = "time01.hvt";
        p.action("mnuHoursToday")->trigger();
        QWidget* window = p.window("frmHoursToday");
        QVERIFY(window);
        QCOMPARE(window->windowIcon().cacheKey(), p.frame->windowIcon().cacheKey());
        // The window buttons belong to the sub-window around the form, so its flags are the ones
        // to look at.
        QVERIFY(!(window->parentWidget()->windowFlags() & Qt::WindowMinMaxButtonsHint));
        QVERIFY(!p.action("mnuPostTimeSheet")->isEnabled());
        QVERIFY(!p.action("MenuReports")->isEnabled());
        p.click(window, "Command1");
        QVERIFY(!p.window("frmHoursToday"));
        QVERIFY(p.action("mnuPostTimeSheet")->isEnabled());
        QVERIFY(p.action("MenuReports")->isEnabled());

        // With an employee set, the same command must show its message in place of the window.
        // Comparing the whole list also proves that the first, shared run showed no message.
        p.state.PersonalisedEmployee = "Murphy, J";
        p.action("mnuHoursToday")->trigger();
        QVERIFY(!p.window("frmHoursToday"));
        QCOMPARE(p.modal.texts(), std::vector<std::string>{
                                      "Please note that this report is not available on the personalised version."});
    }

    // Checked on a fresh frame, where no open form has locked the menus.
    void everyMenuEntryHasItsWindow()
    {
        Program p;
        for (const char* name : {"mnuBackup", "mnuRestore", "mnuPostTimeSheet", "mnuPostInvoice", "MenuAbout",
                                 "mnuPrepareReports", "mnuHoursToday"})
            QVERIFY2(p.action(name)->isEnabled(), name);
    }

    // "&About" opens the box modally; F9 in it shows its message once, and again only after
    // Refresh has reloaded the frame.
    void aboutBoxF9WorksOncePerLoadOfTheFrame()
    {
        Program p;
        // Opens the box, presses F9 twice and leaves with OK. As with the file dialogs, the steps
        // are queued before the trigger, which returns only when the box has closed.
        auto aboutWithF9Twice = [&] {
            QString seen;
            bool modal = false, icon = false;
            QTimer::singleShot(0, [&] {
                QWidget* box = QApplication::activeModalWidget();
                if (!box)
                    return;
                seen = box->objectName();
                modal = box->isModal();
                icon = !box->windowIcon().isNull();
                QTest::keyClick(box, Qt::Key_F9);
                QTest::keyClick(box, Qt::Key_F9);
                p.click(box, "cmdOK");
            });
            p.action("MenuAbout")->trigger();
            QCOMPARE(seen, QStringLiteral("AboutFrm"));
            QVERIFY(modal);
            QVERIFY(icon);
            QVERIFY(!QApplication::activeModalWidget());
        };
        aboutWithF9Twice();
        // Two presses gave one message. The list is not cleared between the rounds, so the second
        // round must bring the total to 2; a total of 3 would mean that F9 answered twice.
        QCOMPARE(p.modal.messages.size(), std::size_t{1});
        QVERIFY(p.state.ShowMarkedItems);
        p.action("MenuRefresh")->trigger();
        // Refresh undoes what F9 switched on and also lets F9 work again, which the next round
        // relies on.
        QVERIFY(!p.state.ShowMarkedItems);
        aboutWithF9Twice();
        QCOMPARE(p.modal.messages.size(), std::size_t{2});
        QCOMPARE(qs(p.modal.lastMessage().title), QStringLiteral("Help"));
    }
};

// Supplies main(), with the application object that has to exist before a Program can create
// widgets, and runs the slots above.
QTEST_MAIN(WiringTest)
#include "wiring_test.moc"
