// "Export..." in the Reports window: the save dialog (both file types, the last export's
// folder), the files it writes from what the grid lists, and what the user is told when a
// file cannot be written.
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

#include <fstream>

#include "entries.h"
#include "fakeshell.h"
#include "records/installationsettings.h"
#include "reports/forms/reportexportaction.h"
#include "reports/forms/reportswindow.h"
#include "reports/reportexport.h"
#include "tempdir.h"
#include "timesheet/formdriver.h"

using namespace horavia;
using test::addNames;
using test::ctl;
namespace fs = std::filesystem;

namespace {

// The date is a whole number written year first, so 20050102 is 2 January 2005. clientNo has to
// match the client's place in clients.dat as init() writes it: Zeta Ltd is 1 and Acme is 2. Fields
// not passed keep the defaults of test::Line.
test::Line entry(int date, const char* client, int clientNo, const char* job, double hours)
{
    test::Line l;
    l.date = date;
    l.client = client;
    l.clientNo = clientNo;
    l.job = job;
    l.hours = hours;
    return l;
}

// Read in binary so that the CRLF row ends reach the comparison unchanged on Windows too. A file
// that cannot be opened gives an empty string, so a missing export shows up as a failed
// comparison.
std::string fileBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string documents()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
}

} // namespace

// Qt Test calls init() before and cleanup() after each test slot, so every test has fresh folders
// and a fresh shell. A test queues the answer to the next file dialog, clicks a button, and then
// reads what the fake shell recorded: the dialogs asked for, the messages shown and the busy
// depth.
class ReportExportFormTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> m_data;
    // Holds the remembered export folder, apart from the data. Being new for each test, it starts
    // with no folder remembered.
    std::unique_ptr<test::TempDir> m_installation;
    // Receives exports and nothing else, so an empty folder proves that nothing was written.
    std::unique_ptr<test::TempDir> m_out;
    std::unique_ptr<test::FakeShell> m_shell;
    std::filesystem::path m_file;

    // Opening and saving draw on the same queue of answers. It is cleared once the window is open,
    // so that no left-over entry file name can answer a later export dialog; the cancel test
    // depends on that.
    ReportsWindow* open()
    {
        m_shell->scripted.fileAnswers.push_back(m_file.string());
        ReportsWindow* w = openReportsWindow(*m_shell);
        m_shell->scripted.fileAnswers.clear();
        return w;
    }
    static void click(ReportsWindow* w, const char* button) { ctl<QPushButton>(w, button)->click(); }
    // Must come before the click on cmdExport, because the dialog is answered while the click is
    // being handled.
    void answerSave(const fs::path& path) { m_shell->scripted.fileAnswers.push_back(path.string()); }

