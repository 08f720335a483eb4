/*
 * Drives the timesheet entry form through its real widgets: boxes are typed in, combos chosen and
 * buttons clicked, then the panel, the messages, the focus and the posted bytes are checked. Typed
 * lines gather in the panel with CmdNext and reach the entry file with CmdSave, so employee,
 * client and category must be chosen before a line can be added. Each test gets new data and
 * program folders and a new fake shell, which holds the program state, the scripted dialog answers
 * and the counts of menu locks. A file held by a FileHolder, or a directory put in its place,
 * brings about the read and write failures.
 */
#include <QApplication>
#include <QByteArray>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QtTest>

#include "fakeshell.h"
#include "fileholder.h"
#include "formdriver.h"
#include "records/formhelpers.h"
#include "records/recordfile.h"
#include "records/text.h"
#include "tempdir.h"
#include "timesheet/forms/timesheetform.h"

#include <fstream>
#include <iterator>

using namespace horavia;
using namespace horavia::test;

namespace {
// The refusal lists just the characters Windows-1252 lacks. "Łódź" has two of them, Ł and ź; its ó
// has a byte of its own in that code page and so is not named.
const std::string kLodzRefused =
    "The characters \"Ł\", \"ź\" cannot be stored in the data files. Please use other characters.";
}

// time01.hvt after aPostedBatchIsTheSameFileOnEverySystem, byte for byte.
constexpr const char* kPostedBatch =
    "70 bf 58 20 2f 00 00 00 02 00 42 79 72 6e 65 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 "
    "20 20 20 20 20 20 20 20 20 20 01 00 41 63 6d 65 20 4c 74 64 20 20 20 20 20 20 20 20 20 20 "
    "20 20 20 20 20 20 20 20 20 20 20 20 01 00 41 75 64 69 74 20 20 20 20 20 20 20 20 20 20 20 "
    "20 20 20 20 20 20 20 20 20 20 20 20 20 20 63 72 65 64 69 74 20 20 20 20 20 20 20 20 20 20 "
    "20 20 20 20 20 20 20 20 20 20 20 20 20 20 d8 b8 05 00 00 00 00 00 78 ec ff ff ff ff ff ff "
    "94 23 fd ff ff ff ff ff 01 00 56 41 54 20 4a 2f 46 20 20 20 20 20 20 20 20 20 20 20 20 20 "
    "20 20 20 20 20 20 20 20 20 20 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 70 bf 58 20 2f 00 00 00 02 00 "
    "42 79 72 6e 65 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 "
    "02 00 42 65 74 61 20 26 20 53 6f 6e 73 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 "
    "20 20 01 00 41 75 64 69 74 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 "
    "20 20 20 20 43 61 66 e9 20 72 65 76 69 65 77 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 "
    "20 20 20 20 d8 b8 05 00 00 00 00 00 e4 57 00 00 00 00 00 00 e6 df 0c 00 00 00 00 00 00 00 "
    "20 4e 2f 41 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00";

class TimesheetFormTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> m_data;
    // Kept apart from the data folder: employee.dat is written here, while the lists and
    // time01.hvt sit in m_data.
    std::unique_ptr<test::TempDir> m_program;
    std::unique_ptr<test::FakeShell> m_shell;
    ListFormHooks m_hooks;
    // Names of the hooks called, in call order, so a test can show that a button opened its list
    // and that no other list was opened.
    std::vector<std::string> m_hooksRun;

    QWidget* openForm()
    {
        QWidget* form = openTimesheetForm(*m_shell, m_hooks);
        // Opening gives null when a list file is held, and aListHeldAtOpeningEndsTheProgram needs
        // that null passed on. Otherwise the window must be active before a test goes on, because
        // the focus checks read QApplication::focusWidget.
        if (form) {
            form->activateWindow();
            if (!QTest::qWaitForWindowActive(form))
                qWarning("form not active");
        }
        return form;
    }

    // Murphy, Acme Ltd and Audit chosen, nothing typed yet.
    QWidget* openReadyForm()
    {
        QWidget* form = openForm();
        choose(form, "Combo1", "Murphy");
        choose(form, "Combo2", "Acme Ltd");
        choose(form, "Combo3", "Audit");
        return form;
    }

    // Employee, client and category chosen, then one line typed and added.
    void addLine(QWidget* form, const char* client, const char* hours, const char* minutes, const char* comment)
    {
        // The caller must already have chosen the employee in Combo1 and, if the line is to have
        // one, the job in Combo4, since neither is touched here. Empty hours or minutes are
        // allowed as long as the other box gives a time.
        choose(form, "Combo2", client);
        choose(form, "Combo3", "Audit");
        type(form, "Text2", hours);
        type(form, "Text64", minutes);
        type(form, "Text49", comment);
        click(form, "CmdNext");
    }

