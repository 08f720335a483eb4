// The list forms driven offscreen through their own controls, with scripted dialogs
// and a second process holding the list file for the "in use" paths.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "fakeshell.h"
#include "faultscope.h"
#include "fileholder.h"
#include "lists/forms/employeeform.h"
#include "lists/forms/listforms.h"
#include "lists/forms/namelistform.h"
#include "lists/listkinds.h"
#include "records/formhelpers.h"
#include "records/itemtext.h"
#include "records/recordfile.h"
#include "tempdir.h"
#include "typekeys.h"

using namespace horavia;
using namespace horavia::lists;

// Lets the enum travel in a QVariant, which the test data column and QFETCH need. It has to stand
// outside any namespace and before the first use.
Q_DECLARE_METATYPE(horavia::lists::NameListKind)

namespace {

// Finds a control by its object name at any depth below the form. A missing or differently typed
// control ends the whole run through qFatal, so callers use the result without a null check.
template <typename T>
T* child(QWidget* form, const char* name)
{
    T* w = form->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// The form may close itself and be deleted in answer to the click, so callers that look at it
// afterwards hold it in a QPointer.
void click(QWidget* form, const char* button)
{
    QTest::mouseClick(child<QPushButton>(form, button), Qt::LeftButton);
}

// Sends the text as key presses, unlike setText(), which replaces the content in one go. The text
// is taken as UTF-8, so letters such as "Ł" arrive intact.
void type(QWidget* form, const char* box, const char* text)
{
    test::typeKeys(child<QLineEdit>(form, box), QString::fromUtf8(text));
}

// Qt emits activated() for a user's choice but not for setCurrentIndex(), so it is emitted by
// hand. The index is the place in the sorted chooser, not the record number.
void pickItem(QWidget* form, int index)
{
    auto* combo = child<QComboBox>(form, "Combo1");
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// What a message adds below its text: the list file with its full path.
std::string fileLine(const char* file)
{
    // The path is built from the current folder, so this must be called while the test's data
    // folder is still the one entered.
    return "\r\rFile: " + displayPath(std::filesystem::current_path() / file);
}

// A failure's message: the text, the file, then the system's reason (never empty), and no
// advice to try again, which would not help.
void expectFailure(const std::string& told, const std::string& text, const char* file)
{
    // Asking for more text than the head proves that a reason follows it. A check that fails here
    // returns from this helper alone; the calling test is marked as failed but goes on.
    const std::string head = text + fileLine(file) + "\r";
    QVERIFY2(told.starts_with(head) && told.size() > head.size(), told.c_str());
    QVERIFY2(told.find("try again") == std::string::npos && told.find("Try again") == std::string::npos,
             told.c_str());
}

// Gives a name its stored width: "Acme" gets 26 blanks to make 30. The name must not be longer
// than 30 bytes, or the unsigned subtraction wraps round to a huge count.
std::string padded(const std::string& name)
{
    return name + std::string(30 - name.size(), ' ');
}

// Writes the list file directly, without going through a form. Records are numbered from 1 in the
// order given, so the third name is record 3; tests count on that when they check a pick.
void seedNames(const test::TempDir& dir, const char* file, const std::vector<std::string>& names)
{
    std::string bytes;
    for (std::size_t i = 0; i < names.size(); ++i)
        bytes += encode(NameRecord{names[i], static_cast<std::int16_t>(i + 1)});
    dir.writeFile(file, bytes);
}

// Unlike seedNames(), this takes the numbers as the caller gives them, so a test must number its
// employees itself.
void seedEmployees(const test::TempDir& dir, const std::vector<EmployeeRecord>& employees)
{
    std::string bytes;
    for (const auto& e : employees)
        bytes += encode(e);
    dir.writeFile("employ.dat", bytes);
}

// Gives the entries in the order shown. Combo1 is the chooser the user picks from; the employee
// form also has a hidden Combo2.
QStringList items(QWidget* form, const char* chooser = "Combo1")
{
    QStringList out;
    auto* combo = child<QComboBox>(form, chooser);
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// Gives the tests that run for all three kinds one way to open a form that does not block.
QWidget* openForm(test::FakeShell& shell, NameListKind kind)
{
    switch (kind) {
    case NameListKind::Client: return openAddClient(shell);
    case NameListKind::Category: return openAddCategory(shell);
    case NameListKind::Job: break;
    }
    // The job form is normally modal; its behaviour inside is the same form's.
    auto* form = new NameListForm(shell, NameListKind::Job);
    // Loading reads the list and may already report a file in use, so a test sets up its holder
    // before it calls this.
    form->load();
    form->show();
    return form;
}

} // namespace

// Each test makes its own folder and shell as local variables. The folder is declared first and
// therefore destroyed last, after the shell. Slots ending in _data supply rows and are not run as
// tests themselves.
class ListFormsTest : public QObject {
    Q_OBJECT

private slots:
    void kinds_data();
    // Qt Test finds the rows by the test's name plus _data, so each test that runs per kind needs
    // a forwarder like this one.
    void nameFormShowsItsListSorted_data() { kinds_data(); }
    void nameFormShowsItsListSorted();
    void addSavesNewItemAndReopensEntryForm();
    void renameRewritesPickedItemInPlace();
    void cancelAndCloseWriteNothingAndReopenOnce();
    void inUseWhileLoading_data() { kinds_data(); }
    void inUseWhileLoading();
    void inUseWhileSavingKeepsFormOpen();
    void ioFailuresAreReportedAndOverwriteNothing();
    void inUseWhilePickingKeepsEarlierPick();
    void printingNamesLeavesFirstItemPicked();
    void printCancelOrFailure();
    void employeeAddRenameAndPrint();
    void employeeInUseWhileLoadingAndSaving();
    void aNameTheFileCannotHoldIsRefusedAtSave_data() { kinds_data(); }
    void aNameTheFileCannotHoldIsRefusedAtSave();
    void aNameInTheCodePageIsStoredByteExact();
    void employeeNameOrRateThatCannotBeStoredIsRefused();
    void employeeRateThatIsNotOnePlainNumberIsRefused();
    void jobDialogIsModalAndFocusesEntryForm();
    void closingTheMdiFrameReopensEntryForm();
    void aNameTheListAlreadyHasIsRefused();
    void previewShowsThePrintoutWithoutPrinting();
};

// One row per kind; a test that fetches "kind" runs three times, and the row name tells which list
// failed.
void ListFormsTest::kinds_data()
{
    QTest::addColumn<NameListKind>("kind");
    QTest::newRow("clients") << NameListKind::Client;
    QTest::newRow("categories") << NameListKind::Category;
    QTest::newRow("jobs") << NameListKind::Job;
}

void ListFormsTest::nameFormShowsItsListSorted()
{
    QFETCH(NameListKind, kind);
    const NameListTraits& t = traitsOf(kind);
    test::TempDir dir;
    dir.enter();
    // Out of order, in mixed case and with leading blanks, so that plain byte sorting would give
    // another order than the one expected.
    seedNames(dir, t.fileName, {"zeta", "  Alpha", "beta"});
    test::FakeShell shell;
    QWidget* form = openForm(shell, kind);

    QCOMPARE(form->objectName(), QString::fromLatin1(t.formName));
    QCOMPARE(form->windowTitle(), QString::fromLatin1(t.caption));
    QCOMPARE(child<QLabel>(form, "Label1")->text(), QString::fromLatin1(t.newLabel));
    QCOMPARE(child<QLineEdit>(form, "Text1")->accessibleName(), QString::fromLatin1(t.newLabel));
    QCOMPARE(child<QComboBox>(form, "Combo1")->accessibleName(), QString::fromLatin1(t.editLabel));
    // The same 30 characters as the stored name field, so the box takes no more than a record can
    // hold.
    QCOMPARE(child<QLineEdit>(form, "Text2")->maxLength(), 30);
    // The rename box and its label stay hidden until an item is picked.
    QVERIFY(child<QLabel>(form, "Label3")->isHidden());
    QVERIFY(child<QLineEdit>(form, "Text2")->isHidden());
    QCOMPARE(child<QPushButton>(form, "Command1")->text(), QStringLiteral("Print full list"));
    QCOMPARE(child<QPushButton>(form, "CmdOk")->text(), QStringLiteral("Save"));
    QCOMPARE(child<QPushButton>(form, "CmdCancel")->text(), QStringLiteral("Cancel"));

    // Sorted without regard to case or leading blanks. Each entry also carries its record number:
    // "zeta" was written first, so it comes last here but keeps 1.
    const QStringList expected = {QString::fromStdString(ItemText("Alpha", 2)),
                                  QString::fromStdString(ItemText("beta", 3)),
                                  QString::fromStdString(ItemText("zeta", 1))};
    QCOMPARE(items(form), expected);
    // Opening picks nothing, so a Save without any input has no item to rename.
    QCOMPARE(child<QComboBox>(form, "Combo1")->currentIndex(), -1);
    QVERIFY(shell.scripted.messages.empty());
    form->close();
}

void ListFormsTest::addSavesNewItemAndReopensEntryForm()
{
    test::TempDir dir;
    dir.enter();
    seedNames(dir, "clients.dat", {"Acme", "Brown"});
    test::FakeShell shell;
    // The form deletes itself after a save, which the QPointer lets the test see at the end.
    QPointer<QWidget> form = openAddClient(shell);

    type(form, "Text1", "  Carter");
    // Typing a new name shuts the chooser, so that an addition and a rename cannot both be under
    // way.
    QVERIFY(!child<QComboBox>(form, "Combo1")->isEnabled());
    QVERIFY(static_cast<ListFormBase*>(form.data())->formState().AddPending);
    click(form, "CmdOk");

    std::vector<NameRecord> recs;
    QCOMPARE(readAllRecords("clients.dat", recs), FileStatus::Ok);
    QCOMPARE(recs.size(), std::size_t(3));
    // The leading blanks are stored as typed; they are left out only where the chooser shows the
    // name.
    QCOMPARE(recs[2].Name, padded("  Carter"));
    QCOMPARE(recs[2].Number, std::int16_t(3));
    // Saving closes the list form and asks the shell once to bring the entry form back.
    QCOMPARE(shell.reopenCalls, 1);
    // Retried, because the deletion may happen only when the event loop runs again.
    QTRY_VERIFY(form.isNull());
}

void ListFormsTest::renameRewritesPickedItemInPlace()
{
    test::TempDir dir;
    dir.enter();
    seedNames(dir, "category.dat", {"Audit", "Tax"});
    test::FakeShell shell;
    QPointer<QWidget> form = openAddCategory(shell);

    pickItem(form, 1); // "Tax", record 2
    auto* text2 = child<QLineEdit>(form, "Text2");
    QVERIFY(text2->isVisible());
    QVERIFY(child<QLabel>(form, "Label3")->isVisible());
    // The other half of the rule: with an item picked for renaming, the box for a new name is
    // shut.
    QVERIFY(!child<QLineEdit>(form, "Text1")->isEnabled());
    // The box gets the name as stored, with its blanks up to 30 characters.
    QCOMPARE(text2->text(), QString::fromStdString(padded("Tax")));
    // A reference into the form, so it must not be used after the Save below, which lets the form
    // go.
    const auto& state = static_cast<ListFormBase*>(form.data())->formState();
    QCOMPARE(state.ChosenNumber, std::int16_t(2));
    QVERIFY(state.AmendPending);

    // The box already holds its full 30 characters, so the text is replaced as a whole; typed keys
    // would find no room.
    text2->setText(QStringLiteral("Taxation"));
    click(form, "CmdOk");
    std::vector<NameRecord> recs;
    QCOMPARE(readAllRecords("category.dat", recs), FileStatus::Ok);
    QCOMPARE(recs.size(), std::size_t(2));
    QCOMPARE(recs[1].Name, padded("Taxation"));
    // A renamed record is written with number 0, while the untouched one keeps 1. After a rename
    // the stored number no longer gives the record's place in the file.
    QCOMPARE(recs[1].Number, std::int16_t(0));
    QCOMPARE(recs[0].Number, std::int16_t(1));
    QTRY_VERIFY(form.isNull());
}

void ListFormsTest::cancelAndCloseWriteNothingAndReopenOnce()
{
    test::TempDir dir;
    dir.enter();
    seedNames(dir, "clients.dat", {"Acme"});
    const std::string before = dir.readFile("clients.dat");
    // Cancel and the window's own close must end alike: nothing written, and the entry form
    // reopened once, not once for the button and again for the close.
    for (const bool viaCancel : {true, false}) {
        test::FakeShell shell;
        QPointer<QWidget> form = openAddClient(shell);
        type(form, "Text1", "Zed");
        if (viaCancel)
            click(form, "CmdCancel");
        else
            form->close();
        QCOMPARE(shell.reopenCalls, 1);
        QTRY_VERIFY(form.isNull());
    }
    // Typed and erased: Save writes nothing but still closes.
    test::FakeShell shell;
    QPointer<QWidget> form = openAddClient(shell);
    type(form, "Text1", "Z");
    // Erasing the one letter leaves the box empty, so there is no name to add when Save is
    // clicked.
    QTest::keyClick(child<QLineEdit>(form, "Text1"), Qt::Key_Backspace);
    click(form, "CmdOk");
    QCOMPARE(shell.reopenCalls, 1);
    // Compared byte for byte over all three runs, as the file was read before the first form
    // opened.
    QCOMPARE(dir.readFile("clients.dat"), before);
}

void ListFormsTest::inUseWhileLoading()
{
    QFETCH(NameListKind, kind);
    const NameListTraits& t = traitsOf(kind);
    test::TempDir dir;
    dir.enter();
    seedNames(dir, t.fileName, {"Acme"});
    test::FileHolder holder(dir / t.fileName);
    // Makes sure the other process really has the file before the form tries it; otherwise the
    // test would check an ordinary load.
    QVERIFY(holder.holding());
    test::FakeShell shell;
    QWidget* form = openForm(shell, kind);

    // The wording differs from list to list and comes from the traits; the file line is the same
    // for all.
    QCOMPARE(shell.scripted.texts(), std::vector<std::string>{t.inUseLoading + fileLine(t.fileName)});
    QCOMPARE(shell.scripted.lastMessage().title, std::string("Message"));
    QCOMPARE(shell.scripted.lastMessage().icon, MsgIcon::Information);
    // The form still opens, but with an empty chooser instead of a partial list.
    QVERIFY(form->isVisible());
    QCOMPARE(child<QComboBox>(form, "Combo1")->count(), 0);
    form->close();
}

void ListFormsTest::inUseWhileSavingKeepsFormOpen()
{
    test::TempDir dir;
    dir.enter();
    seedNames(dir, "clients.dat", {"Acme"});
    const std::string before = dir.readFile("clients.dat");
    test::FakeShell shell;
    QPointer<QWidget> form = openAddClient(shell);
    type(form, "Text1", "Brown");
    {
        // Lives until the end of this block; its destruction lets go of the file for the second
        // Save.
        test::FileHolder holder(dir / "clients.dat");
        QVERIFY(holder.holding());
        click(form, "CmdOk");
        QCOMPARE(shell.scripted.texts(),
                 std::vector<std::string>{"File being used by another user. Try again in a few moments" +
                                          fileLine("clients.dat")});
        QCOMPARE(shell.scripted.lastMessage().title, std::string("Message"));
        // The refused save must leave the form open, and the entry form must not come back yet.
        QVERIFY(!form.isNull() && form->isVisible());
        QCOMPARE(shell.reopenCalls, 0);
    }
    // Read once the other machine lets go: Windows refuses a read of a file held elsewhere.
    QCOMPARE(dir.readFile("clients.dat"), before);
    // Once the other machine lets go, Save goes through.
    click(form, "CmdOk");
    std::vector<NameRecord> recs;
    QCOMPARE(readAllRecords("clients.dat", recs), FileStatus::Ok);
    // One new record, not two: the refused attempt left nothing behind that the second Save could
    // double.
    QCOMPARE(recs.size(), std::size_t(2));
    QCOMPARE(shell.reopenCalls, 1);
}

// A size query, write or flush that fails on a flaky share: the form says so, stays open,
// and no name takes the place of another.
void ListFormsTest::ioFailuresAreReportedAndOverwriteNothing()
{
    // Every size query or write fails; the first flush fails (the line is then taken back).
    for (const RecordIoStep step : {RecordIoStep::SizeQuery, RecordIoStep::Write, RecordIoStep::Flush}) {
        // A new folder, shell and form for each step, so that one failure cannot affect the next
        // round.
        test::TempDir dir;
        dir.enter();
        seedNames(dir, "clients.dat", {"First", "Second"});
        const std::string before = dir.readFile("clients.dat");
        test::FakeShell shell;
        QPointer<QWidget> form = openAddClient(shell);
        type(form, "Text1", "Third");
        {
            // Counts flushes for the third round. The first gives 0 and fails; the later ones go
            // through, so the flush after taking the line back succeeds. In the other two rounds
            // the counter is not touched.
            int flushes = 0;
            test::FaultScope fault(
                [&](RecordIoStep s) { return s == step && (step != RecordIoStep::Flush || flushes++ == 0); });
            click(form, "CmdOk");
        }
        // One failure gives one message, even where the fault strikes several times during a
        // single save.
        QCOMPARE(shell.scripted.texts().size(), std::size_t{1});
        expectFailure(shell.scripted.texts()[0], "The list could not be saved.", "clients.dat");
        QCOMPARE(shell.scripted.lastMessage().icon, MsgIcon::Exclamation);
        QVERIFY(!form.isNull() && form->isVisible());
        QCOMPARE(shell.reopenCalls, 0);
        // The first two names are never touched, and the third was not left behind.
        QCOMPARE(dir.readFile("clients.dat"), before);
        // The form is still open after a refused save, so it is deleted by hand before the shell
        // it refers to goes out of scope.
        delete form.data();
    }

    // The name is on disk before the file is closed: a close failing after that is no failed
    // save, which saving again would turn into the name twice.
    {
        test::TempDir dir;
        dir.enter();
        seedNames(dir, "clients.dat", {"First", "Second"});
        test::FakeShell shell;
        QPointer<QWidget> form = openAddClient(shell);
        type(form, "Text1", "Third");
        {
            // Limited to this block, so the check below can read and close the file without the
            // fault.
            test::FaultScope fault(RecordIoStep::Close);
            click(form, "CmdOk");
        }
        QVERIFY(shell.scripted.texts().empty());
        // The form treats this as a normal save: no message, the entry form reopened and the name
        // stored once.
        QCOMPARE(shell.reopenCalls, 1);
        std::vector<NameRecord> recs;
        QCOMPARE(readAllRecords("clients.dat", recs), FileStatus::Ok);
        QCOMPARE(recs.size(), std::size_t(3));
        QCOMPARE(recs[2].Name, padded("Third"));
        // Works whether or not the form has already gone: a QPointer to a deleted form gives null,
        // and deleting null does nothing.
        delete form.data();
    }

    // Written, not flushed, and not taken back either: the user is told to look, with the
    // file named, and the form stays open with the name.
    {
        test::TempDir dir;
        dir.enter();
        seedNames(dir, "clients.dat", {"First"});
        test::FakeShell shell;
        QPointer<QWidget> form = openAddClient(shell);
        type(form, "Text1", "Second");
        {
            // Without a counter each flush fails, including the one after the written line is
            // taken back, which leaves the outcome open.
            test::FaultScope fault(RecordIoStep::Flush);
            click(form, "CmdOk");
        }
        QCOMPARE(shell.scripted.texts().size(), std::size_t(1));
        QVERIFY(shell.scripted.texts()[0].starts_with("It is not known whether the name was saved to clients.dat."));
        QVERIFY(!form.isNull() && form->isVisible());
        // The typed name is kept, so the user can check the list and save again without retyping
        // it.
        QCOMPARE(child<QLineEdit>(form, "Text1")->text(), QStringLiteral("Second"));
        delete form.data();
    }

    // A list that cannot be read to its end is not shown as if it were whole.
    test::TempDir dir;
    dir.enter();
    seedNames(dir, "clients.dat", {"First", "Second"});
    test::FakeShell shell;
    // Set before the form opens, because the list is read while opening, and kept until the end of
    // the test.
    test::FaultScope fault(RecordIoStep::Read);
    QPointer<QWidget> form = openAddClient(shell);
    QCOMPARE(shell.scripted.texts().size(), std::size_t{1});
    expectFailure(shell.scripted.texts()[0], "The list could not be read in full.", "clients.dat");
    delete form.data();
}

void ListFormsTest::inUseWhilePickingKeepsEarlierPick()
{
    test::TempDir dir;
    dir.enter();
    seedNames(dir, "jobnames.dat", {"Year end", "Payroll"});
    test::FakeShell shell;
    QWidget* form = openForm(shell, NameListKind::Job);
    // Sorted, "Payroll" comes before "Year end", so index 0 stands for record 2. This pick must
    // survive both failures below.
    pickItem(form, 0); // "Payroll", record 2
    {
        test::FileHolder holder(dir / "jobnames.dat");
        QVERIFY(holder.holding());
        // Moves the chooser to index 1 first, as a user's choice does; the form then has to put it
        // back.
        pickItem(form, 1);
    }
    QCOMPARE(shell.scripted.texts(),
             std::vector<std::string>{"File being used by another user. Try again in a few moments" +
                                      fileLine("jobnames.dat")});
    // Chooser and chosen number must agree again. If the chooser stayed on "Year end" while the
    // number stayed 2, a rename would go to an item other than the one shown.
    QCOMPARE(child<QComboBox>(form, "Combo1")->currentIndex(), 0);
    QCOMPARE(static_cast<ListFormBase*>(form)->formState().ChosenNumber, std::int16_t(2));

    // A record that cannot be read is said so, with the file and the reason, and the pick stays.
    shell.scripted.messages.clear();
    {
        // The file can be opened now but not read, which is told apart from a file in use and gets
        // its own text.
        test::FaultScope fault(RecordIoStep::Read);
        pickItem(form, 1);
    }
    QCOMPARE(shell.scripted.texts().size(), std::size_t{1});
    expectFailure(shell.scripted.texts()[0], "The item picked could not be read.", "jobnames.dat");
    QCOMPARE(child<QComboBox>(form, "Combo1")->currentIndex(), 0);
    QCOMPARE(static_cast<ListFormBase*>(form)->formState().ChosenNumber, std::int16_t(2));
    // The rename box is part of the pick too and still shows the earlier name.
    QCOMPARE(child<QLineEdit>(form, "Text2")->text(), QString::fromStdString(padded("Payroll")));
    form->close();
}

void ListFormsTest::printingNamesLeavesFirstItemPicked()
{
    test::TempDir dir;
    dir.enter();
    seedNames(dir, "clients.dat", {"delta", "Bravo", "alpha", "Charlie"});
    test::FakeShell shell;
    // One answer for one printer dialog: accepted.
    shell.scripted.printerAnswers = {true};
    QWidget* form = openAddClient(shell);
    click(form, "Command1");

    QCOMPARE(shell.scripted.printerSetups, std::vector<bool>{false}); // portrait
    QCOMPARE(shell.scripted.printed->size(), std::size_t(1));
    const PrintDocument& doc = shell.scripted.printed->front();
    std::vector<std::string> printed;
    // Blank lines have no runs, and asking for their first run would go out of range.
    for (const auto& line : doc.pages.at(0).lines)
        if (!line.runs.empty())
            printed.push_back(line.runs[0].text);
    // The heading ends in a blank, and the names follow in the chooser's order, each at its full
    // width of 30.
    QCOMPARE(printed, (std::vector<std::string>{"CLIENT LIST ", padded("alpha"), padded("Bravo"), padded("Charlie"),
                                                padded("delta")}));
    QVERIFY(shell.scripted.messages.empty());
    // Back to zero, so each start of the busy state was matched by an end.
    QCOMPARE(shell.scripted.busyDepth, 0);
    // After printing the names, the form stands as if the first item had been picked: "alpha",
    // which was seeded third and so has number 3.
    QCOMPARE(child<QComboBox>(form, "Combo1")->currentIndex(), 0);
    QCOMPARE(static_cast<ListFormBase*>(form)->formState().ChosenNumber, std::int16_t(3));
    QCOMPARE(child<QLineEdit>(form, "Text2")->text(), QString::fromStdString(padded("alpha")));
    form->close();
}

void ListFormsTest::printCancelOrFailure()
{
    test::TempDir dir;
    dir.enter();
    seedNames(dir, "clients.dat", {"Acme"});
    test::FakeShell shell;
    QWidget* form = openAddClient(shell);

    // Cancelled (or no printer at all): nothing printed, nothing said, nothing picked.
    click(form, "Command1");
    QVERIFY(shell.scripted.printed->empty());
    QVERIFY(shell.scripted.messages.empty());
    QVERIFY(child<QLineEdit>(form, "Text2")->isHidden());

    shell.scripted.printerAnswers = {true};
    // An accepted dialog followed by a failed print; number and text are put together in the
    // message below.
    shell.scripted.printOutcome = PrintOutcome{false, 482, "Printer error"};
    click(form, "Command1");
    QCOMPARE(shell.scripted.texts(), std::vector<std::string>{"Error: 482 Printer error"});
    // A print error goes under the program's title, unlike the file messages, which are headed
    // "Message".
    QCOMPARE(shell.scripted.lastMessage().title, std::string(kProgramTitle));
    // The busy state has to end after a failure too, not just after a good print.
    QCOMPARE(shell.scripted.busyDepth, 0);
    form->close();
}

void ListFormsTest::employeeAddRenameAndPrint()
{
    test::TempDir dir;
    dir.enter();
    // Rates are kept in ten-thousandths: 455000 is 45.5 and 600000 is 60.
    seedEmployees(dir, {{"Murphy, J", Currency::fromRaw(455000), 1}, {"adams, K", Currency::fromRaw(600000), 2}});
    {
        test::FakeShell shell;
        QPointer<QWidget> form = openAddEmployee(shell);
        QCOMPARE(form->objectName(), QStringLiteral("AddEmployee"));
        QCOMPARE(form->windowTitle(), QStringLiteral("Add/Amend Employees"));
        QCOMPARE(child<QLineEdit>(form, "Text3")->accessibleName(), QStringLiteral("Hourly Rate"));
        // The hidden second chooser holds each name with its rate, in the same order as the
        // visible one.
        QVERIFY(child<QComboBox>(form, "Combo2")->isHidden());
        // A typed rate must be readable, not squeezed out by the name column.
        for (const char* box : {"Text3", "Text4"}) {
            auto* rate = child<QLineEdit>(form, box);
            // Compares with the width of a ten-character sample in the box's own font, so the
            // check holds for any font size.
            QVERIFY(rate->minimumWidth() > rate->fontMetrics().horizontalAdvance(QStringLiteral("12345.6789")));
        }
        QCOMPARE(items(form), (QStringList{QString::fromStdString(ItemText("adams, K", 2)),
                                           QString::fromStdString(ItemText("Murphy, J", 1))}));
        // The rate follows the padded name directly and is shown without closing zeros: "60" and
        // "45.5".
        QCOMPARE(items(form, "Combo2"), (QStringList{QString::fromStdString(padded("adams, K") + "60"),
                                                     QString::fromStdString(padded("Murphy, J") + "45.5")}));

        // Printing leaves the form as it was.
        shell.scripted.printerAnswers = {true};
        click(form, "Command1");
        QCOMPARE(shell.scripted.printed->size(), std::size_t(1));
        const auto& lines = shell.scripted.printed->front().pages.at(0).lines;
        // On paper the rate has two decimals, 45.50. The last line belongs to "Murphy, J", who
        // sorts after "adams, K".
        QCOMPARE(lines.back().runs.at(1).text, std::string("45.50"));
        // Unlike the name lists, printing employees picks no item.
        QVERIFY(child<QLineEdit>(form, "Text2")->isHidden());

        // Index 1 is "Murphy, J", stored as record 1; picking brings up both the name and the rate
        // for editing.
        pickItem(form, 1);
        QVERIFY(child<QLineEdit>(form, "Text4")->isVisible());
        QVERIFY(child<QLabel>(form, "Label5")->isVisible());
        QVERIFY(!child<QLineEdit>(form, "Text3")->isEnabled());
        QCOMPARE(child<QLineEdit>(form, "Text2")->text(), QString::fromStdString(padded("Murphy, J")));
        QCOMPARE(child<QLineEdit>(form, "Text4")->text(), QStringLiteral("45.5"));
        // Has more decimals than can be stored: 12.34567 is 123456.7 ten-thousandths, rounded to
        // 123457 as checked further down.
        child<QLineEdit>(form, "Text4")->setText(QStringLiteral("12.34567"));
        click(form, "CmdOk");
        QCOMPARE(shell.reopenCalls, 1);
    }
    {
        // A new shell, so its count of reopened entry forms starts again from zero.
        test::FakeShell shell;
        QWidget* form = openAddEmployee(shell);
        type(form, "Text1", "Brady, P");
        type(form, "Text3", "abc");
        click(form, "CmdOk");
        QCOMPARE(shell.reopenCalls, 0); // refused: not a number
        // An empty rate, unlike "abc", is accepted and stored as 0.
        child<QLineEdit>(form, "Text3")->clear();
        click(form, "CmdOk");
        QCOMPARE(shell.reopenCalls, 1);
    }
    std::vector<EmployeeRecord> recs;
    QCOMPARE(readAllRecords("employ.dat", recs), FileStatus::Ok);
    QCOMPARE(recs.size(), std::size_t(3));
    QCOMPARE(recs[0].Rate.raw, std::int64_t(123457));
    // As with the name lists, an amended record is written with number 0, whereas the employee
    // added below gets 3, the next place in the file.
    QCOMPARE(recs[0].Number, std::int16_t(0));
    QCOMPARE(recs[1].Rate.raw, std::int64_t(600000));
    QCOMPARE(recs[2].Name, padded("Brady, P"));
    QCOMPARE(recs[2].Rate.raw, std::int64_t(0));
    QCOMPARE(recs[2].Number, std::int16_t(3));
}

void ListFormsTest::employeeInUseWhileLoadingAndSaving()
{
    test::TempDir dir;
    dir.enter();
    seedEmployees(dir, {{"Murphy, J", Currency::fromRaw(455000), 1}});
    const std::string before = dir.readFile("employ.dat");
    test::FakeShell shell;
    // Declared outside the block, as the form has to outlive the holder.
    QPointer<QWidget> form;
    {
        test::FileHolder holder(dir / "employ.dat");
        QVERIFY(holder.holding());
        form = openAddEmployee(shell);
        // This form's loading message has its own wording, which tells the user to click on End.
        QCOMPARE(shell.scripted.texts(),
                 std::vector<std::string>{"File being used by another user. Click on End and try again in a few "
                                          "moments" + fileLine("employ.dat")});
        QCOMPARE(child<QComboBox>(form, "Combo1")->count(), 0);

        type(form, "Text1", "Brady, P");
        click(form, "CmdOk");
        // The second message has to be the saving text, not the loading text again.
        QCOMPARE(shell.scripted.texts().back(),
                 "File being used by another user. Try again in a few moments" + fileLine("employ.dat"));
        QVERIFY(!form.isNull() && form->isVisible());
        QCOMPARE(shell.reopenCalls, 0);
    }
    // Read after the holder has gone, since a held file may not be readable. The refused name must
    // not have reached it.
    QCOMPARE(dir.readFile("employ.dat"), before);
    form->close();
    // The refused save reopened nothing, so the one call comes from this close.
    QCOMPARE(shell.reopenCalls, 1);
}

void ListFormsTest::aNameTheFileCannotHoldIsRefusedAtSave()
{
    QFETCH(NameListKind, kind);
    const NameListTraits& t = traitsOf(kind);
    test::TempDir dir;
    dir.enter();
    seedNames(dir, t.fileName, {"Acme"});
    const std::string before = dir.readFile(t.fileName);
    test::FakeShell shell;
    QPointer<QWidget> form = openForm(shell, kind);

    // "ó" is not complained about: the code page has it, but not "Ł" or "ź". The message names
    // just the letters that must change.
    type(form, "Text1", "Łódź Sp. z o.o.");
    click(form, "CmdOk");
    QCOMPARE(shell.scripted.texts(), std::vector<std::string>{"The characters \"Ł\", \"ź\" cannot be stored in the "
                                                               "data files. Please use other characters."});
    QCOMPARE(shell.scripted.lastMessage().title, std::string("Message"));
    QVERIFY(!form.isNull() && form->isVisible());
    // Asks the form for its own focus widget, which does not depend on the window being active.
    QCOMPARE(form->focusWidget(), child<QLineEdit>(form, "Text1"));
    QCOMPARE(shell.reopenCalls, 0);
    // The check comes before any write, so the file is the same to the byte.
    QCOMPARE(dir.readFile(t.fileName), before);
    form->close();

    // A rename is refused the same way.
    test::FakeShell renameShell;
    // The QPointer now follows a second form, opened on a shell with no messages yet.
    form = openForm(renameShell, kind);
    pickItem(form, 0);
    // The "Α" and "Ε" are Greek capitals that merely look Latin, so they are named in the message
    // as well; "mega" is plain Latin and passes.
    child<QLineEdit>(form, "Text2")->setText(QStringLiteral("Ωmega Α.Ε."));
    click(form, "CmdOk");
    QCOMPARE(renameShell.scripted.texts(),
             std::vector<std::string>{"The characters \"Ω\", \"Α\", \"Ε\" cannot be stored in the data files. "
                                      "Please use other characters."});
    QVERIFY(!form.isNull() && form->isVisible());
    QCOMPARE(form->focusWidget(), child<QLineEdit>(form, "Text2"));
    QCOMPARE(dir.readFile(t.fileName), before);
    form->close();
}

void ListFormsTest::aNameInTheCodePageIsStoredByteExact()
{
    test::TempDir dir;
    dir.enter();
    // No client file is seeded: the form opens without a list, and the first Save creates it.
    test::FakeShell shell;
    QPointer<QWidget> form = openAddClient(shell);
    type(form, "Text1", "Café Müller €");
    click(form, "CmdOk");
    QVERIFY(shell.scripted.messages.empty());
    // One byte per character: 13 for the name and 17 blanks make 30, then the number 1 with its
    // low byte first. The length 2 is given because the string would otherwise end before the zero
    // byte.
    QCOMPARE(dir.readFile("clients.dat"),
             std::string("Caf\xE9 M\xFCller \x80") + std::string(17, ' ') + std::string("\x01\x00", 2));
    QCOMPARE(shell.reopenCalls, 1);
}

void ListFormsTest::employeeNameOrRateThatCannotBeStoredIsRefused()
{
    test::TempDir dir;
    dir.enter();
    seedEmployees(dir, {{"Murphy, J", Currency::fromRaw(455000), 1}});
    const std::string before = dir.readFile("employ.dat");
    const std::string rateMessage = "The rate is too large to be stored. Please enter a smaller number.";
    test::FakeShell shell;
    QPointer<QWidget> form = openAddEmployee(shell);

    // "Š" and "ý" are in the code page and "ť" is not, so the message is in the singular. The rate
    // is good, leaving the name as the sole reason.
    type(form, "Text1", "Šťastný");
    type(form, "Text3", "45");
    click(form, "CmdOk");
    QCOMPARE(shell.scripted.texts(), std::vector<std::string>{"The character \"ť\" cannot be stored in the data "
                                                               "files. Please use another character."});
    QCOMPARE(form->focusWidget(), child<QLineEdit>(form, "Text1"));

    child<QLineEdit>(form, "Text1")->setText(QStringLiteral("Stastny"));
    // Times 10000 this is 10 to the 19th, more than a signed 64-bit number holds (about 9.22 times
    // 10 to the 18th).
    child<QLineEdit>(form, "Text3")->setText(QStringLiteral("1000000000000000"));
    click(form, "CmdOk");
    QCOMPARE(shell.scripted.lastMessage().text, rateMessage);
    QCOMPARE(form->focusWidget(), child<QLineEdit>(form, "Text3"));
    QVERIFY(!form.isNull() && form->isVisible());
    QCOMPARE(dir.readFile("employ.dat"), before);
    form->close();

    test::FakeShell renameShell;
    form = openAddEmployee(renameShell);
    pickItem(form, 0);
    // The same amount written with an exponent gets the same answer in the rename box.
    child<QLineEdit>(form, "Text4")->setText(QStringLiteral("1e15"));
    click(form, "CmdOk");
    QCOMPARE(renameShell.scripted.texts(), std::vector<std::string>{rateMessage});
    QCOMPARE(form->focusWidget(), child<QLineEdit>(form, "Text4"));
    // A rate that is refused also holds back the name: neither is written.
    QCOMPARE(dir.readFile("employ.dat"), before);
    QCOMPARE(renameShell.reopenCalls, 0);
    form->close();
}

// "45,50" would be stored as 45 and "45.5045.50" as 45.5045: both refused in the add and
// the edit rate box, nothing written, the form left open on the box.
void ListFormsTest::employeeRateThatIsNotOnePlainNumberIsRefused()
{
    test::TempDir dir;
    dir.enter();
    seedEmployees(dir, {{"Murphy, J", Currency::fromRaw(455000), 1}});
    const std::string before = dir.readFile("employ.dat");
    const std::string message = "The rate is not a plain number. Please type digits with at most one point before "
                                "the decimals (for example 45.50), without commas or letters.";
    // Each text begins with a usable number, so reading just the leading part would accept it.
    // Both rate boxes are tried with each.
    for (const char* typed : {"45,50", "45.5045.50", "45.50abc"}) {
        test::FakeShell shell;
        QPointer<QWidget> form = openAddEmployee(shell);
        type(form, "Text1", "Brady, P");
        child<QLineEdit>(form, "Text3")->setText(QString::fromLatin1(typed));
        click(form, "CmdOk");
        QCOMPARE(shell.scripted.texts(), std::vector<std::string>{message});
        QCOMPARE(shell.scripted.lastMessage().title, std::string("Message"));
        QCOMPARE(form->focusWidget(), child<QLineEdit>(form, "Text3"));
        QCOMPARE(shell.reopenCalls, 0);
        // Closed before the pointer is given to the next form, so two list forms are not open at
        // once.
        form->close();

        test::FakeShell renameShell;
        form = openAddEmployee(renameShell);
        pickItem(form, 0);
        child<QLineEdit>(form, "Text4")->setText(QString::fromLatin1(typed));
        click(form, "CmdOk");
        QCOMPARE(renameShell.scripted.texts(), std::vector<std::string>{message});
        QCOMPARE(form->focusWidget(), child<QLineEdit>(form, "Text4"));
        QCOMPARE(renameShell.reopenCalls, 0);
        form->close();
        // Checked after both forms in each round, so neither the refusals nor the closing wrote
        // anything.
        QCOMPARE(dir.readFile("employ.dat"), before);
    }
    // A plain number is read as before.
    test::FakeShell shell;
    QPointer<QWidget> form = openAddEmployee(shell);
    type(form, "Text1", "Brady, P");
    // Blanks around the number do no harm; it is stored as 455000 ten-thousandths, that is 45.5.
    type(form, "Text3", " 45.50 ");
    click(form, "CmdOk");
    QVERIFY(shell.scripted.messages.empty());
    std::vector<EmployeeRecord> recs;
    QCOMPARE(readAllRecords("employ.dat", recs), FileStatus::Ok);
    QCOMPARE(recs.size(), std::size_t(2));
    QCOMPARE(recs[1].Rate.raw, std::int64_t(455000));
}

void ListFormsTest::jobDialogIsModalAndFocusesEntryForm()
{
    test::TempDir dir;
    dir.enter();
    seedNames(dir, "jobnames.dat", {"Year end"});
    test::FakeShell shell;
    // A stand-in entry form: employee chooser disabled, so the client chooser gets the focus.
    QWidget entry;
    // execAddJob() is given just a widget, so the choosers need the object names that an entry
    // form uses.
    auto* employees = new QComboBox(&entry);
    employees->setObjectName(QStringLiteral("Combo1"));
    employees->setEnabled(false);
    auto* clients = new QComboBox(&entry);
    clients->setObjectName(QStringLiteral("Combo2"));
    entry.show();

    bool wasModal = false;
    // execAddJob() returns only when the dialog closes, so the work on the dialog is queued
    // beforehand and runs inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        // A failed check inside the lambda leaves only the lambda. This flag lets the test itself
        // confirm that the dialog was found.
        wasModal = true;
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Add/Amend Job Type"));
        // The name form sits inside the dialog, so it is looked up there by its object name.
        auto* form = dialog->findChild<NameListForm*>(QStringLiteral("AddJob"));
        QVERIFY(form);
        type(form, "Text1", "Payroll");
        click(form, "CmdOk");
    });
    // The lambda refers to local variables of this test; they stay valid because this call does
    // not return before the dialog has closed.
    execAddJob(shell, &entry);

    QVERIFY(wasModal);
    std::vector<NameRecord> recs;
    QCOMPARE(readAllRecords("jobnames.dat", recs), FileStatus::Ok);
    QCOMPARE(recs.size(), std::size_t(2));
    QCOMPARE(recs[1].Name, padded("Payroll"));
    // The employee chooser is disabled and cannot take the focus, so it passes to the client
    // chooser.
    QCOMPARE(entry.focusWidget(), clients);
    QCOMPARE(shell.reopenCalls, 0); // the entry form stayed open

    // With the employee chooser free again, it comes first, even after a Cancel.
    employees->setEnabled(true);
    QTimer::singleShot(0, [&] { click(QApplication::activeModalWidget(), "CmdCancel"); });
    execAddJob(shell, &entry);
    QCOMPARE(entry.focusWidget(), employees);
}

void ListFormsTest::closingTheMdiFrameReopensEntryForm()
{
    test::TempDir dir;
    dir.enter();
    test::FakeShell shell;
    QMdiArea area;
    area.show();
    // Built by hand to test the form inside a real MDI frame, with a counter in place of the
    // shell's reopening.
    auto* form = new NameListForm(shell, NameListKind::Client);
    int reopened = 0;
    // Counts how often the form reports its close; set before loading, so no close can be missed.
    form->setOnClose([&] { ++reopened; });
    form->load();
    QPointer<QMdiSubWindow> frame = area.addSubWindow(form, Qt::FramelessWindowHint);
    // The frame deletes itself once closed, which the QPointer shows at the end.
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->show();

    // Cancel in the inner form has to take the frame along: an empty frame left in the area would
    // keep the pointer from turning null.
    click(form, "CmdCancel");
    QCOMPARE(reopened, 1);
    QTRY_VERIFY(frame.isNull());
}

// Two items of one name cannot be told apart in a chooser: adding or renaming to a name
// the list has (case and surrounding blanks aside) is refused, naming the item; renaming
// an item to its own name in another case is no clash.
void ListFormsTest::aNameTheListAlreadyHasIsRefused()
{
    test::TempDir dir;
    dir.enter();
    seedNames(dir, "clients.dat", {"Acme Ltd", "Brown"});
    const std::string before = dir.readFile("clients.dat");
    {
        test::FakeShell shell;
        QPointer<QWidget> form = openAddClient(shell);
        // Differs from "Acme Ltd" in case and blanks only. The message quotes the name as the list
        // has it, not as typed.
        type(form, "Text1", "  acme LTD ");
        click(form, "CmdOk");
        QCOMPARE(shell.scripted.texts(),
                 std::vector<std::string>{"\"Acme Ltd\" is already in this list. Please use another name."});
        QVERIFY(!form.isNull());
        QCOMPARE(form->focusWidget(), child<QWidget>(form, "Text1"));
        QCOMPARE(dir.readFile("clients.dat"), before);
        shell.deleteChildren();
        // The form may already have gone with the shell's children; the pointer is then null and
        // this does nothing.
        delete form.data();
    }
    {
        test::FakeShell shell;
        QPointer<QWidget> form = openAddClient(shell);
        pickItem(form, 1); // "Brown", record 2
        // Record 2 would get the name of record 1: refused like an addition, with one message and
        // no write.
        child<QLineEdit>(form, "Text2")->setText(QStringLiteral("ACME ltd"));
        click(form, "CmdOk");
        QCOMPARE(shell.scripted.messages.size(), std::size_t{1});
        QCOMPARE(dir.readFile("clients.dat"), before);
        // The clash check has to leave out the item being renamed; otherwise changing only its
        // case would be refused.
        child<QLineEdit>(form, "Text2")->setText(QStringLiteral("BROWN"));
        click(form, "CmdOk");
        std::vector<NameRecord> recs;
        QCOMPARE(readAllRecords("clients.dat", recs), FileStatus::Ok);
        QCOMPARE(recs[1].Name, padded("BROWN"));
        QTRY_VERIFY(form.isNull());
    }
}

// Makes main() with a QApplication and runs the class. The test defined after this point takes
// part too, because its declaration in the class is what counts.
QTEST_MAIN(ListFormsTest)
#include "listforms_test.moc"

// "Preview" beside "Print full list" on every list form: the printout as it would print,
// in the preview, with no printer dialog before it and the form left as it was.
void ListFormsTest::previewShowsThePrintoutWithoutPrinting()
{
    test::TempDir dir;
    dir.enter();
    seedNames(dir, "clients.dat", {"delta", "alpha"});
    seedEmployees(dir, {{"Murphy, J", Currency::fromRaw(455000), 1}});
    // One entry per form: the name used in failure texts, the function that opens it and the
    // heading its printout must have.
    struct Case {
        const char* name;
        // A plain function pointer; the lambdas below capture nothing and so convert to it. They
        // spell out QWidget* as their return type to match.
        QWidget* (*open)(Shell&);
        const char* title;
    };
    const Case cases[] = {
        {"AddClient", [](Shell& s) -> QWidget* { return openAddClient(s); }, "CLIENT LIST "},
        {"AddEmployee", [](Shell& s) -> QWidget* { return openAddEmployee(s); }, "EMPLOYEE LIST "},
    };
    for (const Case& c : cases) {
        // A new shell for each form, so the recorded previews and printouts belong to that form
        // alone.
        test::FakeShell shell;
        QWidget* form = c.open(shell);
        auto* preview = child<QPushButton>(form, "CmdPreview");
        auto* print = child<QPushButton>(form, "Command1");
        // The ampersand marks "v" as the shortcut key; the accessible name is set separately and
        // has none.
        QCOMPARE(preview->text(), QStringLiteral("Pre&view"));
        QCOMPARE(preview->accessibleName(), QStringLiteral("Preview the full list"));
        QCOMPARE(print->nextInFocusChain(), preview); // Tab goes from the printout to its preview
        QVERIFY2(preview->y() == print->y() && preview->x() > print->x(), c.name); // beside it

        click(form, "CmdPreview");
        // No printer dialog was opened and nothing was sent to print.
        QVERIFY2(shell.scripted.printerSetups.empty(), c.name);
        QVERIFY(shell.scripted.printed->empty());
        QCOMPARE(shell.scripted.previewed.size(), std::size_t(1));
        // The heading is on the second line of the first page, index 1.
        QCOMPARE(shell.scripted.previewed[0].pages.at(0).lines.at(1).runs.at(0).text, std::string(c.title));
        QVERIFY2(child<QLineEdit>(form, "Text2")->isHidden(), c.name); // nothing picked by looking

        // The same pages as Printout sends.
        shell.scripted.printerAnswers = {true};
        click(form, "Command1");
        QCOMPARE(shell.scripted.printed->size(), std::size_t(1));
        const PrintDocument& printed = shell.scripted.printed->front();
        const PrintDocument& shown = shell.scripted.previewed[0];
        // Page counts are compared first, and line counts before the lines, so the indexes used
        // for both documents stay in range.
        QCOMPARE(shown.pages.size(), printed.pages.size());
        for (std::size_t p = 0; p < shown.pages.size(); ++p) {
            QCOMPARE(shown.pages[p].lines.size(), printed.pages[p].lines.size());
            for (std::size_t l = 0; l < shown.pages[p].lines.size(); ++l)
                QVERIFY(shown.pages[p].lines[l].runs == printed.pages[p].lines[l].runs);
        }
        form->close();
    }
}
