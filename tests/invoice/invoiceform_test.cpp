/*
 * Runs the invoice entry form through its own widgets and checks what it shows, says and writes.
 * Each test starts with seeded list files in a fresh data folder and a fake shell that records
 * messages, lock calls and child forms. A test opens the form on that shell, picks and types as a
 * user would, then compares cell texts, focus and scripted messages, or reads the posted batch
 * back from the entry file. The list and entry files are named by relative path, so the data
 * folder has to be entered before the form is opened.
 */
#include <QApplication>
#include <QtTest>

#include "fakeshell.h"
#include "invoice/forms/invoiceform.h"
#include "records/formhelpers.h"
#include "records/text.h"
#include "tempdir.h"
#include "timesheet/formdriver.h"

using namespace horavia;
using namespace horavia::test;

// Qt Test calls init() before and cleanup() after each test slot on this one object, so the
// members below are rebuilt for each test.
class InvoiceFormTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDir> m_data;
    // Kept apart from the data folder: the shell is told its path, but it is not entered.
    std::unique_ptr<TempDir> m_program;
    // The form gets this shell by reference, so the shell has to outlive it; cleanup() keeps to
    // that order.
    std::unique_ptr<FakeShell> m_shell;
    // Filled by the hooks set in openForm(), in the order they run, so a test can check the
    // sequence as well as the names.
    std::vector<std::string> m_hooksRun;

    // Opens the form with hooks that just note their name, so a click on a list button starts no
    // other form. The result is null if opening failed.
    QWidget* openForm()
    {
        ListFormHooks hooks;
        hooks.openClients = [this] { m_hooksRun.push_back("clients"); };
        hooks.execJobs = [this](QWidget*) { m_hooksRun.push_back("jobs"); };
        QWidget* form = openInvoiceForm(*m_shell, hooks);
        if (form) {
            // Focus checks through QApplication::focusWidget() need an active window. If the wait
            // runs out, it merely warns, so checks that do not depend on focus can still run.
            form->activateWindow();
            if (!QTest::qWaitForWindowActive(form))
                qWarning("form not active");
        }
        return form;
    }

    // Enters one line the way a user does. The client and Combo3 must be chosen first if the line
    // is to be accepted. Nothing is checked here, so tests also use it for amounts that are
    // refused.
    void addLine(QWidget* form, const char* employee, const char* amount)
    {
        choose(form, "Combo1", employee);
        type(form, "Text44", amount);
        click(form, "CmdNext");
    }

