// Deleting through the Reports window and putting the line back through "Deleted Entries...":
// the entry file comes back byte for byte, at the old place or at the end.
#include <QDialog>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>
#include <fstream>

#include "entries.h"
#include "fakeshell.h"
#include "records/forms/formkit.h"
#include "reports/deletedlines.h"
#include "reports/forms/deletedentrieswindow.h"
#include "reports/forms/reportswindow.h"
#include "tempdir.h"
#include "timesheet/formdriver.h"

using namespace horavia;
using test::addNames;
using test::ctl;
using test::Line;

namespace {

Line entry(int n)
{
    Line l;
    l.date = 20050100 + n;
    l.client = "Client " + std::to_string(n);
    l.comment = "line " + std::to_string(n);
    l.hours = n;
    return l;
}

std::string readAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string bytesOf(const std::vector<int>& numbers)
{
    std::string out;
    for (int n : numbers)
        out += encode(test::entryOf(entry(n)));
    return out;
}

} // namespace

class DeletedEntriesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> m_data;
    std::unique_ptr<test::FakeShell> m_shell;
    std::filesystem::path m_file;

    ReportsWindow* openReport(const std::vector<int>& lines)
    {
        std::vector<Line> all;
        for (int n : lines)
            all.push_back(entry(n));
        test::writeEntries(m_file, all);
        m_shell->scripted.fileAnswers.push_back(m_file.string());
        ReportsWindow* w = openReportsWindow(*m_shell);
        ctl<QPushButton>(w, "CmdReport")->click();
        return w;
    }
    // Delete on the grid row that lists record `record`, answered Yes.
    void deleteRecord(ReportsWindow* w, int record)
    {
        QTableView* view = w->gridView();
        for (int r = 0; r < view->model()->rowCount(); ++r) {
            if (view->model()->index(r, 9).data().toString().trimmed() == QString::number(record)) {
                view->setCurrentIndex(view->model()->index(r, 0));
                m_shell->scripted.messageAnswers = {MsgAnswer::Yes, MsgAnswer::Ok};
                QTest::keyClick(view, Qt::Key_Delete);
                QCOMPARE(m_shell->scripted.texts().back(), std::string("Time entry deleted."));
                return;
            }
        }
        QFAIL("no row lists that record");
    }
    DeletedEntriesWindow* openDeleted(ReportsWindow* w)
    {
        QTest::mouseClick(ctl<QPushButton>(w, "CmdDeleted"), Qt::LeftButton);
        auto* d = w->findChild<QDialog*>(QStringLiteral("FrmDeletedEntries"));
        return static_cast<DeletedEntriesWindow*>(d);
    }
    static QString cell(DeletedEntriesWindow* d, int row, int column)
    {
        const QTableWidgetItem* item = d->grid()->item(row, column);
        return item ? item->text() : QString();
    }
    void putBack(DeletedEntriesWindow* d, int row, std::deque<MsgAnswer> answers = {})
    {
        m_shell->scripted.messageAnswers = std::move(answers);
        d->grid()->setCurrentCell(row, 0);
        QTest::mouseClick(d->putBackButton(), Qt::LeftButton);
    }