private slots:
    void init()
    {
        m_data = std::make_unique<test::TempDir>();
        m_program = std::make_unique<test::TempDir>();
        // The list files below are written by relative name, so the data folder has to become the
        // current one first.
        m_data->enter();
        // The two rates differ so that a test can tell whose was loaded. Byrne's record is the
        // last in the file, which lets aRateThatCannotBeReadKeepsThePreviousEmployee cut his
        // record short and leave Murphy's whole.
        appendRecord("employ.dat", EmployeeRecord{"Murphy", Currency::fromWhole(50), 1});
        appendRecord("employ.dat", EmployeeRecord{"Byrne", Currency::fromDouble(37.5), 2});
        addNames("clients.dat", {"Acme Ltd", "Beta & Sons"});
        addNames("category.dat", {"Audit", "Tax"});
        addNames("jobnames.dat", {"VAT J/F"});
        m_shell = std::make_unique<test::FakeShell>();
        // With a start-up file named, CmdSave posts without a dialog. A test that wants the save
        // dialog clears this name before it opens the form.
        m_shell->programState.EntryFileName = "time01.hvt";
        m_shell->programState.ProgramFolder = m_program->path();
        m_hooksRun.clear();
        m_hooks.openClients = [this] { m_hooksRun.push_back("clients"); };
        m_hooks.openCategories = [this] { m_hooksRun.push_back("categories"); };
        m_hooks.openEmployees = [this] { m_hooksRun.push_back("employees"); };
        // Plays the modal job list: when it returns, jobnames.dat holds one job more, and the form
        // has to pick that up without being reopened.
        m_hooks.execJobs = [this](QWidget*) {
            m_hooksRun.push_back("jobs");
            addNames("jobnames.dat", {"Accts y/e"});
        };
    }

    void cleanup()
    {
        // The forms were opened with a reference to the shell, so they are deleted while it still
        // exists, and the folders outlast both.
        m_shell->deleteChildren();
        m_shell.reset();
        m_data.reset();
        m_program.reset();
    }

    void opensEmptyWithTodayAndLockedMenus()
    {
        QWidget* form = openForm();
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("Wrenfield Timesheet"));
        QCOMPARE(m_shell->programState.ActiveEntryForm, EntryFormKind::Timesheet);
        QCOMPARE(m_shell->lockCalls, 1);
        // A fixed date can only match if the form asks the shell's clock, not the host's. The box
        // holds day, month and year as ddmmyyyy.
        QCOMPARE(text(form, "Text1"), QStringLiteral("15062024"));
        QCOMPARE(ctl<QComboBox>(form, "Combo1")->currentIndex(), -1);
        // The "no job" entry is always present ahead of the jobs read from the file, so the first
        // real job is item 1, not item 0.
        QCOMPARE(ctl<QComboBox>(form, "Combo4")->currentText(), QStringLiteral(" N/A"));
        QCOMPARE(ctl<QComboBox>(form, "Combo4")->itemText(1), QStringLiteral("VAT J/F"));
        QCOMPARE(ctl<QComboBox>(form, "Combo2")->itemText(0), QStringLiteral("Acme Ltd"));
        QCOMPARE(ctl(form, "Text3")->accessibleName(), QStringLiteral("Client 1"));
        QCOMPARE(ctl(form, "Text2")->accessibleName(), QStringLiteral("Hours"));
        QVERIFY(ctl<QLineEdit>(form, "Text44")->isReadOnly());
        // The comment field of a record is 30 bytes wide and Windows-1252 takes one byte a
        // character, so 30 characters are what fits.
        QCOMPARE(ctl<QLineEdit>(form, "Text49")->maxLength(), 30);
    }

    void typesABatchThroughTheWidgetsAndPostsIt()
    {
        QWidget* form = openForm();
        choose(form, "Combo1", "Murphy");
        QCOMPARE(text(form, "Text43"), QStringLiteral("50"));
        choose(form, "Combo2", "Acme Ltd");
        choose(form, "Combo3", "Audit");
        type(form, "Text2", "1");
        type(form, "Text64", "40");
        // 50 times 1 h 40 min is 50 * 1.666..., shown to 15 significant digits. The box follows
        // the typing, so the charge is there before CmdNext is clicked.
        QCOMPARE(text(form, "Text44"), QStringLiteral("83.3333333333333"));
        type(form, "Text49", "year end");
        click(form, "CmdNext");

        QVERIFY(m_shell->scripted.messages.empty());
        QCOMPARE(text(form, "Text3"), QStringLiteral("Acme Ltd"));
        QCOMPARE(text(form, "Text4"), QStringLiteral("Audit"));
        QCOMPARE(text(form, "Text65"), QStringLiteral(" N/A"));
        QCOMPARE(text(form, "Text50"), QStringLiteral("year end"));
        // The same 1.666... hours appear cut to four decimals in the line's cell but rounded to
        // two in the total. The file has a third form, checked after the posting below.
        QCOMPARE(text(form, "Text29"), QStringLiteral("1.6666"));
        QCOMPARE(text(form, "Text42"), QStringLiteral("1.67"));
        // Ready for the next line: boxes empty, job back to none, client kept, focus on it.
        QCOMPARE(text(form, "Text2"), QString());
        QCOMPARE(text(form, "Text64"), QString());
        QCOMPARE(text(form, "Text49"), QString());
        QCOMPARE(text(form, "Text44"), QStringLiteral("0"));
        QCOMPARE(ctl<QComboBox>(form, "Combo2")->currentText(), QStringLiteral("Acme Ltd"));
        // The focus goes back to the client, the first choice that can differ between lines, since
        // date and employee are now fixed for the batch.
        QCOMPARE(QApplication::focusWidget(), ctl(form, "Combo2"));
        // All lines of a batch share one date and one employee, so those are locked from the first
        // line on. The Add/Amend buttons are locked as well: CmdAddClient, for one, closes the
        // form, and the typed lines would go with it. The job button stays usable because it only
        // reloads a combo.
        for (const char* locked : {"Text1", "Combo1", "CmdAddEmployee", "CmdAddClient", "CmdAddCategory"})
            QVERIFY2(!ctl(form, locked)->isEnabled(), locked);
        QVERIFY(ctl(form, "CmdAddJob")->isEnabled());

        // A second line at an overtyped rate, on a job.
        choose(form, "Combo2", "Beta & Sons");
        choose(form, "Combo4", "VAT J/F");
        type(form, "Text2", "-2");
        type(form, "Text43", "80");
        QCOMPARE(text(form, "Text44"), QStringLiteral("-160"));
        click(form, "CmdNext");
        // An overtyped rate lasts for one line. The next line starts again from the employee's own
        // rate, 50 for Murphy.
        QCOMPARE(text(form, "Text43"), QStringLiteral("50"));
        // The credit is added with its sign: about 1.67 hours less 2 leaves -0.33.
        QCOMPARE(text(form, "Text42"), QStringLiteral("-0.33"));
        // The comment of line 1 changed in the panel is the one posted.
        auto* comment = ctl<QLineEdit>(form, "Text50");
        comment->setFocus();
        comment->selectAll();
        QTest::keyClicks(comment, QStringLiteral("revised"));

        // The count goes up over the life of the form, so the posting is measured against its
        // value just before the click.
        const int unlocks = m_shell->unlockCalls;
        click(form, "CmdSave");
        QVERIFY(m_shell->scripted.messages.empty());
        std::vector<EntryRecord> posted;
        QCOMPARE(readAllRecords("time01.hvt", posted), FileStatus::Ok);
        QCOMPARE(posted.size(), std::size_t{2});
        // Lines are posted last to first, so record 0 is the second line typed and record 1 is the
        // first.
        QCOMPARE(trimSpaces(posted[0].ClientName), std::string("Beta & Sons"));
        QCOMPARE(posted[0].Rate, Currency::fromWhole(80));
        QCOMPARE(posted[0].Charge, Currency::fromWhole(-160));
        QCOMPARE(posted[0].JobNo, std::int16_t{1});
        QCOMPARE(trimSpaces(posted[1].Comment), std::string("revised"));
        // A Currency counts ten-thousandths, and here the hours are rounded: 1.666... becomes
        // 16667, where the panel showed 1.6666. The charge is taken from the unrounded hours and
        // gives 833333; 50 times the stored 1.6667 would have given 833350.
        QCOMPARE(posted[1].Hours.raw, std::int64_t{16667});
        QCOMPARE(posted[1].Charge.raw, std::int64_t{833333});
        QCOMPARE(trimSpaces(posted[1].EmployeeName), std::string("Murphy"));
        QCOMPARE(posted[1].EmployeeNo, std::int16_t{1});
        // The ddmmyyyy of the date box is stored as the whole number yyyymmdd, so 15062024 becomes
        // 20240615.
        QCOMPARE(posted[1].EntryDate, Currency::fromWhole(20240615));

        // Back to empty: panel and total cleared, controls enabled, menus unlocked.
        for (const char* cell : {"Text3", "Text5", "Text4", "Text65", "Text66", "Text50", "Text29", "Text42"})
            QVERIFY2(text(form, cell).isEmpty(), cell);
        // CmdNext was not disabled by these two lines; it is listed to show that the posting
        // leaves it usable.
        for (const char* c : {"Text1", "Combo1", "CmdAddEmployee", "CmdAddClient", "CmdAddCategory", "CmdNext"})
            QVERIFY2(ctl(form, c)->isEnabled(), c);
        QCOMPARE(m_shell->unlockCalls, unlocks + 1);
    }

    void aFailedCheckOnlyMovesTheFocus()
    {
        QWidget* form = openForm();
        choose(form, "Combo1", "Murphy");
        choose(form, "Combo2", "Acme Ltd");
        // No number can be read from "abc" and the minutes are 0, so the line has no time. The
        // missing category is reported first, which fixes the order of the checks: one message at
        // a time, with the focus on the box it concerns.
        type(form, "Text2", "abc");
        type(form, "Text64", "0");
        click(form, "CmdNext");
        QCOMPARE(m_shell->scripted.texts(), std::vector<std::string>{"Please choose category"});
        QCOMPARE(QApplication::focusWidget(), ctl(form, "Combo3"));
        choose(form, "Combo3", "Tax");
        click(form, "CmdNext");
        // "abc" is answered as a missing time, not as a malformed number: the time check comes
        // before the plain-number check. A text such as "1,5" has a readable start and gets as far
        // as the second one.
        QCOMPARE(m_shell->scripted.lastMessage().text, std::string("Please enter time"));
        QCOMPARE(QApplication::focusWidget(), ctl(form, "Text2"));
        QVERIFY(text(form, "Text29").isEmpty());
        // A refused line must not lock the employee, because the batch is still empty.
        QVERIFY(ctl(form, "Combo1")->isEnabled());
    }

    void thirteenLinesDisableNextAndClearEmptiesEverything()
    {
        QWidget* form = openForm();
        choose(form, "Combo1", "Byrne");
        for (int i = 0; i < 13; ++i)
            addLine(form, "Acme Ltd", "0", "30", "x");
        // The panel has 13 lines, so CmdNext is switched off by the thirteenth; a full batch can
        // only be posted or cleared.
        QVERIFY(!ctl(form, "CmdNext")->isEnabled());
        QCOMPARE(text(form, "Text41"), QStringLiteral("0.5"));
        // 13 lines of half an hour make 6.50, and Text41 above is the hours cell of the last of
        // them.
        QCOMPARE(text(form, "Text42"), QStringLiteral("6.50"));
        // These are typed after the batch is full to show what CmdClear does to a line in
        // progress: the hours go, while the comment and the employee stay.
        type(form, "Text2", "3");
        type(form, "Text49", "kept");
        click(form, "CmdClear");
        QVERIFY(ctl(form, "CmdNext")->isEnabled());
        QVERIFY(ctl(form, "Combo1")->isEnabled());
        for (const char* cell : {"Text27", "Text28", "Text77", "Text62", "Text41", "Text42"})
            QVERIFY2(text(form, cell).isEmpty(), cell);
        QCOMPARE(text(form, "Text2"), QString());
        QCOMPARE(text(form, "Text49"), QStringLiteral("kept"));
        QCOMPARE(ctl<QComboBox>(form, "Combo1")->currentText(), QStringLiteral("Byrne"));
    }

    void aPostingStoppedPartWayKeepsThePanelAndFinishesLater()
    {
        QWidget* form = openForm();
        choose(form, "Combo1", "Murphy");
        for (int i = 0; i < 13; ++i)
            addLine(form, "Acme Ltd", "1", "", "line");
        // While the file is held the posting must write nothing. The batch is full, so the test
        // also shows that a stopped posting does not switch CmdNext back on.
        auto holder = std::make_unique<test::FileHolder>(m_data->path() / "time01.hvt");
        QVERIFY(holder->holding());
        click(form, "CmdSave");
        QCOMPARE(m_shell->scripted.texts(),
                 std::vector<std::string>{"File being used by another user. Try again in a few moments\r\rFile: " +
                                          displayPath(m_data->path() / "time01.hvt")});
        QVERIFY(ctl<QLabel>(form, "lblPosted")->text().isEmpty());
        QCOMPARE(text(form, "Text42"), QStringLiteral("13.00"));
        QVERIFY(!ctl(form, "CmdNext")->isEnabled());
        // The arrow matters: this is the FileHolder's own release, which lets the file go. The
        // release of the unique_ptr itself would drop the pointer and leave the file held.
        holder->release();
        click(form, "CmdSave");
        // Exactly 13 records of 230 bytes, 2990 in all, prove that the stopped attempt left no
        // line behind to be posted twice.
        QCOMPARE(std::filesystem::file_size(m_data->path() / "time01.hvt"), std::uintmax_t{13 * 230});
        QVERIFY(text(form, "Text42").isEmpty());
        // A posting that went through says how many lines went where.
        QCOMPARE(ctl<QLabel>(form, "lblPosted")->text(), QStringLiteral("13 lines posted to time01.hvt"));
    }

    void theDateBoxHoldsTheFocusUntilItsTextPasses()
    {
        QWidget* form = openForm();
        auto* date = ctl<QLineEdit>(form, "Text1");
        date->setFocus();
        // Seven digits are one short of ddmmyyyy. An unfinished date brings the focus back without
        // a message, whereas the complete but impossible 30 February below is told.
        QTest::keyClicks(date, QStringLiteral("1506202"));
        QTest::keyClick(date, Qt::Key_Tab);
        // QTRY_COMPARE keeps events running until the focus has settled, so the check also holds
        // if the box takes the focus back only after the key press has been handled.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(date));
        QVERIFY(m_shell->scripted.messages.empty());

        date->selectAll();
        QTest::keyClicks(date, QStringLiteral("30022024"));
        QTest::keyClick(date, Qt::Key_Return); // moves on like Tab
        QCOMPARE(m_shell->scripted.texts(), std::vector<std::string>{"Invalid Date"});
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(date));

        date->selectAll();
        // A date this old is doubtful but real, so there is a message and the focus still moves
        // on. The posting at the end shows that the old date is accepted as typed.
        QTest::keyClicks(date, QStringLiteral("15061995"));
        QTest::keyClick(date, Qt::Key_Return);
        QCOMPARE(m_shell->scripted.lastMessage().text, std::string("Date may be incorrect"));
        QTRY_COMPARE(QApplication::focusWidget(), ctl(form, "Combo1"));

        choose(form, "Combo1", "Murphy");
        addLine(form, "Acme Ltd", "1", "", "old date");
        click(form, "CmdSave");
        std::vector<EntryRecord> posted;
        QCOMPARE(readAllRecords("time01.hvt", posted), FileStatus::Ok);
        QCOMPARE(posted.at(0).EntryDate, Currency::fromWhole(19950615));
    }

    void aDateWithASpaceOrALetterIsRefusedAndNoLineTakesIt_data()
    {
        // The test slot runs once for each row, with its own init and cleanup.
        QTest::addColumn<QString>("typed");
        // Both texts are eight characters long, so a length check would pass them, and a lenient
        // reading of the first two characters would make them 1 December 2024.
        QTest::newRow("space") << QStringLiteral("1 122024");
        QTest::newRow("letter") << QStringLiteral("1a122024");
    }

    void aDateWithASpaceOrALetterIsRefusedAndNoLineTakesIt()
    {
        QFETCH(QString, typed);
        QWidget* form = openReadyForm();
        type(form, "Text2", "1");
        auto* date = ctl<QLineEdit>(form, "Text1");
        date->setFocus();
        date->selectAll();
        QTest::keyClicks(date, typed);
        QTest::keyClick(date, Qt::Key_Tab);
        QCOMPARE(m_shell->scripted.texts(), std::vector<std::string>{"Invalid Date"});
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(date));

        // Clicking "Next" regardless: the line check refuses the same text.
        m_shell->scripted.messages.clear();
        click(form, "CmdNext");
        // The message may come more than once, as both the date box losing the focus and the line
        // check can raise it. The number is left open and only the wording is fixed.
        QVERIFY(!m_shell->scripted.messages.empty());
        for (const std::string& message : m_shell->scripted.texts())
            QCOMPARE(message, std::string("Invalid Date"));
        QVERIFY(text(form, "Text29").isEmpty());
        QVERIFY(ctl(form, "Combo1")->isEnabled());
        expectNothingPosted(form, m_shell->scripted, m_data->path() / "time01.hvt");
    }

    void aCommentTheFileCannotHoldIsRefusedAtNextAndAtPosting()
    {
        QWidget* form = openReadyForm();
        type(form, "Text2", "1");
        type(form, "Text49", "Łódź office");
        click(form, "CmdNext");
        // Refused at CmdNext, before the line is in the panel, with the focus on the entry box.
        // The later refusal at CmdSave puts it on the panel cell, because by then the text lives
        // there.
        QCOMPARE(m_shell->scripted.texts(), std::vector<std::string>{kLodzRefused});
        QCOMPARE(m_shell->scripted.lastMessage().title, std::string("Message"));
        QCOMPARE(QApplication::focusWidget(), ctl(form, "Text49"));
        QVERIFY(text(form, "Text29").isEmpty());

        type(form, "Text49", "Café Müller €");
        click(form, "CmdNext");
        QCOMPARE(text(form, "Text50"), QStringLiteral("Café Müller €"));
        // Overtyped in the panel after "Next": refused when posting, before anything is written.
        auto* cell = ctl<QLineEdit>(form, "Text50");
        cell->setFocus();
        cell->selectAll();
        typeKeys(cell, QStringLiteral("Łódź"));
        m_shell->scripted.messages.clear();
        click(form, "CmdSave");
        QCOMPARE(m_shell->scripted.texts(), std::vector<std::string>{kLodzRefused});
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(cell));
        // The file does not exist yet, so even an empty one would show that the posting had opened
        // it before looking at the comments.
        QVERIFY(!std::filesystem::exists(m_data->path() / "time01.hvt"));
        QCOMPARE(text(form, "Text29"), QStringLiteral("1"));

        cell->selectAll();
        typeKeys(cell, QStringLiteral("Café Müller €"));
        click(form, "CmdSave");
        // The one message is the refusal from the click before; the successful posting adds none.
        QCOMPARE(m_shell->scripted.messages.size(), std::size_t{1});
        // The comment starts at byte 104: 8 for the date, then three pairs of a 2-byte number and
        // a 30-byte name for employee, client and category, 8 + 3 * 32. Its 13 characters take one
        // byte each, and 17 spaces fill the 30.
        QCOMPARE(m_data->readFile("time01.hvt").substr(104, 30),
                 std::string("Caf\xE9 M\xFCller \x80") + std::string(17, ' '));
    }

    void numbersBeyondWhatALineHoldsAreRefused()
    {
        QWidget* form = openReadyForm();
        // The exponent form is read as a number, so this passes as a time and is stopped by its
        // size.
        type(form, "Text2", "1e300");
        click(form, "CmdNext");
        QCOMPARE(m_shell->scripted.texts(), std::vector<std::string>{"The number of hours is too large to be stored. "
                                                                      "Please enter a smaller number."});
        QCOMPARE(QApplication::focusWidget(), ctl(form, "Text2"));
        type(form, "Text2", "1");
        // A Currency is a 64-bit count of ten-thousandths and ends near 9.22e14, so 1e15 is just
        // beyond it.
        type(form, "Text43", "1e15");
        click(form, "CmdNext");
        QCOMPARE(m_shell->scripted.lastMessage().text,
                 std::string("The rate is too large to be stored. Please enter a smaller number."));
        QCOMPARE(QApplication::focusWidget(), ctl(form, "Text43"));
        QVERIFY(text(form, "Text29").isEmpty());
        expectNothingPosted(form, m_shell->scripted, m_data->path() / "time01.hvt");
    }

    // At 200% a 1920x1080 screen is 960 logical pixels wide: the whole form, with the frame
    // of its child window, fits there without scrolling.
    void theFormFitsAFullHdScreenAtTwiceTheSize()
    {
        QWidget* form = openForm();
        qInfo("timesheet form: %d x %d", form->width(), form->height());
        // 24 of the 960 pixels are kept for the frame of the child window. The width is the only
        // limit checked; the height is just logged.
        QVERIFY2(form->width() <= 960 - 24, qPrintable(QString::number(form->width())));
    }

    // "time02" typed in the save dialog is taken as time02.hvt, not refused.
    void aNameTypedWithoutTheExtensionGetsIt()
    {
        // Without a start-up file CmdSave has to ask for a name, starting from SavedDataPath.
        m_shell->programState.EntryFileName.clear();
        m_shell->programState.SavedDataPath = m_data->path().string();
        QWidget* form = openReadyForm();
        type(form, "Text2", "2");
        click(form, "CmdNext");
        m_shell->scripted.fileAnswers = {(m_data->path() / "time02").string()};
        click(form, "CmdSave");
        QCOMPARE(m_shell->scripted.saveDialogs.size(), std::size_t{1});
        for (const std::string& t : m_shell->scripted.texts())
            QVERIFY2(t.find("Invalid file type") == std::string::npos, t.c_str());
        // The bare name must not be left behind as a second file beside time02.hvt.
        QVERIFY(!std::filesystem::exists(m_data->path() / "time02"));
        QCOMPARE(m_data->readFile("time02.hvt").size(), std::size_t{230});
        QVERIFY(text(form, "Text29").isEmpty());
    }

    // Rate and hours that each fit can still multiply beyond what a line holds. The charge
    // box cannot be typed in, so the refusal lands on the box typed last and says what to change.
    void aChargeTooLargeIsRefusedAtTheBoxThatMadeIt()
    {
        QWidget* form = openReadyForm();
        // Each number fits by itself and only the product passes about 9.22e14: 50 * 1e14 is 5e15,
        // 1e7 * 1e8 is 1e15, and 6e6 minutes are 1e5 hours, which at 1e10 make 1e15. The box named
        // last is the one expected to be blamed.
        const struct {
            const char* first;
            const char* firstText;
            const char* last;
            const char* lastText;
            const char* expected;
        } cases[] = {
            {"Text43", "50", "Text2", "1e14", "Please type fewer hours."},
            {"Text2", "10000000", "Text43", "100000000", "Please type a lower rate."},
            {"Text43", "1e10", "Text64", "6e6", "Please type fewer minutes."},
        };
        for (const auto& c : cases) {
            // Both time boxes are emptied for each case because hours and minutes add up. The
            // third case types minutes only, and the ten million hours of the second would
            // otherwise still count.
            ctl<QLineEdit>(form, "Text64")->clear();
            ctl<QLineEdit>(form, "Text2")->clear();
            type(form, c.first, c.firstText);
            type(form, c.last, c.lastText);
            m_shell->scripted.messages.clear();
            click(form, "CmdNext");
            QCOMPARE(m_shell->scripted.texts(),
                     std::vector<std::string>{std::string("The charge (the rate times the hours) is too large to be "
                                                          "stored. ") + c.expected});
            // In the second case the same kind of overflow is blamed on the rate, because that was
            // typed last; a fixed choice of box would fail at least one case.
            QCOMPARE(QApplication::focusWidget(), ctl(form, c.last));
            QVERIFY(text(form, "Text29").isEmpty());
        }
        expectNothingPosted(form, m_shell->scripted, m_data->path() / "time01.hvt");
    }

    // "45,50" would be priced as 45 and "45.5045.50" as 45.5045: every number box of the
    // line refuses what is not one plain number, names the box and adds nothing.
    void numbersThatAreNotOnePlainNumberAreRefused()
    {
        QWidget* form = openReadyForm();
        const struct {
            const char* box;
            const char* typed;
            const char* what;
            const char* example;
        } cases[] = {
            {"Text43", "45,50", "The rate is", "45.50"},  {"Text43", "45.5045.50", "The rate is", "45.50"},
            {"Text2", "1,5", "The hours are", "1.25"},    {"Text2", "1.5.3", "The hours are", "1.25"},
            {"Text64", "30min", "The minutes are", "30"},
        };
        for (const auto& c : cases) {
            // Each case starts from a good line of 1 hour at 50, then spoils one box, so the
            // message can only be about that box.
            type(form, "Text2", "1");
            ctl<QLineEdit>(form, "Text64")->clear();
            type(form, "Text43", "50");
            type(form, c.box, c.typed);
            m_shell->scripted.messages.clear();
            click(form, "CmdNext");
            QCOMPARE(m_shell->scripted.texts(),
                     std::vector<std::string>{std::string(c.what) + " not a plain number. Please type digits with at "
                                              "most one point before the decimals (for example " + c.example +
                                              "), without commas or letters."});
            QCOMPARE(m_shell->scripted.lastMessage().title, std::string("Message"));
            QCOMPARE(QApplication::focusWidget(), ctl(form, c.box));
            QVERIFY(text(form, "Text29").isEmpty());
        }
        expectNothingPosted(form, m_shell->scripted, m_data->path() / "time01.hvt");

        // A plain number keeps its reading: 2 hours at 45.50.
        type(form, "Text2", "2");
        ctl<QLineEdit>(form, "Text64")->clear();
        type(form, "Text43", "45.50");
        // 2 * 45.50 is 91. The stored rate and charge below are the same figures in
        // ten-thousandths, 455000 and 910000.
        QCOMPARE(text(form, "Text44"), QStringLiteral("91"));
        m_shell->scripted.messages.clear();
        click(form, "CmdNext");
        QVERIFY(m_shell->scripted.messages.empty());
        QCOMPARE(text(form, "Text29"), QStringLiteral("2"));
        click(form, "CmdSave");
        std::vector<EntryRecord> posted;
        QCOMPARE(readAllRecords("time01.hvt", posted), FileStatus::Ok);
        // A single record also shows that none of the refused lines had slipped into the batch.
        QCOMPARE(posted.size(), std::size_t{1});
        QCOMPARE(posted[0].Rate.raw, std::int64_t{455000});
        QCOMPARE(posted[0].Charge.raw, std::int64_t{910000});
    }

    void enterRunsThroughTheBoxesOfALineAndKeepsTheJob()
    {
        QWidget* form = openForm();
        choose(form, "Combo1", "Murphy");
        choose(form, "Combo4", "VAT J/F");
        ctl(form, "Text1")->setFocus();
        // The order is that of typing a line, with the rate last because it is usually left at the
        // employee's own. Each key goes to whatever has the focus, so a wrong step fails at the
        // box where it happens.
        for (const char* next : {"Combo1", "Combo2", "Combo3", "Combo4", "Text2", "Text64", "Text49", "Text43"}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTRY_COMPARE(QApplication::focusWidget(), ctl(form, next));
        }
        // Passing the job's Add/Amend button on the way would have reset the job.
        QCOMPARE(ctl<QComboBox>(form, "Combo4")->currentText(), QStringLiteral("VAT J/F"));
        QVERIFY(m_shell->scripted.messages.empty());
    }

    void addAmendButtonsCloseTheFormOrRefreshTheJobs()
    {
        // A QPointer turns null when the form is deleted, which a plain pointer could not show at
        // the end of the test.
        QPointer<QWidget> form = openForm();
        choose(form, "Combo1", "Murphy");
        addLine(form, "Acme Ltd", "1", "", "kept");
        click(form, "CmdAddJob");
        QCOMPARE(m_hooksRun, std::vector<std::string>{"jobs"});
        auto* jobs = ctl<QComboBox>(form, "Combo4");
        // The three entries are " N/A", the job from init and the one added by the execJobs hook.
        QCOMPARE(jobs->count(), 3);
        // "Accts y/e" was written to the file after "VAT J/F" but is listed before it, so the
        // combo is sorted and does not follow the file.
        QCOMPARE(jobs->itemText(1), QStringLiteral("Accts y/e"));
        QCOMPARE(jobs->currentText(), QStringLiteral(" N/A"));
        QCOMPARE(text(form, "Text29"), QStringLiteral("1")); // the batch survives the job list
        QCOMPARE(QApplication::focusWidget(), ctl(form, "Combo2"));

        // The batch has to be emptied first, because CmdAddClient is disabled while it holds a
        // line.
        click(form, "CmdClear");
        // Read after CmdClear, so that the one further unlock belongs to the closing of the form.
        const int unlocks = m_shell->unlockCalls;
        click(form, "CmdAddClient");
        QCOMPARE(m_hooksRun, (std::vector<std::string>{"jobs", "clients"}));
        QCOMPARE(m_shell->unlockCalls, unlocks + 1);
        // A deferred delete waits for the event loop, which is not running between these
        // statements, so it is carried out by hand before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(form.isNull());
    }

    void tabbingPastTheJobButtonReloadsTheJobs()
    {
        QWidget* form = openForm();
        choose(form, "Combo4", "VAT J/F");
        addNames("jobnames.dat", {"Accts y/e"});
        // The button is passed by keyboard and not pressed. Leaving it reloads the combo from the
        // file, which puts the job back to none, and m_hooksRun stays empty because no list was
        // opened.
        ctl(form, "CmdAddJob")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(ctl(form, "CmdAddJob"), Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != ctl(form, "CmdAddJob"));
        auto* jobs = ctl<QComboBox>(form, "Combo4");
        QCOMPARE(jobs->count(), 3);
        QCOMPARE(jobs->currentText(), QStringLiteral(" N/A"));
        QVERIFY(m_hooksRun.empty());
        QVERIFY(m_shell->scripted.messages.empty());

        // A job list held elsewhere, or unreadable, is said so with the file; the jobs read
        // before stay.
        {
            // The holder lives for this block only, so the file is free again before it is removed
            // below.
            test::FileHolder holder(m_data->path() / "jobnames.dat");
            QVERIFY(holder.holding());
            ctl(form, "CmdAddJob")->setFocus(Qt::TabFocusReason);
            QTest::keyClick(ctl(form, "CmdAddJob"), Qt::Key_Tab);
        }
        QCOMPARE(m_shell->scripted.texts(),
                 std::vector<std::string>{"File being used by another user. Try again in a few moments\r\rFile: " +
                                          displayPath(m_data->path() / "jobnames.dat")});
        // Three entries are still there, so a reload that fails does not empty the combo first.
        QCOMPARE(jobs->count(), 3);
        std::filesystem::remove(m_data->path() / "jobnames.dat");
        std::filesystem::create_directory(m_data->path() / "jobnames.dat"); // opens, never reads
        ctl(form, "CmdAddJob")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(ctl(form, "CmdAddJob"), Qt::Key_Tab);
        // The message about the held file is still in the script, so the new one is taken from the
        // end.
        const std::string said = m_shell->scripted.texts().back();
        const std::string start =
            "The job list could not be read again.\r\rFile: " + displayPath(m_data->path() / "jobnames.dat") + "\r";
        // After the file name comes the reason, whose words may differ from system to system, so
        // only its presence is checked.
        QVERIFY2(said.starts_with(start) && said.size() > start.size(), said.c_str());
        QCOMPARE(jobs->count(), 3);
    }

    void aRateThatCannotBeReadKeepsThePreviousEmployee()
    {
        QWidget* form = openForm();
        choose(form, "Combo1", "Murphy");
        // The rate is read from employ.dat when an employee is chosen, not kept from the opening,
        // so a file held now makes the choice fail.
        test::FileHolder holder(m_data->path() / "employ.dat");
        QVERIFY(holder.holding());
        choose(form, "Combo1", "Byrne");
        const std::string file = displayPath(m_data->path() / "employ.dat");
        QCOMPARE(m_shell->scripted.texts(),
                 std::vector<std::string>{"File being used by another user. Try again in a few moments\r\rFile: " +
                                          file});
        // Name and rate have to go back together. Byrne's name beside Murphy's rate of 50 would
        // price his lines wrongly.
        QCOMPARE(ctl<QComboBox>(form, "Combo1")->currentText(), QStringLiteral("Murphy"));
        QCOMPARE(text(form, "Text43"), QStringLiteral("50"));
        holder.release();

        // Byrne's record cut short: the message names the file and why, and Murphy stays.
        const std::string whole = m_data->readFile("employ.dat");
        // Five bytes off the end leave Byrne's record, the last one, incomplete, while Murphy's
        // before it can still be read.
        std::filesystem::resize_file(m_data->path() / "employ.dat", whole.size() - 5);
        m_shell->scripted.messages.clear();
        choose(form, "Combo1", "Byrne");
        QCOMPARE(m_shell->scripted.texts().size(), std::size_t{1});
        const std::string said = m_shell->scripted.texts()[0];
        QVERIFY2(said.rfind("The employee's rate could not be read.\r\rFile: " + file + "\r", 0) == 0, said.c_str());
        QVERIFY2(said.size() > ("The employee's rate could not be read.\r\rFile: " + file + "\r").size(), said.c_str());
        QCOMPARE(ctl<QComboBox>(form, "Combo1")->currentText(), QStringLiteral("Murphy"));

        // With the whole file back, the same choice succeeds, so the earlier failures have left
        // nothing behind in the form.
        m_data->writeFile("employ.dat", whole);
        choose(form, "Combo1", "Byrne");
        QCOMPARE(text(form, "Text43"), QStringLiteral("37.5"));
    }

    // A list file that cannot be read: the message says which and why.
    void aListThatCannotBeReadIsNamedWithTheReason()
    {
        std::filesystem::remove(m_data->path() / "category.dat");
        std::filesystem::create_directory(m_data->path() / "category.dat"); // opens, never reads
        QWidget* form = openForm();
        // An unreadable list is told and the form still opens. A list held by someone else is
        // handled differently: aListHeldAtOpeningEndsTheProgram shows that no form appears then.
        QVERIFY(form);
        QCOMPARE(m_shell->scripted.texts().size(), std::size_t{1});
        const std::string said = m_shell->scripted.texts()[0];
        const std::string start = "The lists could not be read in full.\r\rFile: " +
                                  displayPath(m_data->path() / "category.dat") + "\r";
        QVERIFY2(said.rfind(start, 0) == 0 && said.size() > start.size(), said.c_str());
        QCOMPARE(ctl<QComboBox>(form, "Combo2")->count(), 2); // what was read before stays
    }

    void f8PersonalisesAndReopensWithOnlyThatEmployee()
    {
        QPointer<QWidget> form = openForm();
        QTest::keyClick(ctl(form, "Combo1"), Qt::Key_F8); // nobody chosen: nothing happens
        QVERIFY(!m_shell->programState.PersonalisedEmployee);
        choose(form, "Combo1", "Byrne");
        // The answer is queued before the key press, since the question is asked and answered
        // inside it.
        m_shell->scripted.messageAnswers = {MsgAnswer::Yes};
        QTest::keyClick(ctl(form, "Combo1"), Qt::Key_F8);
        QCOMPARE(m_shell->scripted.messages.front().buttons, MsgButtons::YesNo);
        QCOMPARE(m_shell->scripted.texts().back(), std::string("The Horavia program is now personalised to this machine."));
        QCOMPARE(m_shell->scripted.lastMessage().title, std::string("Done"));
        // The same 40-byte record as from PersonaliseMachine alone: 5 letters and 25 spaces make
        // the 30-byte name, then ten NULs.
        QCOMPARE(m_program->readFile("employee.dat"), "Byrne" + std::string(25, ' ') + std::string(10, '\0'));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(form.isNull());
        // The shell's list still counts the form that has closed, so there are two entries and the
        // reopened form is the last.
        QCOMPARE(m_shell->children.size(), std::size_t{2});
        QWidget* fresh = m_shell->children.back();
        auto* employees = ctl<QComboBox>(fresh, "Combo1");
        // The reopened form offers Byrne alone, already chosen and with his rate loaded, and
        // amending employees is switched off.
        QCOMPARE(employees->count(), 1);
        QCOMPARE(employees->currentText(), QStringLiteral("Byrne"));
        QCOMPARE(text(fresh, "Text43"), QStringLiteral("37.5"));
        QVERIFY(!ctl(fresh, "CmdAddEmployee")->isEnabled());
        // The program folder was written to without becoming the current one. The list and entry
        // files are opened by relative name and would otherwise be looked for in the wrong place.
        QCOMPARE(std::filesystem::current_path(), m_data->path());
    }

    void aPersonalisingThatCannotWriteSaysSoAndChangesNothing()
    {
        // This folder is not created, so the write fails after the user has said yes.
        m_shell->programState.ProgramFolder = m_program->path() / "gone";
        QWidget* form = openForm();
        choose(form, "Combo1", "Byrne");
        m_shell->scripted.messageAnswers = {MsgAnswer::Yes};
        QTest::keyClick(ctl(form, "Combo1"), Qt::Key_F8);
        QVERIFY(!m_shell->programState.PersonalisedEmployee);
        QCOMPARE(m_shell->scripted.messages.size(), std::size_t{2}); // the question, then why not
        QCOMPARE(m_shell->scripted.lastMessage().icon, MsgIcon::Exclamation);
        QVERIFY(ctl(form, "CmdAddEmployee")->isEnabled());
    }

    void aListHeldAtOpeningEndsTheProgram()
    {
        // The holder stays for the whole test, as the file has to be in use while the form reads
        // its lists.
        test::FileHolder holder(m_data->path() / "category.dat");
        QVERIFY(holder.holding());
        QVERIFY(!openForm());
        QCOMPARE(m_shell->endCalls, 1);
        QCOMPARE(m_shell->scripted.texts(),
                 std::vector<std::string>{"Someone else is already using a file required by the start up screen. "
                                          "Wait a few seconds and try again.\r\rFile: " +
                                          displayPath(m_data->path() / "category.dat")});
        // The form must not reach the shell as a child window when its lists are incomplete.
        QVERIFY(m_shell->children.empty());
    }

    void insideTheFrameItsSubWindowHasNoCloseBoxAndCloseUnlocksTheMenus()
    {
        // A frame that puts child windows into an MDI area, as the main window does.
        struct MdiShell final : Shell {
            test::FakeShell* fake;
            QMdiArea area;
            explicit MdiShell(test::FakeShell* f) : fake(f) {}
            ProgramState& state() override { return fake->state(); }
            ModalService& modal() override { return fake->modal(); }
            const Clock& clock() const override { return fake->clock(); }
            void lockMenus() override { fake->lockMenus(); }
            void unlockMenus() override { fake->unlockMenus(); }
            QWidget* addChildWindow(QWidget* form, bool) override
            {
                // The MDI area wraps the form in a sub-window, which becomes its parent. The fake
                // shell never sees this form, so its list of children stays empty and cleanup has
                // nothing to delete for this test.
                QMdiSubWindow* sub = area.addSubWindow(form);
                sub->show();
                return sub;
            }
            QWidget* dialogParent() override { return &area; }
            // Neither reopening nor ending plays a part in this test, so both do nothing.
            void reopenEntryForm() override {}
            void endProgram() override {}
        } shell(m_shell.get());
        shell.area.show();
        QPointer<QWidget> form = openTimesheetForm(shell, m_hooks);
        QVERIFY(form);
        QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
        QVERIFY(sub);
        // Without a close box on the frame, cmdClose is the way out offered here, and it is the
        // one shown to unlock the menus.
        QVERIFY(!(sub->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint)));
        QVERIFY(sub->isVisible());
        click(form, "cmdClose");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(form.isNull());
        // The frame may be deleted along with the form or only hidden; either is accepted.
        QVERIFY(!sub || !sub->isVisible());
        QCOMPARE(m_shell->unlockCalls, 1);
        // Takes away a frame that was only hidden. If it is already gone the pointer is null and
        // the delete does nothing.
        delete sub.data();
    }

    // A batch typed into the form is the same file whichever system posts it: the Linux and the
    // Windows build both hold it against this one image (two lines, Windows-1252 text).
    void aPostedBatchIsTheSameFileOnEverySystem()
    {
        QWidget* form = openForm();
        choose(form, "Combo1", "Byrne");
        // The é is spelled as its two UTF-8 bytes, so the text typed does not depend on how the
        // compiler reads the source.
        addLine(form, "Beta & Sons", "2", "15", "Caf\xC3\xA9 review");
        // The job is chosen before addLine, which leaves Combo4 alone; the first line was added
        // with no job.
        choose(form, "Combo4", "VAT J/F");
        addLine(form, "Acme Ltd", "-1", "30", "credit");
        click(form, "CmdSave");
        QVERIFY(m_shell->scripted.messages.empty());
        // Binary mode, because a text-mode read on Windows would translate line endings and could
        // stop early, and the images would then differ for no real reason.
        std::ifstream in(m_data->path() / "time01.hvt", std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // toHex gives lower-case pairs with one space between them, and kPostedBatch has to keep
        // exactly that form. On a failure the whole image is printed, ready to be compared.
        const QByteArray posted = QByteArray::fromStdString(bytes).toHex(' ');
        QVERIFY2(posted == kPostedBatch, posted.constData());
    }

    void screenshotOfAFilledForm()
    {
        // The picture is for people to look at and no test compares it, so without the variable
        // the slot is skipped. The folder has to exist, since the save fails otherwise.
        const QByteArray dir = qgetenv("HORAVIA_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("set HORAVIA_SCREENSHOT_DIR to save the picture");
        QWidget* form = openForm();
        choose(form, "Combo1", "Murphy");
        addLine(form, "Acme Ltd", "1", "40", "year end accounts");
        choose(form, "Combo4", "VAT J/F");
        addLine(form, "Beta & Sons", "0", "30", "VAT return");
        addLine(form, "Acme Ltd", "-2", "", "correction");
        // A fourth line is left half typed so that the picture shows the entry boxes in use as
        // well as the panel.
        choose(form, "Combo2", "Beta & Sons");
        type(form, "Text2", "2");
        type(form, "Text64", "15");
        type(form, "Text49", "next line");
        QVERIFY(form->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/timesheetform.png")));
    }
};

// Builds the QApplication and runs the private slots. The class has Q_OBJECT inside a .cpp file,
// so the moc output must be included after it.
QTEST_MAIN(TimesheetFormTest)
#include "timesheetform_test.moc"
