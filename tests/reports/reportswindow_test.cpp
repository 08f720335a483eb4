// The Reports window driven through its controls: opening, the On Screen report in the grid,
// sorting by a click, the Delete key, closing.
#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "entries.h"
#include "fakeshell.h"
#include "fileholder.h"
#include "records/itemtext.h"
#include "reports/forms/reportswindow.h"
#include "tempdir.h"
#include "timesheet/formdriver.h"

using namespace horavia;
using test::addNames;
using test::ctl;
using test::Line;

namespace {

// Keeps the order of the list, so the tests can tell a sorted combo box from one in file order.
QStringList items(QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// The remaining fields keep the defaults of Line. The delete questions below therefore all name
// employee Murphy and the comment "work".
Line entry(int date, const char* client, int clientNo, double hours)
{
    Line l;
    l.date = date;
    l.client = client;
    l.clientNo = clientNo;
    l.hours = hours;
    return l;
}

} // namespace

// Each test starts from the same three-entry file and a new shell. The scripted modal in the shell
// answers the dialogs and keeps their messages for the checks.
class ReportsWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> m_data;
    std::unique_ptr<test::FakeShell> m_shell;
    std::filesystem::path m_file;

    // With chooseFile false no answer is queued, and the window takes that as a cancelled file
    // dialog.
    ReportsWindow* open(bool chooseFile = true)
    {
        if (chooseFile)
            m_shell->scripted.fileAnswers.push_back(m_file.string());
        return openReportsWindow(*m_shell);
    }
    // Column texts of the grid's data rows as the view's model gives them, trimmed, "|" between.
    static QString column(ReportsWindow* w, int c)
    {
        // The totals row is included. It has no record number, so three entries read "1|2|3|" in
        // column 9, with an empty last part.
        QStringList out;
        auto* model = w->gridView()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->index(r, c).data().toString().trimmed();
        return out.join(QLatin1Char('|'));
    }
    static void clickHeading(ReportsWindow* w, int column)
    {
        QHeaderView* header = w->gridView()->horizontalHeader();
        // The header is a scroll area, so the click has to go to its viewport. The position allows
        // for sideways scrolling, and 5 pixels in lands inside the section.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    }
    // Grid rows count the headings as row 0, so grid row 1 is model row 0. With three entries
    // listed, grid row 4 is the totals row.
    static void press(ReportsWindow* w, int gridRow, int col, Qt::Key key)
    {
        QTableView* view = w->gridView();
        view->setCurrentIndex(view->model()->index(gridRow - 1, col));
        QTest::keyClick(view, key);
    }

private slots:
    void init()
    {
        m_data = std::make_unique<test::TempDir>();
        m_data->enter();
        // The names are out of order and mixed in case, which shows up both sorting and case
        // handling. Their places in the file, 1 to 3, are the client numbers used in the entries
        // below.
        addNames("clients.dat", {"Zeta Ltd", "acme", "Beta"});
        addNames("category.dat", {"Audit"});
        addNames("jobnames.dat", {"Zulu", "Alpha"});
        appendRecord("employ.dat", EmployeeRecord{"Murphy", Currency::fromWhole(50), 1});
        m_file = m_data->path() / "time01.hvt";
        // File order, client order and date order all differ here, so a check on row order can
        // tell which one the grid is in. The hours add up to 10.5.
        test::writeEntries(m_file, {entry(20050102, "Zeta Ltd", 1, 2), entry(20050201, "acme", 2, 7.5),
                                    entry(20050103, "Beta", 3, 1)});
        m_shell = std::make_unique<test::FakeShell>();
        // The trailing spaces stand for a padded path. The opening test expects the file dialog to
        // get the folder without them.
        m_shell->programState.SavedDataPath = m_data->path().string() + "   ";
    }

    void cleanup()
    {
        // The windows are deleted while the shell they were opened with is still there, and the
        // data folder goes last.
        m_shell->deleteChildren();
        m_shell.reset();
        m_data.reset();
    }

    void openingAsksForTheFileAndFillsTheControls()
    {
        ReportsWindow* w = open();
        QCOMPARE(w->objectName(), QStringLiteral("FrmReports"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Reports"));
        QVERIFY(w->isMaximized());
        // One lock when the window opens; closeGivesTheMenusBack checks the one unlock that pairs
        // with it.
        QCOMPARE(m_shell->lockCalls, 1);
        const FileDialogRequest& d = m_shell->scripted.openDialogs.at(0);
        QCOMPARE(d.title, std::string("Open Timesheet File"));
        QCOMPARE(d.filterName, std::string("Timesheet Files (*.hvt)"));
        QCOMPARE(d.filterPattern, std::string("*.hvt"));
        QCOMPARE(d.initialFolder, m_data->path().string());
        QVERIFY(d.fileMustExist && d.pathMustExist);
        QCOMPARE(w->entryFile(), m_file);

        // Clients are sorted without regard to case: by character code "acme" would come after
        // "Zeta Ltd". The job names in Combo4 stay in file order, Zulu before Alpha.
        QCOMPARE(items(ctl<QComboBox>(w, "Combo1")), (QStringList{QStringLiteral("  ALL"), QStringLiteral("acme"),
                                                                  QStringLiteral("Beta"), QStringLiteral("Zeta Ltd")}));
        QCOMPARE(items(ctl<QComboBox>(w, "Combo4")),
                 (QStringList{QStringLiteral("  ALL"), QStringLiteral("Zulu"), QStringLiteral("Alpha")}));
        for (const char* c : {"Combo1", "Combo2", "Combo3", "Combo4"})
            QCOMPARE(ctl<QComboBox>(w, c)->currentText(), QStringLiteral("  ALL"));
        // Dates are typed as day, month, year without separators: 1 January 1999 to 31 December
        // 2050, wide enough to take in every entry of the test file.
        QCOMPARE(ctl<QLineEdit>(w, "Text1")->text(), QStringLiteral("01011999"));
        QCOMPARE(ctl<QLineEdit>(w, "Text2")->text(), QStringLiteral("31122050"));
        QCOMPARE(ctl<QLineEdit>(w, "Text1")->maxLength(), 8);
        QVERIFY(!ctl<QPushButton>(w, "CmdPrint")->isEnabled());
        for (const char* b : {"CmdReport", "Command1", "Command2", "Command3", "CmdExit"})
            QVERIFY2(ctl<QPushButton>(w, b)->isEnabled(), b);
        QVERIFY(ctl<QLabel>(w, "Label9")->font().italic());
        QVERIFY(ctl<QLabel>(w, "Label9")->isVisible());
        QVERIFY(!ctl<QProgressBar>(w, "ProgressBar1")->isVisible());
        // The marking box has nothing to mark until a report is listed, so it starts hidden, as
        // does the progress bar.
        QVERIFY(!ctl<QCheckBox>(w, "chkTag")->isVisible());
        QVERIFY(!ctl<QWidget>(w, "Frame1")->isVisible());
        QCOMPARE(w->palette().color(QPalette::Window), QColor(68, 151, 211));
        QCOMPARE(ctl<QCheckBox>(w, "chkInvoices")->palette().color(QPalette::Window), QColor(68, 151, 211));
        QCOMPARE(w->gridView()->model()->rowCount(), 9); // ten rows with the headings
        QCOMPARE(w->gridView()->model()->columnCount(), 10);
        QCOMPARE(ctl<QComboBox>(w, "Combo2")->accessibleName(), QStringLiteral("Employee"));
        QCOMPARE(ctl<QLineEdit>(w, "Text1")->accessibleName(), QStringLiteral("From"));
        QVERIFY(m_shell->scripted.messages.empty());
    }

    void cancelledOrHeldFilesAreReported()
    {
        ReportsWindow* w = open(false);
        QCOMPARE(m_shell->scripted.lastMessage().text,
                 std::string("No file was selected. Click on Close on the next screen."));
        QCOMPARE(m_shell->scripted.lastMessage().title, std::string("Help"));
        // Without a file the window still opens, but its lists are not filled. On Screen then
        // lists nothing and leaves Print disabled.
        QCOMPARE(ctl<QComboBox>(w, "Combo1")->count(), 0);
        QVERIFY(w->entryFile().empty());
        ctl<QPushButton>(w, "CmdReport")->click();
        QCOMPARE(w->grid().entries().size(), std::size_t{0});
        QVERIFY(!ctl<QPushButton>(w, "CmdPrint")->isEnabled());

        // From here the file is held, so the second window gets its answer from the dialog but
        // cannot open the file it names.
        test::FileHolder holder(m_file);
        QVERIFY(holder.holding());
        open();
        QCOMPARE(m_shell->scripted.lastMessage().text,
                 "File being used by another user. Click on End and try again in a few moments\r\rFile: " +
                     m_file.string());
        QCOMPARE(m_shell->scripted.lastMessage().title, std::string("Message"));
    }

    void onScreenAfterAFileHeldAtOpeningSaysSo()
    {
        // Declared outside the block so that the window outlives the holder. By the time On Screen
        // is clicked, the file is free again.
        ReportsWindow* w = nullptr;
        {
            test::FileHolder holder(m_file);
            QVERIFY(holder.holding());
            w = open();
        }
        auto& modal = m_shell->scripted;
        // Drops the message shown at opening, so the next check sees only what On Screen says.
        modal.messages.clear();
        ctl<QPushButton>(w, "CmdReport")->click();
        QCOMPARE(modal.texts(), std::vector<std::string>{"The timesheet file could not be opened when this window "
                                                         "opened. Click on Close and try again in a few moments."});
        QCOMPARE(w->grid().entries().size(), std::size_t{0});

        // A cancelled choice is not a failure: its message came when the window opened.
        ReportsWindow* cancelled = open(false);
        modal.messages.clear();
        ctl<QPushButton>(cancelled, "CmdReport")->click();
        QVERIFY(modal.messages.empty());
    }

    void afterOnScreenTheLastListedRowIsCurrent()
    {
        ReportsWindow* w = open();
        ctl<QPushButton>(w, "CmdReport")->click();
        // The model row is one less than the grid row. The last of three entries is grid row 3,
        // which is Beta in file order.
        QCOMPARE(w->gridView()->currentIndex().row() + 1, 3);
        // Delete straight away asks about that row: Beta, record 3.
        m_shell->scripted.messageAnswers = {MsgAnswer::No, MsgAnswer::Ok};
        QTest::keyClick(w->gridView(), Qt::Key_Delete);
        QCOMPARE(m_shell->scripted.texts().front(),
                 std::string("Are you sure you want to delete 1 hours of employee Murphy from client Beta on "
                             "03/01/2005, comment \"work\"?"));

        // Nothing listed: row 1, the totals row, where Delete does nothing.
        m_shell->scripted.messages.clear();
        // The entries are all from 2005, so a From date of 1 January 2010 leaves none to list and
        // the totals move up to grid row 1.
        ctl<QLineEdit>(w, "Text1")->setText(QStringLiteral("01012010"));
        ctl<QPushButton>(w, "CmdReport")->click();
        QCOMPARE(w->gridView()->currentIndex().row() + 1, 1);
        QTest::keyClick(w->gridView(), Qt::Key_Delete);
        QVERIFY(m_shell->scripted.messages.empty());
    }

    void onScreenListsTheSelectionAndShowsTheMarkBox()
    {
        ReportsWindow* w = open();
        ctl<QPushButton>(w, "CmdReport")->click();
        QCOMPARE(column(w, 2), QStringLiteral("Zeta Ltd|acme|Beta|"));
        QVERIFY(column(w, 3).endsWith(QStringLiteral("|Totals")));
        // 2 + 7.5 + 1 hours, shown with two decimals.
        QVERIFY(column(w, 6).endsWith(QStringLiteral("|10.50")));
        QCOMPARE(column(w, 9), QStringLiteral("1|2|3|"));
        QVERIFY(ctl<QPushButton>(w, "CmdPrint")->isEnabled());
        QVERIFY(ctl<QCheckBox>(w, "chkTag")->isVisible());
        QVERIFY(!ctl<QProgressBar>(w, "ProgressBar1")->isVisible());
        // Back to 0 means that every busy state begun during the report was also ended.
        QCOMPARE(m_shell->scripted.busyDepth, 0);
        QCOMPARE(w->gridView()->model()->headerData(8, Qt::Horizontal).toString(), QStringLiteral("Charge"));
        // The role may carry a vertical alignment as well, so only the right-align bit is
        // compared.
        QCOMPARE(w->gridView()->model()->index(0, 6).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
                 int(Qt::AlignRight));

        // Choosing a client filters by it; back on "  ALL" filters nothing.
        auto* client = ctl<QComboBox>(w, "Combo1");
        client->setCurrentIndex(client->findText(QStringLiteral("Beta")));
        ctl<QPushButton>(w, "CmdReport")->click();
        // Column 9 holds the entry's place in the file, not in the list: Beta is the only row and
        // still shows 3.
        QCOMPARE(column(w, 9), QStringLiteral("3|"));
        client->setCurrentIndex(0);
        ctl<QPushButton>(w, "CmdReport")->click();
        QCOMPARE(w->grid().entries().size(), std::size_t{3});
    }

    void aHeldFileDuringTheReportIsReported()
    {
        ReportsWindow* w = open();
        // The window opened while the file was free, so this is the failure met by the report
        // itself, and its text differs from the one given at opening.
        test::FileHolder holder(m_file);
        QVERIFY(holder.holding());
        ctl<QPushButton>(w, "CmdReport")->click();
        QCOMPARE(m_shell->scripted.lastMessage().text,
                 "File being used by another user. Try again in a few moments\r\rFile: " + m_file.string());
        // The failed run has to undo what it began: the progress bar is hidden again and the busy
        // count is back at 0.
        QVERIFY(!ctl<QPushButton>(w, "CmdPrint")->isEnabled());
        QVERIFY(!ctl<QProgressBar>(w, "ProgressBar1")->isVisible());
        QCOMPARE(m_shell->scripted.busyDepth, 0);
    }

    void onlyHeadingClicksSortAndACellClickSelectsItsWholeRow()
    {
        ReportsWindow* w = open();
        ctl<QPushButton>(w, "CmdReport")->click();
        clickHeading(w, 2);
        // The order ignores case, and the totals row is not sorted with the entries but stays
        // last.
        QCOMPARE(column(w, 2), QStringLiteral("acme|Beta|Zeta Ltd|"));
        QVERIFY(column(w, 3).endsWith(QStringLiteral("|Totals")));
        clickHeading(w, 6); // Hours does not sort
        QCOMPARE(column(w, 9), QStringLiteral("2|3|1|"));

        // A click on any cell of a data row, the first included, leaves the order and marks
        // the whole row: Delete then asks about the line under the cursor.
        QTableView* view = w->gridView();
        auto clickCell = [view](int gridRow, int col) {
            // visualRect is in viewport coordinates, which is why the click goes to the viewport
            // and not to the view.
            const QRect r = view->visualRect(view->model()->index(gridRow - 1, col));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
        };
        // Each pass ends on grid row 1, so that row is the one selected and current when the
        // checks below the loop run.
        for (int col : {0, 2, 4, 6}) {
            clickCell(2, col);
            QCOMPARE(column(w, 9), QStringLiteral("2|3|1|"));
            clickCell(1, col);
            QCOMPARE(column(w, 9), QStringLiteral("2|3|1|"));
        }
        QVERIFY(view->selectionModel()->isRowSelected(0, {}));
        // Ten columns of a single row. A larger number would mean that an earlier click's row had
        // stayed selected.
        QCOMPARE(view->selectionModel()->selectedIndexes().size(), 10);
        // No keeps the entry. The test needs only the question's text, which names acme, the first
        // row after the sort.
        m_shell->scripted.messageAnswers = {MsgAnswer::No, MsgAnswer::Ok};
        QTest::keyClick(view, Qt::Key_Delete);
        QCOMPARE(m_shell->scripted.texts().front(),
                 std::string("Are you sure you want to delete 7.5 hours of employee Murphy from client acme on "
                             "01/02/2005, comment \"work\"?"));
        QCOMPARE(m_shell->scripted.busyDepth, 0);
    }

    void withinAClientRowsRunInDateOrder()
    {
        // By the day of the month the October line came after December's.
        test::writeEntries(m_file, {entry(20261101, "acme", 2, 1), entry(20261201, "acme", 2, 2),
                                    entry(20261002, "acme", 2, 3), entry(20261015, "Beta", 3, 4)});
        // The file is rewritten before the window opens, so the three entries from init play no
        // part here.
        ReportsWindow* w = open();
        ctl<QPushButton>(w, "CmdReport")->click();
        for (int heading : {1, 2, 3, 4}) {
            // Starting from date order each time keeps the result from depending on the heading
            // tested before.
            clickHeading(w, 0); // back to date order, then the heading under test
            clickHeading(w, heading);
            // Headings 1 and 2 keep acme's three lines together, in date order, with Beta last.
            // Category and job name are the same on every line, so headings 3 and 4 leave plain
            // date order, with Beta's 15 October second.
            QCOMPARE(column(w, 0), heading <= 2 ? QStringLiteral("02102026|01112026|01122026|15102026|")
                                                : QStringLiteral("02102026|15102026|01112026|01122026|"));
        }
    }

    void dateBoxesCheckWhenLeftAndReturnMovesOn()
    {
        ReportsWindow* w = open();
        // Keyboard focus can be checked only in an active window.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        auto* from = ctl<QLineEdit>(w, "Text1");
        from->setFocus();
        // The box takes eight characters and is already full, so the old date must be selected for
        // the typed one to replace it.
        from->selectAll();
        // 30 February does not exist even in a leap year such as 2004, so the date is refused and
        // the focus comes back to the box.
        QTest::keyClicks(from, QStringLiteral("30022004"));
        QTest::keyClick(from, Qt::Key_Return);
        // Polled, because the focus may settle only after further events have been handled.
        QTRY_VERIFY(from->hasFocus());
        QCOMPARE(m_shell->scripted.lastMessage().text, std::string("Invalid Date"));
        from->selectAll();
        // A real date, but an early one: it brings a warning, yet the text is kept and the focus
        // moves on to Text2.
        QTest::keyClicks(from, QStringLiteral("01011995"));
        QTest::keyClick(from, Qt::Key_Return);
        QTRY_VERIFY(ctl<QLineEdit>(w, "Text2")->hasFocus());
        QCOMPARE(m_shell->scripted.lastMessage().text, std::string("Date may be incorrect"));
        QCOMPARE(from->text(), QStringLiteral("01011995"));
    }

    void aMillionRowGridOpensAndScrollsAtOnce()
    {
        ReportsWindow* w = open();
        ReportGrid& grid = w->grid();
        grid.beginReport();
        // Encoding and decoding gives the record the form it has when read from a file. The same
        // record serves for every row; only the number n differs.
        const EntryRecord e = decodeEntry(encode(test::entryOf(Line{})));
        for (std::int64_t n = 1; n <= 1'000'000; ++n)
            grid.addEntry(e, n);
        // The totals go in the grid row after the last entry. That is model row 1,000,000, since
        // the model does not count the headings.
        grid.setCell(1'000'001, kCategoryColumn, "Totals");
        QElapsedTimer timer;
        // Started after the grid is filled, so only the view's own work is timed.
        timer.start();
        w->gridChanged();
        w->gridView()->scrollToBottom();
        // Runs the waiting layout and paint events inside the timed part; otherwise their cost
        // would not be measured.
        QCoreApplication::processEvents();
        // Generous: a view that measured or fetched every row would take many seconds.
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(w->gridView()->model()->rowCount(), 1'000'001);
        QCOMPARE(w->gridView()->model()->index(1'000'000, 3).data().toString(), QStringLiteral("Totals"));
        QCOMPARE(w->gridView()->model()->index(999'999, 9).data().toString(), QStringLiteral("1000000"));
    }

    void theGridModelPassesTheModelTesterThroughReportsAndSorts()
    {
        std::vector<Line> lines;
        // Every third line is Beta, beginning with the first, so the sort by client has to move
        // rows. The days stay within 1 to 28.
        for (int i = 0; i < 2000; ++i)
            lines.push_back(entry(20050101 + i % 28, i % 3 ? "acme" : "Beta", 2 + i % 2, i % 7));
        test::writeEntries(m_file, lines);
        ReportsWindow* w = open();
        // Checks the model after every change it announces, failing this test on a fault.
        QAbstractItemModelTester tester(w->gridView()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        ctl<QPushButton>(w, "CmdReport")->click();
        // The 2000 entries and the totals row.
        QCOMPARE(w->gridView()->model()->rowCount(), 2001);
        clickHeading(w, 2);
        QCOMPARE(w->gridView()->model()->index(0, 2).data().toString().trimmed(), QStringLiteral("acme"));
        // The To date now lies before the From date of 1 January 1999. The grid is expected to
        // keep its 2001 rows.
        ctl<QLineEdit>(w, "Text2")->setText(QStringLiteral("01011990"));
        ctl<QPushButton>(w, "CmdReport")->click();
        QCOMPARE(w->gridView()->model()->rowCount(), 2001);
    }

    void deleteKeyOnASortedRowDeletesThatEntryAndRunsTheReportAgain()
    {
        ReportsWindow* w = open();
        ctl<QPushButton>(w, "CmdReport")->click();
        // After the sort Beta is in grid row 2 but is still record 3 of the file. A delete that
        // went by grid row would remove acme, which is record 2.
        clickHeading(w, 2);
        QCOMPARE(column(w, 2), QStringLiteral("acme|Beta|Zeta Ltd|"));
        press(w, 4, 0, Qt::Key_Delete); // the totals row: nothing
        press(w, 2, 0, Qt::Key_Return); // another key: nothing
        QVERIFY(m_shell->scripted.messages.empty());
        // Yes answers the question, and Ok the message that the entry was deleted.
        m_shell->scripted.messageAnswers = {MsgAnswer::Yes, MsgAnswer::Ok};
        press(w, 2, 0, Qt::Key_Delete); // Beta, record 3
        QCOMPARE(m_shell->scripted.texts().front(),
                 std::string("Are you sure you want to delete 1 hours of employee Murphy from client Beta on "
                             "03/01/2005, comment \"work\"?"));
        QCOMPARE(m_shell->scripted.texts().back(), std::string("Time entry deleted."));
        // The report runs again in the client order the user chose, not in file order.
        QCOMPARE(column(w, 2), QStringLiteral("acme|Zeta Ltd|"));
        // Beta was the last record, so the other two keep their numbers: acme 2, then Zeta Ltd 1.
        QCOMPARE(column(w, 9), QStringLiteral("2|1|"));
        QVERIFY(column(w, 3).endsWith(QStringLiteral("|Totals")));
        // A new On Screen report lists in file order again.
        ctl<QPushButton>(w, "CmdReport")->click();
        QCOMPARE(column(w, 9), QStringLiteral("1|2|"));
        std::vector<EntryRecord> left;
        // Read back from the disk, to show that the entry has gone from the file and not just from
        // the grid.
        QCOMPARE(readAllRecords(m_file, left), FileStatus::Ok);
        QCOMPARE(left.size(), std::size_t{2});
        QCOMPARE(m_shell->scripted.busyDepth, 0);
    }

    void closeGivesTheMenusBack()
    {
        ReportsWindow* w = open();
        // QPointer turns null by itself when the window is destroyed, so it can be tested safely
        // where w would dangle.
        QPointer<ReportsWindow> alive(w);
        ctl<QPushButton>(w, "CmdExit")->click();
        // A window closed through deleteLater goes only when its DeferredDelete event is handled.
        // This sends those events now, without waiting for the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(m_shell->unlockCalls, 1);
        QVERIFY(alive.isNull());
    }
};

QTEST_MAIN(ReportsWindowTest)
#include "reportswindow_test.moc"
