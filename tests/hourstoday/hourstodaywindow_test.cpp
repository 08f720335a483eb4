// The hours-today window driven through its controls, over a fake frame.
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "fakeshell.h"
#include "hourstoday/forms/hourstodaywindow.h"
#include "records/recordfile.h"
#include "tempdir.h"

using namespace horavia;
using namespace horavia::test;

namespace {

// Finds a control by object name and type. A missing one stops the whole run with its name, which
// says more than the null pointer crash that would follow.
template <typename T = QWidget> T* ctl(QWidget* form, const char* name)
{
    T* w = form->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// The file name is relative, so this works on the test's own file only after init has entered the
// temporary directory. hoursRaw is in ten-thousandths: 132500 is 13.25 hours.
void post(const char* employee, std::int64_t date, std::int64_t hoursRaw, const char* client = "Acme Ltd")
{
    EntryRecord r;
    r.EntryDate = Currency::fromWhole(date);
    r.EmployeeName = employee;
    r.ClientName = client;
    r.CategoryName = "Audit";
    r.JobName = " N/A";
    r.Hours = Currency::fromRaw(hoursRaw);
    appendRecord("time01.hvt", r);
}

// A cell without an item reads as an empty string, so the empty row can be compared like the
// others.
QString cell(QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

QStringList headings(QTableWidget* grid)
{
    QStringList out;
    for (int c = 0; c < grid->columnCount(); ++c)
        out << (grid->horizontalHeaderItem(c) ? grid->horizontalHeaderItem(c)->text() : QString());
    return out;
}

// Sends a click and then a double click, as a user's mouse would. visualRect gives viewport
// coordinates, so the events must go to the viewport and not to the grid itself. Events still
// queued are then handled before the caller looks at the result.
void doubleClick(QTableWidget* grid, int row)
{
    const QRect r = grid->visualRect(grid->model()->index(row, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    QCoreApplication::processEvents();
}

} // namespace

// Qt Test runs init and cleanup around each test slot, so every test has its own directory, shell
// and window. Tests post their first lines before openWindow, because opening is what reads the
// file.
class HoursTodayWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDir> m_data;
    std::unique_ptr<FakeShell> m_shell;

    // Visibility checks and click positions need a window that is really on screen, hence the
    // wait. A timeout gives a warning and lets the test go on.
    QWidget* openWindow()
    {
        QWidget* w = openHoursToday(*m_shell);
        if (!QTest::qWaitForWindowExposed(w))
            qWarning("window not shown");
        return w;
    }

private slots:
    void init()
    {
        m_data = std::make_unique<TempDir>();
        m_data->enter();
        m_shell = std::make_unique<FakeShell>();
        m_shell->fixedClock.set(Date{2001, 3, 15});
        m_shell->programState.EntryFileName = "time01.hvt";
        // A recognisable icon on the parent lets a test check that the window takes over the same
        // one.
        m_shell->parentWidget.setWindowIcon(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon));
    }

    // The order matters: the windows go while the shell they were opened on still exists, then the
    // shell, and the directory last, once nothing is left that uses its file.
    void cleanup()
    {
        m_shell->deleteChildren();
        m_shell.reset();
        m_data.reset();
    }

    // Another machine posts while the window is open: a date step, the detail and Refresh
    // (F5) all show the file as it is then, so totals and detail agree.
    void everyDateShownIsReadAgainAndF5Refreshes()
    {
        post("Murphy", 20010315, 132500);
        QWidget* w = openWindow();
        auto* grid = ctl<QTableWidget>(w, "Grid1");
        QCOMPARE(cell(grid, 1, 1), QStringLiteral("13.25"));

        post("Murphy", 20010315, 50000); // from another machine
        // The grid keeps 13.25 until something reads the file. Minus and plus return to the same
        // day, and the reads they make bring in the new line: 13.25 + 5.00 = 18.25.
        QTest::mouseClick(ctl<QPushButton>(w, "cmdMinus"), Qt::LeftButton);
        QTest::mouseClick(ctl<QPushButton>(w, "cmdPlus"), Qt::LeftButton);
        QCOMPARE(cell(grid, 1, 1), QStringLiteral("18.25"));

        post("Murphy", 20010315, 10000);
        doubleClick(grid, 1);
        QVERIFY(ctl(w, "Frame1")->isVisible());
        QCOMPARE(ctl<QTableWidget>(w, "Grid2")->rowCount(), 4); // the empty row and three lines
        // The day's total behind the panel was renewed by the same double click, so it equals the
        // sum of the three lines shown.
        QCOMPARE(cell(grid, 1, 1), QStringLiteral("19.25"));
        QTest::mouseClick(ctl<QPushButton>(w, "Command2"), Qt::LeftButton);

        // A new employee, not just a new line: date steps keep the list as it was, so it takes
        // Refresh to add the row.
        post("Nolan", 20010315, 20000);
        QVERIFY(!ctl(w, "Frame1")->isVisible());
        // The key is checked as the button's shortcut, and the refresh itself is then started with
        // the mouse.
        QCOMPARE(ctl<QPushButton>(w, "cmdRefresh")->shortcut(), QKeySequence(Qt::Key_F5));
        QTest::mouseClick(ctl<QPushButton>(w, "cmdRefresh"), Qt::LeftButton);
        QCOMPARE(grid->rowCount(), 3);
        QCOMPARE(cell(grid, 2, 0).trimmed(), QStringLiteral("Nolan"));
        QCOMPARE(cell(grid, 2, 1), QStringLiteral("2.00"));
        QCOMPARE(ctl<QPushButton>(w, "cmdRefresh")->text(), QStringLiteral("&Refresh (F5)"));
        QVERIFY(m_shell->scripted.messages.empty());
    }

    void showsTodaysHoursPerActiveEmployee()
    {
        // Measured from 20010315, the lower-case "kelly" is 99 away and listed, "Gone" is 100 away
        // and not. Byrne has a zero-hour line today and shows ".00"; the two spellings of Kelly
        // have none today and show "0".
        post("Walsh, Mary", 20010315, 5000);
        post("Byrne", 20010315, 0);
        post("kelly", 20010216, 10000);
        post("Kelly", 20010314, 10000);
        post("Gone", 20010215, 10000);
        QWidget* w = openWindow();

        QCOMPARE(w->objectName(), QStringLiteral("frmHoursToday"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Hours posted today"));
        QCOMPARE(w->windowIcon().cacheKey(), m_shell->parentWidget.windowIcon().cacheKey());
        // Equal minimum and maximum sizes are what make the window impossible to resize.
        QCOMPARE(w->minimumSize(), w->maximumSize());
        QCOMPARE(m_shell->lockCalls, 1);
        QCOMPARE(ctl<QLabel>(w, "Label1")->text(),
                 QStringLiteral("Only employees active during the last 30 days are included in this report"));
        QCOMPARE(ctl<QLabel>(w, "Label3")->text(), QStringLiteral("Double click on employee for details"));
        auto* date = ctl<QLineEdit>(w, "Text1");
        QCOMPARE(date->text(), QStringLiteral("15032001"));
        QVERIFY(date->isReadOnly());
        QCOMPARE(date->accessibleName(), QStringLiteral("Date:"));
        QCOMPARE(ctl<QPushButton>(w, "cmdMinus")->text(), QStringLiteral("-"));
        QCOMPARE(ctl<QPushButton>(w, "cmdPlus")->text(), QStringLiteral("+"));
        QCOMPARE(ctl<QPushButton>(w, "Command1")->text(), QStringLiteral("Close"));
        // The list control is hidden but still filled, and its contents are checked below.
        QVERIFY(!ctl(w, "cmbActive")->isVisible());
        QVERIFY(!ctl(w, "Frame1")->isVisible());

        auto* grid = ctl<QTableWidget>(w, "Grid1");
        QCOMPARE(headings(grid), (QStringList{QStringLiteral("Employee"), QStringLiteral("Hours")}));
        QCOMPARE(grid->rowCount(), 5); // the empty row, then four employees
        QCOMPARE(cell(grid, 0, 0), QString());
        QCOMPARE(cell(grid, 0, 1), QString());
        const QStringList names{QStringLiteral("Byrne"), QStringLiteral("kelly"), QStringLiteral("Kelly"),
                                QStringLiteral("Walsh, Mary")};
        const QStringList hours{QStringLiteral(".00"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral(".50")};
        // The grid starts with an empty row, so employee i is in grid row i + 1 but is item i of
        // the hidden list.
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(cell(grid, i + 1, 0).trimmed(), names[i]);
            QCOMPARE(cell(grid, i + 1, 1), hours[i]);
            QCOMPARE(ctl<QListWidget>(w, "cmbActive")->item(i)->text().trimmed(), names[i]);
        }
        // A bit test, because the alignment may carry a vertical flag as well.
        QVERIFY(grid->item(1, 1)->textAlignment() & Qt::AlignRight);
        const double dpi = grid->screen()->logicalDotsPerInch();
        // Column widths are set in 1440ths of an inch: at 96 dots per inch 2000 gives 133.3,
        // rounded to 133 pixels.
        QCOMPARE(grid->columnWidth(0), qRound(2000 * dpi / 1440));
    }

    void plusAndMinusMoveTheDayAndItsTotals()
    {
        post("Kelly", 20010315, 10000);
        post("Kelly", 20010314, 25000);
        post("Kelly", 20010301, 5000);
        QWidget* w = openWindow();
        auto* grid = ctl<QTableWidget>(w, "Grid1");
        QCOMPARE(cell(grid, 1, 1), QStringLiteral("1.00"));
        QTest::mouseClick(ctl<QPushButton>(w, "cmdMinus"), Qt::LeftButton);
        QCOMPARE(ctl<QLineEdit>(w, "Text1")->text(), QStringLiteral("14032001"));
        QCOMPARE(cell(grid, 1, 1), QStringLiteral("2.50"));
        // The first step led to the 14th; 13 more lead to the 1st.
        for (int i = 0; i < 13; ++i)
            QTest::mouseClick(ctl<QPushButton>(w, "cmdMinus"), Qt::LeftButton);
        QCOMPARE(ctl<QLineEdit>(w, "Text1")->text(), QStringLiteral("01032001"));
        QCOMPARE(cell(grid, 1, 1), QStringLiteral(".50"));
        // Crosses a month end, where taking 1 from the yyyymmdd number would give 20010300 instead
        // of a date. 2001 is not a leap year, so the day before is the 28th.
        QTest::mouseClick(ctl<QPushButton>(w, "cmdMinus"), Qt::LeftButton);
        QCOMPARE(ctl<QLineEdit>(w, "Text1")->text(), QStringLiteral("28022001"));
        QCOMPARE(cell(grid, 1, 1), QStringLiteral("0"));
        QTest::mouseClick(ctl<QPushButton>(w, "cmdPlus"), Qt::LeftButton);
        QCOMPARE(ctl<QLineEdit>(w, "Text1")->text(), QStringLiteral("01032001"));
        // Still the empty row and one employee: stepping over days without postings does not
        // shorten the list.
        QCOMPARE(grid->rowCount(), 2);
    }

    void doubleClickShowsTheLinesBehindATotal()
    {
        post("Kelly", 20010315, 13333, "Acme Ltd");
        post("Kelly", 20010315, 0, "No time");
        post("Kelly", 20010315, 5000, "Brennan & Sons");
        post("Nolan", 20010315, 10000, "Other");
        QWidget* w = openWindow();
        auto* grid = ctl<QTableWidget>(w, "Grid1");
        auto* frame = ctl<QGroupBox>(w, "Frame1");
        // 1.3333 + 0.5 = 1.8333, shown as 1.83. The detail must account for it with its lines of
        // 1.33 and .50.
        QCOMPARE(cell(grid, 1, 1), QStringLiteral("1.83"));

        // The empty row under the headings and the heading row itself lead nowhere.
        doubleClick(grid, 0);
        // The headings are a widget of their own with their own viewport, so the grid helper
        // cannot reach them and the event is sent there directly.
        QTest::mouseDClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
        QVERIFY(!frame->isVisible());

        const QSize daySize = w->size();
        doubleClick(grid, 1);
        QVERIFY(frame->isVisible());
        QCOMPARE(w->size(), daySize); // a fixed-size window in both views
        // Compared without trimming, unlike the cells: the padding of the stored name must not
        // reach the title.
        QCOMPARE(frame->title(), QStringLiteral("Kelly"));
        // The panel lies over the grid instead of beside it, which is how the window can keep its
        // size.
        QVERIFY(frame->geometry().intersects(grid->geometry()));
        // The day cannot be changed while the panel is open, since its lines belong to the day it
        // was opened on; closing the panel enables both buttons again.
        QVERIFY(!ctl(w, "cmdMinus")->isEnabled());
        QVERIFY(!ctl(w, "cmdPlus")->isEnabled());
        auto* detail = ctl<QTableWidget>(w, "Grid2");
        QCOMPARE(headings(detail), (QStringList{QStringLiteral("Client"), QStringLiteral("Category"),
                                                QStringLiteral("Job"), QStringLiteral("Hours")}));
        QCOMPARE(detail->rowCount(), 3); // the empty row and two lines: the zero-hour one is left out
        QCOMPARE(cell(detail, 0, 0), QString());
        QCOMPARE(cell(detail, 1, 0).trimmed(), QStringLiteral("Acme Ltd"));
        QCOMPARE(cell(detail, 1, 3), QStringLiteral("1.33"));
        QCOMPARE(cell(detail, 2, 0).trimmed(), QStringLiteral("Brennan & Sons"));
        QCOMPARE(cell(detail, 2, 2).trimmed(), QStringLiteral("N/A"));
        QCOMPARE(cell(detail, 2, 3), QStringLiteral(".50"));
        const double dpi = detail->screen()->logicalDotsPerInch();
        // The same conversion as in the day grid: 600 is 40 pixels at 96 dots per inch.
        QCOMPARE(detail->columnWidth(3), qRound(600 * dpi / 1440));

        QTest::mouseClick(ctl<QPushButton>(w, "Command2"), Qt::LeftButton);
        QVERIFY(!frame->isVisible());
        QVERIFY(ctl(w, "cmdMinus")->isEnabled());
        QVERIFY(ctl(w, "cmdPlus")->isEnabled());

        // Return on an employee does what a double click does.
        grid->setCurrentCell(2, 0);
        grid->setFocus();
        // Row 2 is the second employee, so the title must change from the one left by the earlier
        // double click.
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(frame->title(), QStringLiteral("Nolan"));
    }

    // With no file name and no scripted answer the dialog is shown once and cancelled.
    void cancelledChoiceShowsOnlyTheDate()
    {
        m_shell->programState.EntryFileName.clear();
        QWidget* w = openWindow();
        QCOMPARE(m_shell->scripted.openDialogs.size(), std::size_t(1));
        QCOMPARE(ctl<QLineEdit>(w, "Text1")->text(), QStringLiteral("15032001"));
        auto* grid = ctl<QTableWidget>(w, "Grid1");
        // Not even the empty row is there, and the headings are hidden too, unlike a grid that has
        // employees.
        QCOMPARE(grid->rowCount(), 0);
        QVERIFY(grid->horizontalHeader()->isHidden());
        // The date may move past today, and without a file the step reads nothing and reports
        // nothing.
        QTest::mouseClick(ctl<QPushButton>(w, "cmdPlus"), Qt::LeftButton);
        QCOMPARE(ctl<QLineEdit>(w, "Text1")->text(), QStringLiteral("16032001"));
        QVERIFY(m_shell->scripted.messages.empty());
    }

    void closeUnlocksTheMenusOnce()
    {
        post("Kelly", 20010315, 10000);
        QWidget* w = openWindow();
        // A QPointer turns null when its object is destroyed, so it can be tested after the window
        // is gone, when w itself may no longer be used.
        QPointer<QWidget> alive(w);
        QTest::mouseClick(ctl<QPushButton>(w, "Command1"), Qt::LeftButton);
        // Deferred deletions wait for an event loop that does not run here, so they are delivered
        // by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(alive.isNull());
        // Closing and then destroying the window must add up to a single unlock, matching the
        // single lock made at opening.
        QCOMPARE(m_shell->unlockCalls, 1);
    }

    void screenshotsOfTheDayAndADetail()
    {
        // The variable is read before anything is posted or opened, so an ordinary run skips this
        // test at no cost.
        const QByteArray dir = qgetenv("HORAVIA_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("set HORAVIA_SCREENSHOT_DIR to save the pictures");
        post("Walsh, Mary", 20010315, 35000, "Harbour Stores");
        post("Walsh, Mary", 20010315, 13333, "Dept. of Finance");
        post("Murphy, J", 20010312, 10000);
        post("Kowalski, Anna", 20010315, 0);
        post("Byrne, Declan", 20010315, 75000, "Quinn Dental");
        post("Walsh, Mary", 20010315, 5000, "Café Central");
        post("Nolan, Patrick", 20010301, 20000);
        QWidget* w = openWindow();
        QVERIFY(w->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/hourstoday.png")));
        auto* grid = ctl<QTableWidget>(w, "Grid1");
        // Sorted by name, the last of the five employees is in row 5 below the empty row; that one
        // has three lines on the day, so the picture shows a filled panel.
        doubleClick(grid, 5);
        QVERIFY(ctl(w, "Frame1")->isVisible());
        QVERIFY(w->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/hourstoday-detail.png")));
    }
};

// The macro supplies main with a QApplication and runs the private slots. As the Q_OBJECT class is
// defined in this source, its generated code has to be included after it.
QTEST_MAIN(HoursTodayWindowTest)
#include "hourstodaywindow_test.moc"