private slots:
    void init()
    {
        m_data = std::make_unique<test::TempDir>();
        m_data->enter();
        addNames("clients.dat", {"Client 1", "Client 2", "Client 3", "Client 4"});
        appendRecord("employ.dat", EmployeeRecord{"Murphy", Currency::fromWhole(50), 1});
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

    void aDeletedLineIsListedAndPutBackAtItsOldPlace()
    {
        ReportsWindow* w = openReport({1, 2, 3, 4});
        const std::string before = readAll(m_file);
        QCOMPARE(ctl<QPushButton>(w, "CmdDeleted")->text(), QStringLiteral("Deleted Entries..."));
        deleteRecord(w, 2);
        QVERIFY(readAll(m_file) == bytesOf({1, 3, 4}));

        DeletedEntriesWindow* d = openDeleted(w);
        QVERIFY(d && d->isVisible());
        QCOMPARE(d->grid()->rowCount(), 1);
        // When (the clock's day), where, which record, then the line as the report shows it.
        QCOMPARE(cell(d, 0, 0), QStringLiteral("15062024 00:00:00"));
        QCOMPARE(cell(d, 0, 1), qs(thisMachineName()));
        QCOMPARE(cell(d, 0, 2), QStringLiteral("2"));
        QCOMPARE(cell(d, 0, 3), QStringLiteral("02012005"));
        QCOMPARE(cell(d, 0, 5).trimmed(), QStringLiteral("Client 2"));
        QCOMPARE(cell(d, 0, 8).trimmed(), QStringLiteral("line 2"));
        QCOMPARE(cell(d, 0, 9), QStringLiteral("2.00"));
        QCOMPARE(cell(d, 0, 11), QStringLiteral("100.00"));
        QCOMPARE(d->grid()->accessibleName(), QStringLiteral("Deleted entries"));
        QCOMPARE(d->putBackButton()->text(), QStringLiteral("Put Back"));

        putBack(d, 0);
        QCOMPARE(m_shell->scripted.texts().back(), std::string("The entry was put back as record 2."));
        QVERIFY(readAll(m_file) == before);
        QCOMPARE(d->grid()->rowCount(), 0);
        QVERIFY(!d->putBackButton()->isEnabled());
        // The report was run again: record 2 is listed once more.
        QCOMPARE(w->gridView()->model()->index(1, 9).data().toString().trimmed(), QStringLiteral("2"));
        QCOMPARE(w->gridView()->model()->rowCount(), 5);
        QCOMPARE(m_shell->scripted.busyDepth, 0);
    }

    void theLastLineGoesBackAtTheEndWhenLinesBeforeItWereDeleted()
    {
        ReportsWindow* w = openReport({1, 2, 3});
        const std::string before = readAll(m_file);
        deleteRecord(w, 3);
        deleteRecord(w, 1);
        QVERIFY(readAll(m_file) == bytesOf({2}));

        DeletedEntriesWindow* d = openDeleted(w);
        QVERIFY(d);
        // Newest first: line 1, then line 3.
        QCOMPARE(d->grid()->rowCount(), 2);
        QCOMPARE(cell(d, 0, 8).trimmed(), QStringLiteral("line 1"));
        QCOMPARE(cell(d, 1, 8).trimmed(), QStringLiteral("line 3"));
        putBack(d, 1);
        QCOMPARE(m_shell->scripted.texts().back(), std::string("The entry was put back as record 2."));
        QVERIFY(readAll(m_file) == bytesOf({2, 3}));
        // And the first line before the line that followed it: the file whole again.
        putBack(d, 0);
        QCOMPARE(m_shell->scripted.texts().back(), std::string("The entry was put back as record 1."));
        QVERIFY(readAll(m_file) == before);
    }

    void aLineWhosePlaceIsGoneIsPutAtTheEndOnlyWhenTheUserAgrees()
    {
        ReportsWindow* w = openReport({1, 2, 3, 4});
        deleteRecord(w, 2);
        deleteRecord(w, 2); // line 3, its follower
        DeletedEntriesWindow* d = openDeleted(w);
        QVERIFY(d);
        QCOMPARE(cell(d, 1, 8).trimmed(), QStringLiteral("line 2"));
        putBack(d, 1, {MsgAnswer::No});
        const auto& asked = m_shell->scripted.messages.at(m_shell->scripted.messages.size() - 2);
        QCOMPARE(asked.text, std::string("The entries around this one have changed since it was deleted, so it cannot "
                                         "be put back at its old place (record 2). Put it back at the end of the file "
                                         "instead?"));
        QCOMPARE(asked.buttons, MsgButtons::YesNo);
        QCOMPARE(m_shell->scripted.texts().back(), std::string("No entry was put back."));
        QVERIFY(readAll(m_file) == bytesOf({1, 4}));
        QCOMPARE(d->grid()->rowCount(), 2);

        putBack(d, 1, {MsgAnswer::Yes, MsgAnswer::Ok});
        QCOMPARE(m_shell->scripted.texts().back(), std::string("The entry was put back as record 3."));
        QVERIFY(readAll(m_file) == bytesOf({1, 4, 2}));
        QCOMPARE(d->grid()->rowCount(), 1);
    }

    void screenshotsOfTheReportsWindowAndItsDeletedEntries()
    {
        const QByteArray dir = qgetenv("HORAVIA_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("set HORAVIA_SCREENSHOT_DIR to save the pictures");
        ReportsWindow* w = openReport({1, 2, 3, 4});
        w->resize(1400, 800);
        deleteRecord(w, 3);
        deleteRecord(w, 1);
        QVERIFY(w->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/reports-deleted-entries-button.png")));
        DeletedEntriesWindow* d = openDeleted(w);
        QVERIFY(d);
        QVERIFY(d->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/deleted-entries.png")));
    }
};

QTEST_MAIN(DeletedEntriesTest)
#include "deletedentries_test.moc"