private slots:
    void init()
    {
        // New folders for each test, so a batch posted by one test is not found by the next.
        m_data = std::make_unique<TempDir>();
        m_program = std::make_unique<TempDir>();
        // Must come before the files are written, since their names are relative to the current
        // folder.
        m_data->enter();
        // The last value is the employee number: B has 2, which the posting test expects in the
        // posted record.
        appendRecord("employ.dat", EmployeeRecord{"A", Currency::fromWhole(50), 1});
        appendRecord("employ.dat", EmployeeRecord{"B", Currency::fromWhole(40), 2});
        // "C" is put second on purpose: the posting test expects client number 2, which a form
        // that took the first client would get wrong.
        addNames("clients.dat", {"Other", "C"});
        addNames("category.dat", {"Fees"});
        addNames("jobnames.dat", {"VAT J/F"});
        m_shell = std::make_unique<FakeShell>();
        // Set before a form opens; this is the file the posting test reads back.
        m_shell->programState.EntryFileName = "time01.hvt";
        m_shell->programState.ProgramFolder = m_program->path();
        m_hooksRun.clear();
    }

    // The form goes first, while the shell it refers to still exists, then the shell, and the
    // folders last, when no form is left to use their files.
    void cleanup()
    {
        m_shell->deleteChildren();
        m_shell.reset();
        m_data.reset();
        m_program.reset();
    }

    // At 200% a 1920x1080 screen is 960 logical pixels wide: the whole form, with the frame
    // of its child window, fits there without scrolling.
    void theFormFitsAFullHdScreenAtTwiceTheSize()
    {
        // The 24 pixels are held back for the frame, which leaves the form at most 936.
        QWidget* form = openForm();
        QVERIFY2(form->width() <= 960 - 24, qPrintable(QString::number(form->width())));
    }

    void opensWithItsOwnRefreshLeftAvailable()
    {
        QWidget* form = openForm();
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("Invoices"));
        QCOMPARE(ctl<QPushButton>(form, "CmdSave")->text(), QStringLiteral("Post Invoice"));
        QCOMPARE(ctl(form, "Combo2")->accessibleName(), QStringLiteral("Client"));
        QCOMPARE(ctl(form, "Text3")->accessibleName(), QStringLiteral("Employee 1"));
        QCOMPARE(m_shell->programState.ActiveEntryForm, EntryFormKind::Invoice);
        // Opening the form locks the menus once; a second call would show up here.
        QCOMPARE(m_shell->lockCalls, 1);
        const auto changes = LockMenus(m_shell->programState);
        // Looks up what the lock does to one menu item. An item missing from the changes counts as
        // enabled, because the lock leaves it alone; so the two negative checks below pass only if
        // the lock disables those items by name.
        auto enabledAfterLock = [&](const std::string& control) {
            for (const MenuChange& c : changes)
                if (c.control == control)
                    return c.enabled;
            return true;
        };
        QVERIFY(enabledAfterLock("mnuInvoiceRefresh"));
        QVERIFY(!enabledAfterLock("MenuRefresh"));
        QVERIFY(!enabledAfterLock("mnuPostInvoice"));
    }

    // Two lines of one batch, for employees A and B, followed from the boxes into the cells and
    // then into the entry file.
    void postsABatchThroughTheWidgets()
    {
        QWidget* form = openForm();
        choose(form, "Combo2", "C");
        choose(form, "Combo3", "Fees");
        addLine(form, "A", "250.5");
        QVERIFY(m_shell->scripted.messages.empty());
        // The amount stays; the focus goes to the employee; the client is locked, the employee not.
        QCOMPARE(text(form, "Text44"), QStringLiteral("250.5"));
        QCOMPARE(QApplication::focusWidget(), ctl(form, "Combo1"));
        QVERIFY(!ctl(form, "Combo2")->isEnabled());
        QVERIFY(!ctl(form, "Text1")->isEnabled());
        QVERIFY(ctl(form, "Combo1")->isEnabled());
        addLine(form, "B", "100");
        QCOMPARE(text(form, "Text3"), QStringLiteral("A"));
        QCOMPARE(text(form, "Text5"), QStringLiteral("B"));
        // No job was chosen in Combo4, so the job cell gets " N/A", with its leading blank.
        QCOMPARE(text(form, "Text65"), QStringLiteral(" N/A"));
        QCOMPARE(text(form, "Text29"), QStringLiteral("250.5"));
        QCOMPARE(text(form, "Text30"), QStringLiteral("100"));
        // 250.5 + 100: the total is shown with two decimals, while the line amounts above drop the
        // closing zero.
        QCOMPARE(text(form, "Text42"), QStringLiteral("350.50"));

        // Counted just before posting, so the last check measures the one unlock that posting
        // adds, whatever happened earlier.
        const int unlocks = m_shell->unlockCalls;
        click(form, "CmdSave");
        QVERIFY(m_shell->scripted.messages.empty());
        std::vector<EntryRecord> posted;
        QCOMPARE(readAllRecords("time01.hvt", posted), FileStatus::Ok);
        QCOMPARE(posted.size(), std::size_t{2});
        // The batch is written last line first: B, typed second, is record 0 and A is record 1.
        QCOMPARE(trimSpaces(posted[0].EmployeeName), std::string("B"));
        QCOMPARE(posted[0].EmployeeNo, std::int16_t{2});
        // An invoice is stored with its sign turned: 100 typed becomes -100, and 250.5 becomes
        // -250.5.
        QCOMPARE(posted[0].Charge, Currency::fromWhole(-100));
        QCOMPARE(trimSpaces(posted[1].EmployeeName), std::string("A"));
        QCOMPARE(posted[1].Charge, Currency::fromDouble(-250.5));
        for (const EntryRecord& r : posted) {
            QCOMPARE(trimSpaces(r.ClientName), std::string("C"));
            QCOMPARE(r.ClientNo, std::int16_t{2});
            QVERIFY(r.isInvoice());
            // The job name fills a field of 30: four characters of " N/A" and 26 blanks.
            QCOMPARE(r.JobName, " N/A" + std::string(26, ' '));
        }
        // Empty again: amount 0, focus in the date box, client free, menus unlocked.
        QCOMPARE(text(form, "Text44"), QStringLiteral("0"));
        QCOMPARE(QApplication::focusWidget(), ctl(form, "Text1"));
        QVERIFY(ctl(form, "Combo2")->isEnabled());
        // The cell's name is passed as the failure text, since the loop would otherwise not tell
        // which one was still filled.
        for (const char* cell : {"Text3", "Text5", "Text65", "Text29", "Text30", "Text42"})
            QVERIFY2(text(form, cell).isEmpty(), cell);
        QCOMPARE(m_shell->unlockCalls, unlocks + 1);
    }

    void checksAndClear()
    {
        QWidget* form = openForm();
        // Neither client nor amount is good here. The client is asked for first, which fixes the
        // order of the checks.
        choose(form, "Combo1", "A");
        type(form, "Text44", "abc");
        click(form, "CmdNext");
        QCOMPARE(m_shell->scripted.texts(), std::vector<std::string>{"Please choose client"});
        QCOMPARE(QApplication::focusWidget(), ctl(form, "Combo2"));
        choose(form, "Combo2", "C");
        choose(form, "Combo3", "Fees");
        // The "abc" typed earlier is still in the box. With the client now chosen, it is the
        // amount's turn to be refused, as if none had been typed.
        click(form, "CmdNext");
        QCOMPARE(m_shell->scripted.lastMessage().text, std::string("Please enter amount"));
        QCOMPARE(QApplication::focusWidget(), ctl(form, "Text44"));

        // A negative amount is accepted and keeps its sign in the cell.
        addLine(form, "A", "-40");
        QCOMPARE(text(form, "Text29"), QStringLiteral("-40"));
        click(form, "CmdClear");
        QCOMPARE(text(form, "Text44"), QStringLiteral("-40")); // Clear keeps the amount
        QVERIFY(text(form, "Text29").isEmpty());
        QVERIFY(ctl(form, "Combo2")->isEnabled());
        QCOMPARE(QApplication::focusWidget(), ctl(form, "Text1"));
    }

    void anAmountBeyondWhatALineHoldsOrABadDateIsRefused()
    {
        QWidget* form = openForm();
        choose(form, "Combo2", "C");
        choose(form, "Combo3", "Fees");
        // A well-formed number, so it passes as a number and is refused for its size alone.
        addLine(form, "A", "1e300");
        QCOMPARE(m_shell->scripted.texts(), std::vector<std::string>{"The amount is too large to be stored. "
                                                                      "Please enter a smaller number."});
        QCOMPARE(QApplication::focusWidget(), ctl(form, "Text44"));
        QVERIFY(text(form, "Text29").isEmpty());

        type(form, "Text1", "1a122024");
        // Leaving the box with Tab is what sets off the date check.
        QTest::keyClick(ctl(form, "Text1"), Qt::Key_Tab);
        QCOMPARE(m_shell->scripted.lastMessage().text, std::string("Invalid Date"));
        // The amount is good now, so the date alone can stop the line; the empty cell below shows
        // that it did.
        type(form, "Text44", "100");
        click(form, "CmdNext");
        QCOMPARE(m_shell->scripted.lastMessage().text, std::string("Invalid Date"));
        QVERIFY(text(form, "Text29").isEmpty());
        expectNothingPosted(form, m_shell->scripted, m_data->path() / "time01.hvt");
    }

    // An amount typed with a comma or twice over would be posted as its leading part.
    void anAmountThatIsNotOnePlainNumberIsRefused()
    {
        QWidget* form = openForm();
        choose(form, "Combo2", "C");
        choose(form, "Combo3", "Fees");
        for (const char* typed : {"45,50", "45.5045.50", "45.50 EUR"}) {
            // Cleared in each round, so that comparing the whole list of texts proves exactly one
            // message per try.
            m_shell->scripted.messages.clear();
            addLine(form, "A", typed);
            QCOMPARE(m_shell->scripted.texts(),
                     std::vector<std::string>{"The amount is not a plain number. Please type digits with at most one "
                                              "point before the decimals (for example 45.50), without commas or "
                                              "letters."});
            QCOMPARE(m_shell->scripted.lastMessage().title, std::string("Message"));
            QCOMPARE(QApplication::focusWidget(), ctl(form, "Text44"));
            QVERIFY(text(form, "Text29").isEmpty());
        }
        expectNothingPosted(form, m_shell->scripted, m_data->path() / "time01.hvt");
        m_shell->scripted.messages.clear();
        // The same form must still take a good amount after three refusals; 45.50 is shown as
        // 45.5.
        addLine(form, "A", "45.50");
        QVERIFY(m_shell->scripted.messages.empty());
        QCOMPARE(text(form, "Text29"), QStringLiteral("45.5"));
    }

    void enterRunsThroughTheBoxesOfALineAndKeepsTheJob()
    {
        QWidget* form = openForm();
        choose(form, "Combo4", "VAT J/F");
        // The walk starts in the date box, and the loop names the box expected after each Enter.
        ctl(form, "Text1")->setFocus();
        for (const char* next : {"Combo2", "Combo1", "Combo3", "Combo4", "Text44"}) {
            // The key goes to whatever has the focus, so a wrong step shows at once. The check
            // retries for a while, as the focus may move only after events are handled.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTRY_COMPARE(QApplication::focusWidget(), ctl(form, next));
        }
        // Enter on a chooser must not change or drop the job picked before the walk.
        QCOMPARE(ctl<QComboBox>(form, "Combo4")->currentText(), QStringLiteral("VAT J/F"));
    }

    void f8DuringABatchReopensTheFormEmpty()
    {
        // A QPointer turns null when the form is deleted, which is how the test sees that the old
        // form is gone.
        QPointer<QWidget> form = openForm();
        choose(form, "Combo2", "C");
        choose(form, "Combo3", "Fees");
        addLine(form, "B", "75");
        // Personalise: Yes; the line typed: Discard.
        m_shell->scripted.messageAnswers = {MsgAnswer::Yes, MsgAnswer::No};
        QTest::keyClick(ctl(form, "Combo1"), Qt::Key_F8);
        // The name is kept at the full field width: "B" and 29 blanks make 30.
        QCOMPARE(m_shell->programState.PersonalisedEmployee, "B" + std::string(29, ' '));
        // A form deleted with deleteLater() lives until its deferred delete is handled; this
        // handles it now, without running an event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(form.isNull());
        // The reopened form is the newest child of the shell. Its employee chooser holds just the
        // personalised employee, already picked.
        QWidget* fresh = m_shell->children.back();
        QVERIFY(text(fresh, "Text29").isEmpty());
        QCOMPARE(ctl<QComboBox>(fresh, "Combo1")->count(), 1);
        QCOMPARE(ctl<QComboBox>(fresh, "Combo1")->currentText(), QStringLiteral("B"));
        QCOMPARE(m_shell->programState.ActiveEntryForm, EntryFormKind::Invoice);
    }

    void theListButtonsRunTheirHooks()
    {
        QPointer<QWidget> form = openForm();
        // The job hook leaves the form open and the focus returns to the employee chooser, whereas
        // the client button below also closes the form.
        click(form, "CmdAddJob");
        QCOMPARE(m_hooksRun, std::vector<std::string>{"jobs"});
        QCOMPARE(QApplication::focusWidget(), ctl(form, "Combo1"));
        click(form, "CmdAddClient");
        QCOMPARE(m_hooksRun, (std::vector<std::string>{"jobs", "clients"}));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(form.isNull());
    }

    void screenshotOfAFilledForm()
    {
        // Saves a picture only on request: without the variable the test is skipped, not failed.
        const QByteArray dir = qgetenv("HORAVIA_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("set HORAVIA_SCREENSHOT_DIR to save the picture");
        QWidget* form = openForm();
        choose(form, "Combo2", "C");
        choose(form, "Combo3", "Fees");
        addLine(form, "A", "250.5");
        // The job is picked between the two lines, so the picture shows one line without a job and
        // one with it.
        choose(form, "Combo4", "VAT J/F");
        addLine(form, "B", "100");
        QVERIFY(form->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/invoiceform.png")));
    }
};

// Supplies main() with a QApplication. The moc file is included below it because the Q_OBJECT
// class is declared in a .cpp file.
QTEST_MAIN(InvoiceFormTest)
#include "invoiceform_test.moc"