private slots:
    void init()
    {
        m_data = std::make_unique<test::TempDir>();
        m_installation = std::make_unique<test::TempDir>();
        m_out = std::make_unique<test::TempDir>();
        // The .dat files below are named without a folder, so the data folder has to be entered
        // first.
        m_data->enter();
        addNames("clients.dat", {"Zeta Ltd", "Acme"});
        addNames("category.dat", {"Audit"});
        appendRecord("employ.dat", EmployeeRecord{"Murphy", Currency::fromWhole(50), 1});
        m_file = m_data->path() / "time01.hvt";
        // At a rate of 50 these give 2 x 50 = 100.00 for Zeta Ltd and 7.5 x 50 = 375.00 for Acme,
        // together 9.50 hours and 475.00. The tests below expect these figures.
        test::writeEntries(m_file, {entry(20050102, "Zeta Ltd", 1, "0815", 2), entry(20050201, "Acme", 2, "0042", 7.5)});
        m_shell = std::make_unique<test::FakeShell>();
        m_shell->programState.SavedDataPath = m_data->path().string();
        m_shell->programState.InstallationFolder = m_installation->path();
    }

    // Runs after a failed test as well. The windows go first, then the shell, and the folders they
    // work with last.
    void cleanup()
    {
        m_shell->deleteChildren();
        m_shell.reset();
        m_data.reset();
        m_installation.reset();
        m_out.reset();
    }

    void buttonIsNamedReachableAndUsableOnceTheWindowIsOpen()
    {
        ReportsWindow* w = open();
        auto* b = ctl<QPushButton>(w, "cmdExport");
        QCOMPARE(b->text(), QStringLiteral("&Export..."));
        QCOMPARE(b->accessibleName(), QStringLiteral("Export"));
        QVERIFY(b->isEnabled());
        QVERIFY(b->isVisible());
        // A summary still writes into the grid between its clients: no export of half of it.
        bool disabledDuringRun = true;
        m_shell->scripted.onPump = [&] { disabledDuringRun = disabledDuringRun && !b->isEnabled(); };
        click(w, "Command1");
        // Without a single pump the flag would still hold its starting value, true, and the next
        // check would prove nothing.
        QVERIFY(m_shell->scripted.pumpCalls > 0);
        QVERIFY(disabledDuringRun);
        QVERIFY(b->isEnabled());
    }

    void exportSavesWhatTheGridListsAndRemembersTheFolder()
    {
        ReportsWindow* w = open();
        click(w, "CmdReport");
        const fs::path book = m_out->path() / "january.xlsx";
        answerSave(book);
        click(w, "cmdExport");

        QCOMPARE(m_shell->scripted.saveDialogs.size(), std::size_t{1});
        const FileDialogRequest& first = m_shell->scripted.saveDialogs[0];
        QCOMPARE(first.title, std::string("Export Report"));
        QCOMPARE(first.filterPattern, std::string("*.xlsx"));
        QCOMPARE(first.moreFilters.size(), std::size_t{1});
        QCOMPARE(first.moreFilters[0].second, std::string("*.csv"));
        QCOMPARE(first.initialName, std::string("Report.xlsx"));
        QVERIFY(first.overwritePrompt);
        QCOMPARE(first.initialFolder, documents()); // nothing exported from this installation yet
        // An xlsx file is a zip archive, and those begin with the letters PK.
        QCOMPARE(fileBytes(book).substr(0, 2), std::string("PK"));
        QCOMPARE(m_shell->scripted.texts().back(), exportSavedMessage(book.string()));
        QCOMPARE(m_shell->scripted.busyDepth, 0);

        // The next export starts where this one went, also in a window opened later.
        w->closeReports();
        w = open();
        click(w, "CmdReport");
        const fs::path csv = m_out->path() / "january.csv";
        answerSave(csv);
        click(w, "cmdExport");
        QCOMPARE(m_shell->scripted.saveDialogs.back().initialFolder, m_out->path().string());
        // Compares the file with the table built from the same grid and selection, so this checks
        // what the button hands over; the CSV rules themselves are tested in
        // reportexport_test.cpp.
        QCOMPARE(fileBytes(csv), exportCsv(reportExportTable(w->grid(), w->selection())));
        QVERIFY(fileBytes(csv).find("\r\n,,,Totals,,,9.50,,475.00\r\n") != std::string::npos);
        QVERIFY(fileBytes(csv).find(",0815,") != std::string::npos);
    }

    void summaryIsExportedAsTheGridShowsIt()
    {
        ReportsWindow* w = open();
        click(w, "Command1");
        const fs::path csv = m_out->path() / "summary.csv";
        answerSave(csv);
        click(w, "cmdExport");
        QCOMPARE(m_shell->scripted.saveDialogs.back().initialName, std::string("Alpha Summary.xlsx"));
        // Acme comes first although Zeta Ltd has the lower number and the earlier entry. The
        // literal is split after the byte order mark because D is a hex digit: joined, \xBF and
        // the D of Date would be read as one escape.
        QCOMPARE(fileBytes(csv), std::string("\xEF\xBB\xBF"
                                             "Date,Employee,Client,Category,Job Name,Comment,Hours,Rate,Charge\r\n"
                                             ",,Acme,,,,7.50,,375.00\r\n"
                                             ",,Zeta Ltd,,,,2.00,,100.00\r\n"
                                             ",,,Totals,,,9.50,,475.00\r\n"));
    }

    void cancelledDialogWritesNothing()
    {
        ReportsWindow* w = open();
        click(w, "CmdReport");
        // Counted after the report has run, so that only messages caused by the export click can
        // make a difference.
        const std::size_t messages = m_shell->scripted.messages.size();
        click(w, "cmdExport"); // no answer scripted: cancelled
        QCOMPARE(m_shell->scripted.saveDialogs.size(), std::size_t{1});
        QCOMPARE(m_shell->scripted.messages.size(), messages);
        QVERIFY(fs::is_empty(m_out->path()));
        QVERIFY(!readInstallationSetting(m_installation->path(), kExportFolderSetting));
    }

    void aFailureNamesTheFileAndTheReasonAndLeavesNothing()
    {
        ReportsWindow* w = open();
        click(w, "CmdReport");
        const fs::path gone = m_out->path() / "gone" / "report.xlsx";
        answerSave(gone);
        click(w, "cmdExport");
        const MessageRequest& m = m_shell->scripted.lastMessage();
        QVERIFY2(m.text.starts_with("The report could not be saved as " + gone.string() + ": "), m.text.c_str());
        // The system's own words follow (they differ between systems).
        QVERIFY2(m.text.size() > ("The report could not be saved as " + gone.string() + ": ").size(), m.text.c_str());
        QCOMPARE(m.icon, MsgIcon::Exclamation);
        QVERIFY(fs::is_empty(m_out->path()));
        QVERIFY2(!readInstallationSetting(m_installation->path(), kExportFolderSetting),
                 "a folder nothing was saved to is not proposed next time");
        // The busy state has to be ended on the failing path too, not just after a successful
        // save.
        QCOMPARE(m_shell->scripted.busyDepth, 0);
    }
};

QTEST_MAIN(ReportExportFormTest)
#include "reportexport_form_test.moc"
