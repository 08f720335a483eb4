// The Reports window as a screen reader meets it, through Qt's accessibility interfaces: the
// grid's table gives its size, headings and the texts of the cells on screen as the grid shows
// them, on a small report and on a million rows; and the On Screen progress bar moves only a
// few times a second, since a screen reader reads back every move before it gets to the grid.
#include <QAccessible>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <fstream>

#include "entryfiles.h"
#include "fakeshell.h"
#include "reports/forms/reportswindow.h"
#include "tempdir.h"
#include "timesheet/formdriver.h"

using namespace horavia;
using test::ctl;

namespace {

// Writes the lines in one go (appending one by one flushes each).
void writeLines(const std::filesystem::path& file, int count)
{
    std::vector<EntryRecord> entries;
    for (int n = 1; n <= count; ++n)
        entries.push_back(test::entry(20050101 + n % 28, 1 + n % 40, 0.25 * (n % 9), 10.0 * n));
    std::ofstream(file, std::ios::binary) << test::entryBytes(entries);
}

// What a screen reader reads of the rows on screen, compared cell by cell with the grid.
void checkVisibleCells(QTableView* view)
{
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view);
    QVERIFY(table && table->tableInterface());
    QAccessibleTableInterface* t = table->tableInterface();
    const QAbstractItemModel* model = view->model();
    const int first = view->rowAt(0);
    int last = view->rowAt(view->viewport()->height() - 1);
    if (last < 0)
        last = model->rowCount() - 1;
    QVERIFY(first >= 0 && last >= first);
    for (int r = first; r <= last; ++r) {
        for (int c = 0; c < model->columnCount(); ++c) {
            QAccessibleInterface* cell = t->cellAt(r, c);
            QVERIFY2(cell, qPrintable(QStringLiteral("row %1 column %2").arg(r).arg(c)));
            QCOMPARE(cell->role(), QAccessible::Cell);
            QCOMPARE(cell->text(QAccessible::Name), model->index(r, c).data().toString());
            QCOMPARE(cell->tableCellInterface()->rowIndex(), r);
            QCOMPARE(cell->tableCellInterface()->columnIndex(), c);
        }
    }
}

} // namespace

class ReportsAccessibleTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> m_data;
    std::unique_ptr<test::FakeShell> m_shell;
    std::filesystem::path m_file;

    ReportsWindow* open()
    {
        m_shell->scripted.fileAnswers.push_back(m_file.string());
        ReportsWindow* w = openReportsWindow(*m_shell);
        w->resize(1000, 750);
        return w;
    }

private slots:
    void init()
    {
        m_data = std::make_unique<test::TempDir>();
        m_data->enter();
        m_file = m_data->path() / "time01.hvt";
        m_shell = std::make_unique<test::FakeShell>();
        m_shell->programState.SavedDataPath = m_data->path().string();
    }

    void cleanup()
    {
        m_shell->deleteChildren();
        m_shell.reset();
        m_data.reset();
    }

    void theGridReadsAsItShows()
    {
        writeLines(m_file, 120);
        ReportsWindow* w = open();
        ctl<QPushButton>(w, "CmdReport")->click();
        QTableView* view = w->gridView();
        QVERIFY(QTest::qWaitForWindowExposed(w));

        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view);
        QVERIFY(table);
        QCOMPARE(table->role(), QAccessible::Table);
        QCOMPARE(table->text(QAccessible::Name), QStringLiteral("Report"));
        QAccessibleTableInterface* t = table->tableInterface();
        QCOMPARE(t->rowCount(), 121); // the listed entries and the totals row
        QCOMPARE(t->columnCount(), 10);
        const QStringList headings{QStringLiteral("Date"),     QStringLiteral("Employee"), QStringLiteral("Client"),
                                   QStringLiteral("Category"), QStringLiteral("Job Name"), QStringLiteral("Comment"),
                                   QStringLiteral("Hours"),    QStringLiteral("Rate"),     QStringLiteral("Charge"),
                                   QString()};
        for (int c = 0; c < 10; ++c)
            QCOMPARE(t->columnDescription(c), headings[c]);

        view->scrollToTop();
        QCoreApplication::processEvents();
        checkVisibleCells(view);
        QCOMPARE(t->cellAt(0, 2)->text(QAccessible::Name), QStringLiteral("Client 2"));
        QCOMPARE(t->cellAt(0, 9)->text(QAccessible::Name), QStringLiteral("1"));

        view->scrollToBottom();
        QCoreApplication::processEvents();
        checkVisibleCells(view);
        QCOMPARE(t->cellAt(120, 3)->text(QAccessible::Name), QStringLiteral("Totals"));
        QCOMPARE(t->cellAt(120, 8)->text(QAccessible::Name), QStringLiteral("72600.00"));
        QCOMPARE(t->cellAt(119, 9)->text(QAccessible::Name), QStringLiteral("120"));
    }

    void aMillionRowGridReadsAtItsEnd()
    {
        writeLines(m_file, 1);
        ReportsWindow* w = open();
        ReportGrid& grid = w->grid();
        grid.beginReport();
        const EntryRecord e = test::entry(20050101, 3, 1.5, 75);
        for (std::int64_t n = 1; n <= 1'000'000; ++n)
            grid.addEntry(e, n);
        grid.setCell(1'000'001, kCategoryColumn, "Totals");
        w->gridChanged();
        QTableView* view = w->gridView();
        view->scrollToBottom();
        QVERIFY(QTest::qWaitForWindowExposed(w));

        QAccessibleTableInterface* t = QAccessible::queryAccessibleInterface(view)->tableInterface();
        QCOMPARE(t->rowCount(), 1'000'001);
        QCOMPARE(t->columnCount(), 10);
        checkVisibleCells(view);
        QCOMPARE(t->cellAt(1'000'000, 3)->text(QAccessible::Name), QStringLiteral("Totals"));
        QCOMPARE(t->cellAt(999'999, 9)->text(QAccessible::Name), QStringLiteral("1000000"));
        QCOMPARE(t->cellAt(999'999, 2)->text(QAccessible::Name), QStringLiteral("Client 3"));
    }

    void theProgressBarMovesAtMostTenTimesASecond()
    {
        // A thousand progress steps over the file; the bar takes a few of them.
        writeLines(m_file, 5000);
        ReportsWindow* w = open();
        auto* bar = ctl<QProgressBar>(w, "ProgressBar1");
        int moves = 0;
        connect(bar, &QProgressBar::valueChanged, bar, [&moves] { ++moves; });
        QElapsedTimer run;
        run.start();
        ctl<QPushButton>(w, "CmdReport")->click();
        const qint64 elapsed = run.elapsed();
        QCOMPARE(w->grid().entries().size(), std::size_t{5000});
        // The reset to 0 at the start, one move per tenth of a second at most, the end.
        QVERIFY2(moves <= 2 + elapsed / 100, qPrintable(QStringLiteral("%1 moves in %2 ms").arg(moves).arg(elapsed)));
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(!bar->isVisible());
    }
};

QTEST_MAIN(ReportsAccessibleTest)
#include "reportsaccessible_test.moc"
