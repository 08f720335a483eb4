// The Reports window's lower buttons driven through its controls: the printout, both
// alphabetical summaries with progress and Cancel, the clipboard, marking, the layout on
// resizing and Escape on "Alpha Summary- Screen".
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTableView>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QTimer>
#include <QtTest>

#include <fstream>
#include <functional>
#include <limits>

#include "entries.h"
#include "fakeshell.h"
#include "fileholder.h"
#include "pdftext.h"
#include "records/forms/printrenderer.h"
#include "records/forms/qtmodal.h"
#include "records/itemtext.h"
#include "reports/forms/reportgridmodel.h"
#include "reports/forms/reportswindow.h"
#include "tempdir.h"
#include "timesheet/formdriver.h"

using namespace horavia;
using test::addNames;
using test::ctl;
using test::Line;

namespace {

// Builds one timesheet line and leaves the remaining fields at the defaults of Line. The date is a
// number in year, month, day order: 20050201 is the first of February 2005, which the clipboard
// test expects as 01022005. No charge is passed; the expectations below show it worked out from
// the hours at a rate of 50, so 7.5 hours give 375.00.
Line entry(int date, const char* client, int clientNo, double hours)
{
    Line l;
    l.date = date;
    l.client = client;
    l.clientNo = clientNo;
    l.hours = hours;
    return l;
}

std::string fileBytes(const std::filesystem::path& p)
{
    // Binary mode keeps newline translation from hiding a changed byte when two readings are
    // compared. A file that cannot be opened reads as an empty string, so a comparison of two
    // readings says nothing about whether the file exists.
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The texts of every line's runs of a printed page, joined.
std::vector<std::string> lineTexts(const PrintPage& page)
{
    std::vector<std::string> out;
    for (const PrintLine& line : page.lines) {
        std::string text;
        // The runs are joined with nothing between them, so neighbouring columns touch in the
        // result. A totals line with 10.50 hours and a charge of 525.00 reads "Totals10.50525.00",
        // and the expectations below are written in that form.
        for (const PrintRun& r : line.runs)
            text += r.text;
        out.push_back(text);
    }
    return out;
}

// The frame of FakeShell, but the real dialogs once `useRealDialogs` is set.
class RealDialogsShell final : public Shell {
public:
    // Borrows the fake shell without owning it, so the fake has to outlive this object. State,
    // clock, menu locks and child windows are still the fake's, which lets a test read its
    // counters and scripted answers as usual.
    explicit RealDialogsShell(test::FakeShell& fake) : m_fake(fake) {}
    // Starts false so that the file question asked while the window opens is answered from the
    // script. The tests set it just before the click under test; from then on modal() hands out
    // the Qt service.
    bool useRealDialogs = false;
    QtModalService real;

    ProgramState& state() override { return m_fake.state(); }
    ModalService& modal() override { return useRealDialogs ? static_cast<ModalService&>(real) : m_fake.modal(); }
    const Clock& clock() const override { return m_fake.clock(); }
    void lockMenus() override { m_fake.lockMenus(); }
    void unlockMenus() override { m_fake.unlockMenus(); }
    QWidget* addChildWindow(QWidget* form, bool borderless) override { return m_fake.addChildWindow(form, borderless); }
    QWidget* dialogParent() override { return m_fake.dialogParent(); }
    // This call and the next are swallowed, not forwarded like the others, so the fake's endCalls
    // does not count a program end requested through this shell.
    void reopenEntryForm() override {}
    void endProgram() override {}

private:
    test::FakeShell& m_fake;
};

// Runs `act` on the modal window once one of type Dialog for which `fits` holds is up,
// looking again every 10 ms (a window that is closing may still be the active one).
template <typename Dialog, typename Act, typename Fits>
void whenShown(Act act, Fits fits, int triesLeft = 500)
{
    // Has to be called before the click that opens the dialog: that click blocks in the dialog's
    // own event loop, and the timer fires inside it. The first look comes after 0 ms and later
    // ones 10 ms apart, so 500 retries give up after about five seconds. The callables are copied
    // into the timer's lambda because this function returns before it runs; locals they capture by
    // reference must still be alive then.
    QTimer::singleShot(triesLeft == 500 ? 0 : 10, qApp, [act, fits, triesLeft] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible() && fits(dialog)) {
            act(dialog);
        } else if (triesLeft > 0) {
            whenShown<Dialog>(act, fits, triesLeft - 1);
        } else {
            // Giving up closes whatever modal window is up instead. Without that the click that
            // opened it would stay blocked in its event loop and the test would hang; this way it
            // goes on to its comparisons, which then fail.
            qWarning("expected dialog not shown");
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
        }
    });
}
template <typename Dialog, typename Act> void whenShown(Act act)
{
    // Accepts the first visible modal window that casts to Dialog, derived classes included. Where
    // two such windows follow each other, the form with a condition is needed to tell them apart.
    whenShown<Dialog>(act, [](Dialog*) { return true; });
}

// Compares the whole caption, so an "&" for the Alt letter or trailing dots must be part of the
// text passed in. Gives nullptr when no button matches.
QPushButton* buttonCalled(QWidget* dialog, const QString& text)
{
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

// QtTest calls init() before and cleanup() after each test slot, so a test starts with its own
// directory, data files and shell and may rewrite them freely. A typical test opens the window,
// queues the answers the scripted dialogs will give, clicks controls by object name, and then
// compares the grid, the recorded messages and documents, or the bytes of the entry file.
class ReportActionsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> m_data;
    std::unique_ptr<test::FakeShell> m_shell;
    std::filesystem::path m_file;

    ReportsWindow* open()
    {
        // Opening the window asks for an entry file, so the answer must be queued first. One
        // answer is queued for each window, which is why a test that opens several windows goes
        // through here each time.
        m_shell->scripted.fileAnswers.push_back(m_file.string());
        return openReportsWindow(*m_shell);
    }
    static QString column(ReportsWindow* w, int c)
    {
        // Joins one grid column from row 1 down, leaving out the heading in row 0. Blanks are
        // trimmed only at the ends of a cell, so padding inside it survives. An empty last cell,
        // as in the totals row, leaves a closing bar: a single entry with record number 3 gives
        // "3|" for column 9.
        QStringList out;
        for (int r = 1; r < w->grid().rowCount(); ++r)
            out << QString::fromStdString(w->grid().cellText(r, c)).trimmed();
        return out.join(QLatin1Char('|'));
    }
    static void click(ReportsWindow* w, const char* button) { ctl<QPushButton>(w, button)->click(); }

private slots:
    void init()
    {
        m_data = std::make_unique<test::TempDir>();
        // Entered before any list is written, because clients.dat, category.dat and employ.dat are
        // named here and in later tests by relative path.
        m_data->enter();
        addNames("clients.dat", {"Zeta Ltd", "acme", "Beta"});
        addNames("category.dat", {"Audit"});
        appendRecord("employ.dat", EmployeeRecord{"Murphy", Currency::fromWhole(50), 1});
        m_file = m_data->path() / "time01.hvt";
        // The client numbers are the positions in clients.dat: Zeta Ltd 1, acme 2, Beta 3. Most
        // sums below follow from these five lines: acme has 7.5 + 0.5 = 8 hours, Beta 1 and Zeta
        // Ltd 2 + 4 = 6, in all 15; at 50 an hour that makes 400, 50 and 300, in all 750.
        test::writeEntries(m_file, {entry(20050102, "Zeta Ltd", 1, 2), entry(20050201, "acme", 2, 7.5),
                                    entry(20050103, "Beta", 3, 1), entry(20050104, "acme", 2, 0.5),
                                    entry(20050105, "Zeta Ltd", 1, 4)});
        m_shell = std::make_unique<test::FakeShell>();
        m_shell->programState.SavedDataPath = m_data->path().string();
    }

    void cleanup()
    {
        // Windows are deleted while the shell they were opened with still exists, then the shell
        // goes, and the directory holding their files goes last. Keep this order when adding
        // members.
        m_shell->deleteChildren();
        m_shell.reset();
        m_data.reset();
    }

    void printoutGoesThroughThePrinterDialogInGridOrder()
    {
        ReportsWindow* w = open();
        click(w, "CmdReport");
        auto& modal = m_shell->scripted;

        // A false answer is a cancelled printer dialog. The dialog is still recorded in
        // printerSetups, asked with true here, while the printed summary asks with false; the
        // report comes out landscape and the summary preview does not.
        modal.printerAnswers = {false};
        click(w, "CmdPrint");
        QCOMPARE(modal.printerSetups, std::vector<bool>{true});
        QVERIFY(modal.printed->empty());
        QVERIFY2(modal.messages.empty(), "a cancelled dialog is silent");

        modal.printerAnswers = {true};
        click(w, "CmdPrint");
        QCOMPARE(modal.printed->size(), std::size_t{1});
        const PrintDocument& doc = modal.printed->back();
        QVERIFY(doc.landscape);
        QCOMPARE(doc.pages.size(), std::size_t{1});
        const auto lines = lineTexts(doc.pages[0]);
        QVERIFY(std::find(lines.begin(), lines.end(), "HORAVIA REPORT ") != lines.end());
        // Checked after the printing has ended: each beginBusy must have met its endBusy, or the
        // busy state would stay on after the click.
        QCOMPARE(modal.busyDepth, 0);

        modal.printerAnswers = {true};
        // The printer dialog is accepted but the print run itself reports failure. The message is
        // put together from the outcome's number and text, so both have to reach it unchanged.
        modal.printOutcome = PrintOutcome{false, 482, "Printer error"};
        click(w, "CmdPrint");
        QCOMPARE(modal.lastMessage().text, std::string("Error: 482 Printer error"));
        QCOMPARE(modal.lastMessage().title, std::string("Horavia"));
    }

    // With no printer installed the set-up dialog had nothing to offer and Printout did
    // nothing; now the user is told and reaches the preview, and from it a PDF.
    void printoutWithoutAnyPrinterReachesThePdf()
    {
        if (!QPrinterInfo::availablePrinters().isEmpty())
            QSKIP("this machine has a printer installed");
        if (test::pdftotextProgram().isEmpty())
            QSKIP("pdftotext is not installed");
        // The order matters: the window is opened and the report made with scripted answers, and
        // only then are the real dialogs switched on, so no real file dialog appears while the
        // window opens.
        RealDialogsShell shell(*m_shell);
        m_shell->scripted.fileAnswers.push_back(m_file.string());
        ReportsWindow* w = openReportsWindow(shell);
        click(w, "CmdReport");
        shell.useRealDialogs = true;

        const QString pdf = QString::fromStdString((m_data->path() / "report.pdf").string());
        QString told, title;
        QStringList previewButtons;
        // Three watchers are nested, each set up just before the click that brings up its dialog:
        // message box, then preview, then file dialog. The click on CmdPrint further down returns
        // only when these modal loops have ended, which is why the handlers may write into this
        // function's locals by reference.
        whenShown<QMessageBox>([&](QMessageBox* box) {
            told = box->text();
            title = box->windowTitle();
            // A QMessageBox is a QDialog too, so a search for QDialog alone could pick up the
            // question that is still closing. The window title tells the preview from it.
            const auto isPreview = [](QDialog* d) { return d->windowTitle() == QStringLiteral("Print Preview"); };
            whenShown<QDialog>([&](QDialog* preview) {
                for (QPushButton* b : preview->findChildren<QPushButton*>())
                    previewButtons << b->text();
                whenShown<QFileDialog>([&](QFileDialog* save) {
                    save->selectFile(pdf);
                    // QFileDialog declares accept() protected, so it is invoked by name through
                    // the meta-object, which does not check C++ access.
                    QMetaObject::invokeMethod(save, "accept");
                });
                buttonCalled(preview, QStringLiteral("Save as PDF..."))->click();
            }, isPreview);
            box->button(QMessageBox::Yes)->click();
        });
        click(w, "CmdPrint");

        QCOMPARE(told, QStringLiteral("No printer is installed on this computer. Would you like to see the print "
                                      "preview, from which the printout can be saved as a PDF file?"));
        QCOMPARE(title, QStringLiteral("Horavia"));
        QVERIFY2(!previewButtons.contains(QStringLiteral("Print")), qPrintable(previewButtons.join(u',')));
        QVERIFY(QFileInfo::exists(pdf));
        // With -layout the text of one printed row stays on one line, and simplified() then
        // reduces the column gaps to single blanks. That is why the headings can be looked for
        // below as one plain phrase.
        const QString text = test::pdfText(pdf, {QStringLiteral("-layout")}).simplified();
        QVERIFY2(text.startsWith(QStringLiteral("HORAVIA REPORT")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Page 1")));
        QVERIFY(text.contains(QStringLiteral("Date Employee Client Category Job Name Comment Hrs Rate Charge")));
        QVERIFY(text.contains(QStringLiteral("Totals")));
        QVERIFY(!QApplication::overrideCursor());

        // "No": nothing is shown and nothing more is said.
        QFile::remove(pdf);
        // The PDF was removed first, so finding one after this second click could only mean that
        // answering "No" had still led to saving.
        whenShown<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
        click(w, "CmdPrint");
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(!QFileInfo::exists(pdf));
    }

    // Printout goes from the printer dialog straight to the printer; Preview beside it shows
    // the same pages without a printer dialog, and is usable exactly when Printout is.
    void printoutPrintsAtOnceAndPreviewOnlyShows()
    {
        ReportsWindow* w = open();
        auto& modal = m_shell->scripted;
        auto* print = ctl<QPushButton>(w, "CmdPrint");
        auto* preview = ctl<QPushButton>(w, "CmdPreview");
        QCOMPARE(preview->text(), QStringLiteral("Pre&view"));
        QCOMPARE(preview->accessibleName(), QStringLiteral("Preview the printout"));
        QCOMPARE(print->nextInFocusChain(), preview);
        QVERIFY(!preview->isEnabled());
        click(w, "CmdReport");
        QVERIFY(preview->isEnabled());

        // One accepted printer dialog is queued and used up by Printout. The preview that follows
        // must leave printerSetups at one entry and the printed documents at one, and its first
        // page is compared line by line with the one that was printed.
        modal.printerAnswers = {true};
        click(w, "CmdPrint");
        QCOMPARE(modal.printed->size(), std::size_t{1});
        QVERIFY2(modal.previewed.empty(), "Printout showed a preview before it printed");

        click(w, "CmdPreview");
        QCOMPARE(modal.printerSetups.size(), std::size_t{1}); // no printer dialog for a preview
        QCOMPARE(modal.printed->size(), std::size_t{1});
        QCOMPARE(modal.previewed.size(), std::size_t{1});
        QVERIFY(modal.previewed[0].landscape);
        QCOMPARE(modal.previewed[0].pages.size(), modal.printed->back().pages.size());
        QCOMPARE(lineTexts(modal.previewed[0].pages[0]), lineTexts(modal.printed->back().pages[0]));
        QCOMPARE(modal.busyDepth, 0);

        // A summary leaves nothing for either to print until the next On Screen report.
        click(w, "Command1");
        QVERIFY(!print->isEnabled());
        QVERIFY(!preview->isEnabled());
        click(w, "CmdReport");
        QVERIFY(preview->isEnabled());

        // Every Alt letter of the window is its own.
        QMap<QChar, QString> letters;
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
            // The Alt letter is the character after the first "&", compared in lower case because
            // Alt shortcuts ignore case. "Pre&view" gives v and "Alpha Summary - Previe&w" gives
            // w, so the two preview buttons do not clash. A caption without "&", or with it as the
            // last character, is skipped.
            const qsizetype amp = b->text().indexOf(QLatin1Char('&'));
            if (amp < 0 || amp + 1 >= b->text().size())
                continue;
            const QChar letter = b->text().at(amp + 1).toLower();
            QVERIFY2(!letters.contains(letter),
                     qPrintable(letters.value(letter) + QStringLiteral(" and ") + b->text()));
            letters.insert(letter, b->text());
        }
    }

    void summaryPreviewWalksTheClientsAndShowsThePrintedSummary()
    {
        ReportsWindow* w = open();
        click(w, "CmdReport");
        // Column 9 holds the record numbers of the listed entries, and a summary leaves it empty.
        // Finding the same numbers after the run shows that the walk through the clients did not
        // replace the report in the grid.
        const QString before = column(w, 9);
        auto& modal = m_shell->scripted;
        auto* preview = ctl<QPushButton>(w, "CmdSummaryPreview");
        QCOMPARE(preview->text(), QStringLiteral("Alpha Summary - Previe&w"));
        QCOMPARE(ctl<QPushButton>(w, "Command2")->nextInFocusChain(), preview);
        QVERIFY(preview->isEnabled());
        bool disabledDuringRun = false;
        // The pump callback is the one point where the test can look at the window in the middle
        // of a run. The flag keeps what the last pump saw, and stays false if the run never pumps.
        modal.onPump = [&] {
            disabledDuringRun = !preview->isEnabled() && !ctl<QPushButton>(w, "Command2")->isEnabled();
        };
        click(w, "CmdSummaryPreview");
        QVERIFY(disabledDuringRun);
        QVERIFY(modal.printerSetups.empty());
        QVERIFY(modal.printed->empty());
        QCOMPARE(modal.previewed.size(), std::size_t{1});
        QVERIFY(!modal.previewed[0].landscape);
        const auto lines = lineTexts(modal.previewed[0].pages.at(0));
        QCOMPARE(lines.at(1), std::string("HORAVIA REPORT  - Alpha Totals "));
        QCOMPARE(lines.at(5).substr(0, 4), std::string("acme"));
        QCOMPARE(lines.back().substr(0, 6), std::string("Totals"));
        QCOMPARE(column(w, 9), before);
        QCOMPARE(ctl<QComboBox>(w, "Combo1")->currentIndex(), 0);
        QVERIFY(preview->isEnabled());
        QCOMPARE(modal.busyDepth, 0);
    }

    // Preview through the real dialogs: Qt's print preview, with page navigation and zoom,
    // and no printer dialog before it.
    void previewOpensThePrintPreviewWithPagesAndZoom()
    {
        // Sixty lines and the totals row make 61 rows, five more than the first page takes, so
        // there is a second page for the navigation to turn to.
        test::writeEntries(m_file, std::vector<Line>(60, entry(20050102, "acme", 2, 1)));
        RealDialogsShell shell(*m_shell);
        m_shell->scripted.fileAnswers.push_back(m_file.string());
        ReportsWindow* w = openReportsWindow(shell);
        click(w, "CmdReport");
        shell.useRealDialogs = true;

        int pages = 0, current = 0;
        double zoomBefore = 0, zoomAfter = 0;
        QStringList actions;
        QString objectName;
        whenShown<QPrintPreviewDialog>([&](QPrintPreviewDialog* d) {
            objectName = d->objectName();
            auto* view = d->findChild<QPrintPreviewWidget*>();
            QVERIFY(view);
            pages = view->pageCount();
            view->setCurrentPage(2);
            current = view->currentPage();
            zoomBefore = view->zoomFactor();
            view->zoomIn();
            zoomAfter = view->zoomFactor();
            for (QAction* a : d->findChildren<QAction*>())
                actions << a->text();
            // Closes the preview so that its modal loop ends and the click on CmdPreview below can
            // return. Everything to be compared was copied into locals before this, since the
            // dialog's widgets may not outlive it.
            d->reject();
        });
        click(w, "CmdPreview");
        QCOMPARE(objectName, QStringLiteral("PrintPreview"));
        QCOMPARE(pages, 2); // 56 rows on page 1, the rest and the totals on page 2
        QCOMPARE(current, 2);
        QVERIFY(zoomAfter > zoomBefore);
        for (const char* action : {"Next page", "Previous page", "Zoom in", "Zoom out", "Print"})
            QVERIFY2(actions.contains(QLatin1String(action)), qPrintable(actions.join(u',')));
        QVERIFY(!QApplication::activeModalWidget());
    }

    // The largest totals the program shows, hours up and charge down, print whole.
    void theLargestTotalsPrintWhole()
    {
        if (test::pdftotextProgram().isEmpty())
            QSKIP("pdftotext is not installed");
        constexpr std::int64_t top = std::numeric_limits<std::int64_t>::max();
        constexpr std::int64_t bottom = std::numeric_limits<std::int64_t>::min();
        EntryRecord a = record("acme", 2, 1, 0);
        EntryRecord b = record("Beta", 3, 1, 0);
        // The limits are split in two so that the entries fit and their sum lands exactly on the
        // limit. The second half is the limit minus the first, which loses nothing to integer
        // division: top is odd, and top / 2 twice would fall one unit short. The raw unit is a
        // ten-thousandth, so 9223372036854775807 is shown as 922337203685477.58.
        a.Hours = Currency::fromRaw(top / 2);
        b.Hours = Currency::fromRaw(top - top / 2);
        a.Charge = Currency::fromRaw(bottom / 2);
        b.Charge = Currency::fromRaw(bottom - bottom / 2);
        writeRecords({a, b});
        ReportsWindow* w = open();
        click(w, "CmdReport");
        QCOMPARE(totalsRow(w), QStringLiteral("922337203685477.58 -922337203685477.58"));
        // On screen too: the sum columns hold them uncut, in the report and in the summary;
        // a report of small sums leaves the width the user gave.
        const auto sumsFit = [w] {
            // Measures the texts of the last row, the totals, in the view's own font. A column
            // passes only if it is wider than the text by more than 4 pixels, in both sum columns.
            const QFontMetrics metrics(w->gridView()->font());
            const int last = w->grid().rowCount() - 1;
            for (int column : {kHoursColumn, kChargeColumn}) {
                const QString text = QString::fromStdString(w->grid().cellText(last, column));
                if (w->gridView()->columnWidth(column) <= metrics.horizontalAdvance(text) + 4)
                    return false;
            }
            return true;
        };
        QVERIFY(sumsFit());
        const int designWidth = reportColumnPixels(kChargeColumn, w->gridView()->logicalDpiX());
        QVERIFY(w->gridView()->columnWidth(kChargeColumn) > designWidth);
        click(w, "Command1");
        QCOMPARE(totalsRow(w), QStringLiteral("922337203685477.58 -922337203685477.58"));
        QVERIFY(sumsFit());
        ctl<QComboBox>(w, "Combo1")->setCurrentIndex(0);
        writeRecords({record("acme", 2, 1, 50)});
        // Seven pixels more than the design width plays a width the user has dragged. The report
        // of one small entry must keep exactly that, so a report may widen a column for large sums
        // but does not set it back to the design width.
        w->gridView()->setColumnWidth(kChargeColumn, designWidth + 7);
        click(w, "CmdReport");
        QCOMPARE(w->gridView()->columnWidth(kChargeColumn), designWidth + 7);
        writeRecords({a, b});
        click(w, "CmdReport");

        auto& modal = m_shell->scripted;
        modal.printerAnswers = {true};
        click(w, "CmdPrint");
        QCOMPARE(modal.printed->size(), std::size_t{1});
        const QString pdf = QString::fromStdString((m_data->path() / "largest.pdf").string());
        QVERIFY(printToPdf(modal.printed->back(), pdf).printed);
        QStringList lines;
        // Blank lines are dropped so that last() is the last printed row. trimmed() counts the
        // form feed that pdftotext puts at the end of a page as white space, so that goes as well.
        for (const QString& l : test::pdfText(pdf, {QStringLiteral("-layout")}).split(QLatin1Char('\n')))
            if (!l.trimmed().isEmpty())
                lines << l.simplified();
        QCOMPARE(lines.last(), QStringLiteral("Totals 922337203685477.58 -922337203685477.58"));
    }

    void screenSummaryListsClientsInChooserOrderWithProgress()
    {
        ReportsWindow* w = open();
        click(w, "CmdReport");
        std::vector<QString> percents;
        // Runs at each pump of the walk and notes the progress label, while checking that the
        // frame is visible and that the chooser and CmdReport are locked. The number of notes is
        // thus the number of pumps, one for each client.
        m_shell->scripted.onPump = [&] {
            percents.push_back(ctl<QLabel>(w, "Label7")->text());
            QVERIFY(ctl<QWidget>(w, "Frame1")->isVisible());
            QVERIFY(!ctl<QComboBox>(w, "Combo1")->isEnabled());
            QVERIFY(!ctl<QPushButton>(w, "CmdReport")->isEnabled());
        };
        click(w, "Command1");
        // Three clients, with the percentage cut off and not rounded: one of three is 33, two of
        // three 66 (not 67), three of three 100.
        QCOMPARE(percents,
                 (std::vector<QString>{QStringLiteral("33%"), QStringLiteral("66%"), QStringLiteral("100%")}));
        // A client cell holds the name, a long run of blanks and the client number, so the blanks
        // and the number must be allowed for whenever a cell is compared whole. The last cell is
        // empty because the totals row names no client.
        QCOMPARE(column(w, 2), QStringLiteral("acme%1 2|Beta%1 3|Zeta Ltd%1 1|").arg(QString(80, QLatin1Char(' '))));
        QCOMPARE(column(w, 3), QStringLiteral("|||Totals"));
        QCOMPARE(column(w, 6), QStringLiteral("8.00|1.00|6.00|15.00"));
        QCOMPARE(column(w, 8), QStringLiteral("400.00|50.00|300.00|750.00"));
        QCOMPARE(column(w, 9), QStringLiteral("|||"));
        // The heading, three clients and the totals.
        QCOMPARE(w->grid().rowCount(), 5);
        QCOMPARE(ctl<QComboBox>(w, "Combo1")->currentIndex(), 0);
        QVERIFY(!ctl<QPushButton>(w, "CmdPrint")->isEnabled());
        QVERIFY(!ctl<QCheckBox>(w, "chkTag")->isVisible());
        QVERIFY(!ctl<QWidget>(w, "Frame1")->isVisible());
        for (const char* b : {"CmdReport", "Command1", "Command2", "Command3"})
            QVERIFY2(ctl<QPushButton>(w, b)->isEnabled(), b);
        QVERIFY(ctl<QComboBox>(w, "Combo1")->isEnabled());
        QCOMPARE(m_shell->scripted.busyDepth, 0);

        // The summary is not sorted by a click, and Delete on its rows does nothing.
        w->gridView()->horizontalHeader()->sectionClicked(2);
        QCOMPARE(column(w, 2).left(4), QStringLiteral("acme"));
    }

    void cancelStopsBeforeTheNextClientAndLeavesTheChooserThere()
    {
        ReportsWindow* w = open();
        // Cancel is clicked during the first pump, when the first client has been dealt with. The
        // run ends there with one pump, the acme row without totals, and the chooser already on
        // Beta, the next client.
        m_shell->scripted.onPump = [w] { ctl<QPushButton>(w, "Command4")->click(); };
        click(w, "Command1");
        QCOMPARE(m_shell->scripted.pumpCalls, 1);
        QCOMPARE(column(w, 2).trimmed().left(4), QStringLiteral("acme"));
        QVERIFY(!column(w, 3).contains(QStringLiteral("Totals")));
        QCOMPARE(ctl<QComboBox>(w, "Combo1")->currentText(), QStringLiteral("Beta"));
        QVERIFY(!ctl<QWidget>(w, "Frame1")->isVisible());
        QVERIFY(ctl<QPushButton>(w, "CmdReport")->isEnabled());

        // The next On Screen report is limited to the client the chooser was left on.
        m_shell->scripted.onPump = nullptr;
        click(w, "CmdReport");
        // Beta's one entry is record 3; the empty part after the bar is the totals row.
        QCOMPARE(column(w, 9), QStringLiteral("3|"));
    }

    void closingTheWindowDuringASummaryStopsItAndThenCloses()
    {
        // Both summaries, closed by "Close" and by the sub-window's close box. Deferred
        // deletions are run at once, as an event loop might run them while the walk waits.
        for (const char* summary : {"Command1", "Command2"}) {
            for (const bool closeBox : {false, true}) {
                const QByteArray what = QByteArray(summary) + (closeBox ? " close box" : " Close");
                ReportsWindow* w = open();
                // Becomes null by itself when the window is destroyed, so it can be asked both
                // during the run and after it whether the window still exists.
                QPointer<ReportsWindow> alive(w);
                QMdiArea area;
                QMdiSubWindow* sub = closeBox ? area.addSubWindow(w) : nullptr;
                if (sub)
                    sub->show();
                auto& modal = m_shell->scripted;
                modal.printerAnswers = {true};
                // The shell and its recorded documents are shared by the four passes of these
                // loops, so printing and unlocking are measured as differences from the start of
                // the pass. The pump count is set back by hand at the end.
                const std::size_t printedBefore = modal.printed->size();
                const int unlocksBefore = m_shell->unlockCalls;
                modal.messages.clear();
                bool closed = false;
                modal.onPump = [&] {
                    // exchange() returns the old value and sets the flag in one go, so the window
                    // is closed on the first pump and a later one does nothing. Closing again
                    // could touch a window that has already gone.
                    if (std::exchange(closed, true))
                        return;
                    if (sub)
                        sub->close();
                    else
                        ctl<QPushButton>(w, "CmdExit")->click();
                    // Deletions put off with deleteLater() are carried out here, in the middle of
                    // the run. If closing merely scheduled the window's deletion, it would go now,
                    // under the run that still uses it; the close has to wait until the run is
                    // over.
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                    QVERIFY2(alive, what + ": the window went while the run still used it");
                };
                click(w, summary);
                QCOMPARE(modal.pumpCalls, 1); // the walk stopped before the next client
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QVERIFY2(!alive, what + ": the window closes once the run has stopped");
                QCOMPARE(m_shell->unlockCalls, unlocksBefore + 1);
                QVERIFY2(modal.messages.empty(), what);
                QCOMPARE(modal.printed->size(), printedBefore); // a closed window prints nothing
                QCOMPARE(modal.busyDepth, 0);
                modal.pumpCalls = 0;
                modal.onPump = nullptr;
            }
        }
    }

    void printedSummaryLeavesTheGridAndSendsWhatItHas()
    {
        ReportsWindow* w = open();
        click(w, "CmdReport");
        const QString before = column(w, 9);
        auto& modal = m_shell->scripted;
        modal.printerAnswers = {true};
        click(w, "Command2");
        QCOMPARE(modal.printerSetups, std::vector<bool>{false});
        QCOMPARE(modal.printed->size(), std::size_t{1});
        const auto lines = lineTexts(modal.printed->back().pages.at(0));
        QCOMPARE(lines.at(1), std::string("HORAVIA REPORT  - Alpha Totals "));
        QCOMPARE(lines.at(5).substr(0, 4), std::string("acme"));
        QCOMPARE(lines.back().substr(0, 6), std::string("Totals"));
        QCOMPARE(column(w, 9), before);
        // Printout is unavailable after a printed summary even though the report is still in the
        // grid, just as after a summary on screen.
        QVERIFY(!ctl<QPushButton>(w, "CmdPrint")->isEnabled());
        QCOMPARE(ctl<QComboBox>(w, "Combo1")->currentIndex(), 0);

        // Cancelled after the first client: that line is printed, without totals.
        modal.printerAnswers = {true};
        // Cancelling takes effect after the first client here too, but what has been collected is
        // still sent to the printer. The chooser goes back to its first item, whereas a cancelled
        // summary on screen leaves it on the next client.
        modal.onPump = [w] { ctl<QPushButton>(w, "Command4")->click(); };
        click(w, "Command2");
        const auto cancelled = lineTexts(modal.printed->back().pages.at(0));
        QCOMPARE(cancelled.back().substr(0, 4), std::string("acme"));
        QCOMPARE(ctl<QComboBox>(w, "Combo1")->currentIndex(), 0);

        // A cancelled printer dialog ends the run silently, with the controls back.
        modal.onPump = nullptr;
        modal.printerAnswers = {false};
        click(w, "Command2");
        // Still the two documents of the runs before: the cancelled dialog has added none.
        QCOMPARE(modal.printed->size(), std::size_t{2});
        QVERIFY(modal.messages.empty());
        QVERIFY(ctl<QPushButton>(w, "Command2")->isEnabled());
        QCOMPARE(modal.busyDepth, 0);
    }

    void summaryOfAFileHeldElsewhereSaysSo()
    {
        ReportsWindow* w = open();
        // Holds the file until the end of the test, so it is in use for the whole summary run. The
        // window was opened before that, and opening is therefore not affected.
        test::FileHolder holder(m_file);
        QVERIFY(holder.holding());
        click(w, "Command1");
        QCOMPARE(m_shell->scripted.lastMessage().text,
                 "File being used by another user. Try again in a few moments\r\rFile: " + m_file.string());
        QCOMPARE(m_shell->scripted.lastMessage().title, std::string("Message"));
        QVERIFY(ctl<QPushButton>(w, "Command1")->isEnabled());
        QVERIFY(!ctl<QWidget>(w, "Frame1")->isVisible());
        QCOMPARE(m_shell->scripted.busyDepth, 0);
    }

    // Writes entries as given, charges included (an invoice has no hours and a negative charge).
    void writeRecords(const std::vector<EntryRecord>& records)
    {
        // Starts from no file because appendRecord adds at the end. The entries get the record
        // numbers 1, 2, 3 and so on in the order of the list. A failed QCOMPARE returns from this
        // helper alone; the calling test goes on. Although it stands among the slots, QtTest does
        // not run it as a test, since it takes a parameter.
        std::filesystem::remove(m_file);
        for (const EntryRecord& r : records)
            QCOMPARE(appendRecord(m_file, r), FileStatus::Ok);
    }
    static EntryRecord record(const char* client, int clientNo, double hours, double charge)
    {
        EntryRecord r = test::entryOf(entry(20050301, client, clientNo, hours));
        // Replaces the charge that follows from the hours, so that hours and charge can be set
        // independently. Charges may be negative, as for an invoice.
        r.Charge = Currency::fromDouble(charge);
        return r;
    }
    static QString totalsRow(ReportsWindow* w)
    {
        // Finds the totals by the word in the category column and not by position. Without such a
        // row the result is an empty string, and tests compare with QString() to show that no
        // totals were given.
        for (int r = 1; r < w->grid().rowCount(); ++r)
            if (w->grid().cellText(r, kCategoryColumn) == "Totals")
                return QString::fromStdString(w->grid().cellText(r, kHoursColumn) + " " +
                                              w->grid().cellText(r, kChargeColumn));
        return {};
    }

    void summariesListEveryClientWithFiguresAndAgreeWithTheReport()
    {
        // acme: 5 hours charged 225.00 and invoiced 230.00, so 5.00 and -5.00; Zeta Ltd a
        // charge above 10^13, which a double cannot carry to the hundredth.
        EntryRecord invoice = record("acme", 2, 0, -230);
        invoice.Comment = test::padded("Invoice", kNameWidth);
        writeRecords({record("acme", 2, 5, 225), invoice, record("Beta", 3, 2, 100),
                      record("Zeta Ltd", 1, 1, 12345678901234.56)});
        ReportsWindow* w = open();
        click(w, "CmdReport");
        const QString reportTotals = totalsRow(w);
        // Hours are 5 + 0 + 2 + 1 = 8. Charges are 225 - 230 + 100 + 12345678901234.56 =
        // 12345678901329.56, so a sum that lost its hundredths on the way would show here.
        QCOMPARE(reportTotals, QStringLiteral("8.00 12345678901329.56"));

        click(w, "Command1");
        QCOMPARE(column(w, 6), QStringLiteral("5.00|2.00|1.00|8.00"));
        QCOMPARE(column(w, 8), QStringLiteral("-5.00|100.00|12345678901234.56|12345678901329.56"));
        QCOMPARE(totalsRow(w), reportTotals);

        auto& modal = m_shell->scripted;
        modal.printerAnswers = {true};
        click(w, "Command2");
        QCOMPARE(modal.printed->size(), std::size_t{1});
        const auto lines = lineTexts(modal.printed->back().pages.at(0));
        // The first line beginning with the given name decides the result; a later one is not
        // tried. The figures are looked for as the joined runs show them, hours directly followed
        // by charge, so "5.00-5.00" is 5 hours and a charge of -5.00.
        const auto printed = [&lines](const std::string& start, const std::string& figures) {
            for (const std::string& l : lines)
                if (l.rfind(start, 0) == 0)
                    return l.find(figures) != std::string::npos; // hours then charge, character by character
            return false;
        };
        QVERIFY(printed("acme", "5.00-5.00"));
        QVERIFY(printed("Zeta Ltd", "1.0012345678901234.56"));
        QVERIFY(printed("Totals", "8.0012345678901329.56"));
    }

    void sumsThatDoNotFitEndTheRunWithAMessageAndNoTotals()
    {
        // Two charges the forms accept, whose sum does not fit.
        writeRecords({record("acme", 2, 1, 500'000'000'000'000), record("acme", 2, 1, 500'000'000'000'000),
                      record("Beta", 3, 1, 50)});
        ReportsWindow* w = open();
        auto& modal = m_shell->scripted;
        const std::string tooLarge = "The total of these entries is too large to be shown.";
        // Each charge of 500000000000000 fits, but the two make 1000000000000000, above the
        // largest amount of 922337203685477.58. The report must then say so, show no totals and
        // leave Printout disabled.
        click(w, "CmdReport");
        QVERIFY(!modal.messages.empty());
        QVERIFY(modal.lastMessage().text.find(tooLarge) != std::string::npos);
        QCOMPARE(totalsRow(w), QString());
        QVERIFY(!ctl<QPushButton>(w, "CmdPrint")->isEnabled());

        modal.messages.clear();
        click(w, "Command1");
        // Compares the complete list of messages, so the summary has to give this message exactly
        // once and nothing else with it. The printed summary below is held to the same.
        QCOMPARE(modal.texts(), std::vector<std::string>{tooLarge});
        QCOMPARE(totalsRow(w), QString());
        QCOMPARE(ctl<QComboBox>(w, "Combo1")->currentIndex(), 0);
        QVERIFY(ctl<QPushButton>(w, "Command1")->isEnabled());
        QCOMPARE(modal.busyDepth, 0);

        modal.printerAnswers = {true};
        modal.messages.clear();
        click(w, "Command2");
        QCOMPARE(modal.texts(), std::vector<std::string>{tooLarge});
        QVERIFY(modal.printed->empty());
    }

    void clipboardHoldsTheGridAsTextAndHtml()
    {
        ReportsWindow* w = open();
        auto* client = ctl<QComboBox>(w, "Combo1");
        client->setCurrentIndex(client->findText(QStringLiteral("acme")));
        // Limited to acme, the report lists records 2 and 4: 7.5 hours for 375.00 and 0.5 for
        // 25.00, together 8.00 and 400.00.
        click(w, "CmdReport");
        click(w, "Command3");
        // Names without the blanks that pad them to their fields: pasted, they would stay.
        const QString expected =
            QStringLiteral("Date\tEmployee\tClient\tCategory\tJob Name\tComment\tHours\tRate\tCharge\t\r"
                           "01022005\tMurphy\tacme\tAudit\t N/A\twork\t7.50\t50.00\t375.00\t2\r"
                           "04012005\tMurphy\tacme\tAudit\t N/A\twork\t0.50\t50.00\t25.00\t4\r"
                           "\t\t\tTotals\t\t\t8.00\t\t400.00\t");
        // In the text, cells are parted by tabs and rows by a carriage return. The tenth column,
        // the record number, has an empty heading, so the heading row ends in a tab, and so does
        // the totals row.
        const QMimeData* data = QApplication::clipboard()->mimeData();
        QVERIFY(data);
        QCOMPARE(data->text(), expected);
        QVERIFY(data->hasHtml());
        QVERIFY(data->html().contains(QStringLiteral(">375.00</td>")));
        QVERIFY(data->html().contains(QStringLiteral("sdval=\"38384\"")));
        QCOMPARE(m_shell->scripted.lastMessage().text,
                 std::string("The contents of this report are now on the clipboard ready to be pasted"));
        QCOMPARE(m_shell->scripted.lastMessage().title, std::string("Zolva"));
    }

    // Read back as a paste target reads HTML: the client cell of a summary row gives the
    // client's name, as the grid shows it; the figures stay figures.
    void clipboardHtmlOfASummaryGivesTheClientsName()
    {
        ReportsWindow* w = open();
        click(w, "CmdReport");
        click(w, "Command1");
        click(w, "Command3");
        QTextDocument doc;
        doc.setHtml(QApplication::clipboard()->mimeData()->html());
        QTextTable* table = nullptr;
        // A table in a QTextDocument is a child frame of the root frame, so the first child that
        // casts to QTextTable is taken. If none does, table is null after the loop, and the check
        // that follows stops the test before the lambda can use it.
        for (QTextFrame* f : doc.rootFrame()->childFrames())
            if ((table = qobject_cast<QTextTable*>(f)))
                break;
        QVERIFY(table);
        const auto cellText = [table](int r, int c) {
            const QTextTableCell cell = table->cellAt(r, c);
            QTextCursor cursor = cell.firstCursorPosition();
            // Selects from the first to the last cursor position of the cell, which gives the
            // cell's text alone.
            cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            return cursor.selectedText();
        };
        // The grid cell behind this also carries blanks and the client number; the HTML must give
        // just the name. Row 4 below is the totals row, after the three clients.
        QCOMPARE(cellText(1, 2), QStringLiteral("acme"));
        QCOMPARE(cellText(1, 6), QStringLiteral("8.00"));
        QCOMPARE(cellText(4, 3), QStringLiteral("Totals"));
    }

    // Whatever the action, a file another machine holds is named, so the user knows which
    // one to wait for; the deleted-lines file is named as itself, not as the entry file.
    void aFileHeldElsewhereIsNamedByEveryAction()
    {
        const std::filesystem::path kept = m_data->path() / "time01-deleted.dat";
        // Creates the file empty, since the holder needs a file that exists. Its name is the entry
        // file's with "-deleted" added, in the same directory.
        std::ofstream(kept, std::ios::binary).flush();
        const auto pressDelete = [this](ReportsWindow* w) {
            m_shell->scripted.messageAnswers = {MsgAnswer::Yes};
            QTest::keyClick(w->gridView(), Qt::Key_Delete);
        };
        const auto mark = [this](ReportsWindow* w) {
            m_shell->scripted.messageAnswers = {MsgAnswer::Ok};
            ctl<QCheckBox>(w, "chkTag")->click();
        };
        // Each case names the file that is held and the action to run meanwhile. Delete appears
        // twice because it depends on both files: with either one held, the message has to name
        // that one, and the entry file must stay as it was.
        const struct {
            const char* action;
            std::filesystem::path held;
            std::function<void(ReportsWindow*)> run;
        } cases[] = {
            {"report", m_file, [](ReportsWindow* w) { click(w, "CmdReport"); }},
            {"delete", m_file, pressDelete},
            {"delete, deleted lines held", kept, pressDelete},
            {"mark", m_file, mark},
            {"summary", m_file, [](ReportsWindow* w) { click(w, "Command1"); }},
            {"deleted entries", kept, [](ReportsWindow* w) { click(w, "CmdDeleted"); }},
        };
        ReportsWindow* w = open();
        const std::string before = fileBytes(m_file);
        for (const auto& c : cases) {
            // Makes the report afresh while nothing is held, so that delete and mark have listed
            // rows to work on. The messages are cleared afterwards, and what is checked then comes
            // from the action itself.
            click(w, "CmdReport");
            m_shell->scripted.messages.clear();
            {
                // The inner block releases the file before the next round makes its report and
                // before the bytes are compared at the end.
                test::FileHolder holder(c.held);
                QVERIFY(holder.holding());
                c.run(w);
            }
            QVERIFY2(!m_shell->scripted.messages.empty(), c.action);
            QCOMPARE(m_shell->scripted.lastMessage().text,
                     "File being used by another user. Try again in a few moments\r\rFile: " + c.held.string());
            QCOMPARE(m_shell->scripted.lastMessage().title, std::string("Message"));
            QCOMPARE(m_shell->scripted.busyDepth, 0);
        }
        QCOMPARE(fileBytes(m_file), before);
    }

    void markingTheListedEntries()
    {
        ReportsWindow* w = open();
        click(w, "CmdReport");
        auto* tag = ctl<QCheckBox>(w, "chkTag");
        QVERIFY(tag->isVisible());
        auto& modal = m_shell->scripted;
        const std::string before = fileBytes(m_file);

        // Marking asks first. The box is tried three times, with the question cancelled, with the
        // file held and finally with success. After the first two it must be unticked again and
        // the file must have the same bytes, so a tick in the box stands for marks really written.
        modal.messageAnswers = {MsgAnswer::Cancel};
        tag->click();
        QCOMPARE(modal.lastMessage().title, std::string("Important"));
        QCOMPARE(modal.lastMessage().icon, MsgIcon::Critical);
        QCOMPARE(modal.lastMessage().buttons, MsgButtons::OkCancel);
        QVERIFY(!tag->isChecked());
        QCOMPARE(fileBytes(m_file), before);

        {
            test::FileHolder holder(m_file);
            QVERIFY(holder.holding());
            modal.messageAnswers = {MsgAnswer::Ok};
            tag->click();
            QCOMPARE(modal.lastMessage().text,
                     "File being used by another user. Try again in a few moments\r\rFile: " + m_file.string());
            QVERIFY(!tag->isChecked());
        }
        QCOMPARE(fileBytes(m_file), before);

        modal.messageAnswers = {MsgAnswer::Ok};
        tag->click();
        QCOMPARE(modal.lastMessage().text, std::string("Completed"));
        QCOMPARE(modal.lastMessage().title, std::string("Help"));
        QVERIFY(tag->isChecked());
        QCOMPARE(w->grid().entries().size(), std::size_t{0}); // the marked entries drop out
        std::vector<EntryRecord> records;
        QCOMPARE(readAllRecords(m_file, records), FileStatus::Ok);
        QCOMPARE(records.size(), std::size_t{5});
        for (const EntryRecord& r : records)
            QCOMPARE(r.Marked, std::int16_t{1});

        // Unticking does nothing; with nothing listed, ticking again marks nothing.
        tag->click();
        QVERIFY(!tag->isChecked());
        modal.messageAnswers = {MsgAnswer::Ok};
        tag->click();
        QCOMPARE(modal.lastMessage().text, std::string("No items were marked."));
    }

    void aRowThatNoLongerShowsItsRecordMarksNothing()
    {
        ReportsWindow* w = open();
        click(w, "CmdReport");
        // Another machine deletes the first line: every listed number now points one further.
        std::vector<EntryRecord> records;
        QCOMPARE(readAllRecords(m_file, records), FileStatus::Ok);
        // With the first record gone, number 1 now holds what was listed as 2, and number 5 no
        // longer exists. Marking by number alone would mark the wrong lines.
        records.erase(records.begin());
        std::filesystem::remove(m_file);
        for (const EntryRecord& r : records)
            QCOMPARE(appendRecord(m_file, r), FileStatus::Ok);
        const std::string before = fileBytes(m_file);
        m_shell->scripted.messageAnswers = {MsgAnswer::Ok};
        ctl<QCheckBox>(w, "chkTag")->click();
        // Message 0 is the question before marking, message 1 the refusal.
        QVERIFY(m_shell->scripted.texts().at(1).find("Nothing was marked") != std::string::npos);
        QCOMPARE(fileBytes(m_file), before);
        QVERIFY(!ctl<QCheckBox>(w, "chkTag")->isChecked());
        QCOMPARE(w->grid().entries().size(), std::size_t{4}); // the report was run again
    }

    void layoutFollowsTheWindowOnlyWhileMaximised()
    {
        ReportsWindow* w = open();
        QTRY_VERIFY(w->window()->isMaximized());
        // Works out a position or size as a share of the window's contents, rounded to whole
        // pixels: across takes the width, otherwise the height. In a window 1000 wide, 0.05 across
        // is 50.
        const auto at = [w](double f, bool across) {
            const QSize s = w->contentsRect().size();
            return qRound(f * (across ? s.width() : s.height()));
        };
        // Tried repeatedly, because maximising and the layout that follows may need several rounds
        // of the event loop. The checks after it can be made once, as the grid has its place by
        // then.
        QTRY_COMPARE(ctl<QWidget>(w, "Grid1")->geometry(),
                     QRect(at(0.05, true), at(0.2, false), at(0.9, true), at(0.6, false)));
        QCOMPARE(ctl<QWidget>(w, "CmdExit")->geometry(),
                 QRect(at(0.85, true), at(0.9, false), at(0.1, true), at(0.05, false)));
        QCOMPARE(ctl<QWidget>(w, "Combo2")->pos(), QPoint(at(0.2, true), at(0.04, false)));
        QCOMPARE(ctl<QWidget>(w, "Frame1")->pos(), QPoint(at(0.3, true), at(0.65, false)));

        w->showNormal();
        QTRY_VERIFY(!w->window()->isMaximized());
        const QRect grid = ctl<QWidget>(w, "Grid1")->geometry();
        // In a window of normal size the controls keep their places, so the grid must have exactly
        // the rectangle it had before the resize.
        w->resize(600, 500);
        QCOMPARE(ctl<QWidget>(w, "Grid1")->geometry(), grid);
    }

    void layoutNeverCutsAButtonCaption()
    {
        ReportsWindow* w = open();
        QTRY_VERIFY(w->window()->isMaximized());
        // sizeHint() is the width the button needs for its caption in the current font and style,
        // so this does not depend on fixed pixel numbers.
        for (const char* name : {"Command1", "Command2", "Command3", "CmdExit", "CmdPrint"}) {
            const auto* b = ctl<QPushButton>(w, name);
            QTRY_VERIFY2(b->width() >= b->sizeHint().width(), name);
        }
    }

    // Names as pasted from a word processor: the signs at 0x80-0x9F come at their own codes,
    // between "~" and the no-break space, and "ƒ" is no F; the chooser, a sort by client and
    // the screen summary all show this one order.
    void wordProcessorSignsSortAtTheirCodesInChooserSortAndSummary()
    {
        // The deciding character rises from name to name: Z is 0x5A, "~" 0x7E, "€" 0x80, "ƒ" 0x83,
        // the opening quote 0x93, the dash 0x96, "™" 0x99, "£" 0xA3 and "·" 0xB7. "Smith’s" comes
        // last because its sixth character is 0x92 where the others have a blank, 0x20.
        const std::vector<std::string> inOrder = {"Smith Z",      "Smith ~",       "Smith € Co",
                                                  "Smith ƒ",      "Smith “Q” Ltd", "Smith – Jones",
                                                  "Smith ™ Co",   "Smith £",       "Smith · Jones",
                                                  "Smith’s"};
        // Positions in inOrder, mixed so that neither file is already sorted. File record 1 gets
        // inOrder[6], "Smith ™ Co", and the entry for it gets client number 1, so the numbers go
        // on matching the positions in clients.dat. Each position must occur once, or the
        // comparisons below would miss a name.
        const std::vector<std::size_t> fileOrder = {6, 2, 9, 0, 4, 7, 1, 5, 3, 8};
        std::filesystem::remove("clients.dat");
        std::vector<Line> lines;
        for (std::size_t k = 0; k < fileOrder.size(); ++k) {
            const std::string& name = inOrder[fileOrder[k]];
            QCOMPARE(appendRecord("clients.dat", NameRecord{name, 0}), FileStatus::Ok);
            Line l = entry(20050101 + static_cast<int>(k), "", static_cast<int>(k) + 1, 1);
            l.client = name;
            lines.push_back(l);
        }
        test::writeEntries(m_file, lines);
        QStringList expected;
        for (const std::string& n : inOrder)
            expected << QString::fromStdString(n);

        ReportsWindow* w = open();
        auto* chooser = ctl<QComboBox>(w, "Combo1");
        QStringList chooserOrder;
        // Item 0 is not a client's name; a report made with it selected is not limited to one
        // client.
        for (int i = 1; i < chooser->count(); ++i)
            chooserOrder << chooser->itemText(i);
        QCOMPARE(chooserOrder, expected);

        click(w, "CmdReport");
        w->gridView()->horizontalHeader()->sectionClicked(kClientColumn);
        QCOMPARE(column(w, kClientColumn), expected.join(QLatin1Char('|')) + QLatin1Char('|'));

        click(w, "Command1");
        QStringList summaryOrder;
        // Rows with an empty client cell, here the totals, are left out, and ItemName() takes the
        // name from a cell that also carries the number.
        for (int r = 1; r < w->grid().rowCount(); ++r)
            if (const std::string item = w->grid().cellText(r, kClientColumn); !item.empty())
                summaryOrder << QString::fromStdString(ItemName(item));
        QCOMPARE(summaryOrder, expected);
    }

    // Only the final sums decide "too large": +1, +6e14, +2, +6e14, +3, -6e14 is a total
    // the report shows, as the summary does; one more +6e14 is not, and every row stays.
    void totalsMayPassTheRangeOnTheWay()
    {
        const double big = 600'000'000'000'000;
        // After the fourth entry the running charge is 1200000000000003, above the largest amount
        // of 922337203685477.58. The last entry brings it back to 600000000000006, which fits, so
        // the order of the entries must not decide whether the totals are shown.
        writeRecords({record("acme", 2, 0, 1), record("acme", 2, 0, big), record("Beta", 3, 0, 2),
                      record("Beta", 3, 0, big), record("Zeta Ltd", 1, 0, 3), record("acme", 2, 0, -big)});
        ReportsWindow* w = open();
        auto& modal = m_shell->scripted;
        click(w, "CmdReport");
        QCOMPARE(modal.texts(), std::vector<std::string>{});
        QCOMPARE(column(w, 8), QStringLiteral("1.00|600000000000000.00|2.00|600000000000000.00|3.00|"
                                              "-600000000000000.00|600000000000006.00"));
        QCOMPARE(totalsRow(w), QStringLiteral("0.00 600000000000006.00"));
        QVERIFY(ctl<QPushButton>(w, "CmdPrint")->isEnabled());
        const QString reportTotals = totalsRow(w);
        click(w, "Command1");
        QCOMPARE(modal.texts(), std::vector<std::string>{});
        QCOMPARE(totalsRow(w), reportTotals);

        writeRecords({record("acme", 2, 0, 1), record("acme", 2, 0, big), record("Beta", 3, 0, 2),
                      record("Beta", 3, 0, big), record("Zeta Ltd", 1, 0, 3), record("acme", 2, 0, -big),
                      record("Zeta Ltd", 1, 0, big)});
        // The seventh entry leaves the sum at 1200000000000006. This is about the totals alone:
        // all seven entries stay listed, and row 7 shows its own charge in full.
        click(w, "CmdReport");
        QCOMPARE(modal.texts(), std::vector<std::string>{"The total of these entries is too large to be shown."});
        QCOMPARE(totalsRow(w), QString());
        QCOMPARE(w->grid().entries().size(), std::size_t{7});
        QCOMPARE(w->grid().cellText(7, kChargeColumn), std::string("600000000000000.00"));
    }

    // A client list cut short: the summary gives the lines of clients it lacks a row of
    // their own per client number, so its grand totals are those of the report.
    void summaryListsClientsMissingFromTheListAndAgreesWithTheReport()
    {
        std::filesystem::remove("clients.dat");
        addNames("clients.dat", {"Zeta Ltd", "acme"});
        // The list now ends at number 2, so the client numbers 3 and 7 have no record in it.
        // Beta's two lines make 1.5 hours and 75.00. In all there are 2 + 1 + 4 + 3 + 0.5 = 10.5
        // hours and 100 + 50 + 200 + 150 + 25 = 525.00.
        writeRecords({record("acme", 2, 2, 100), record("Beta", 3, 1, 50), record("Zeta Ltd", 1, 4, 200),
                      record("Old client", 7, 3, 150), record("Beta", 3, 0.5, 25)});
        ReportsWindow* w = open();
        click(w, "CmdReport");
        const QString reportTotals = totalsRow(w);
        QCOMPARE(reportTotals, QStringLiteral("10.50 525.00"));

        click(w, "Command1");
        QStringList rows;
        for (int r = 1; r < w->grid().rowCount(); ++r)
            if (!w->grid().cellText(r, kClientColumn).empty())
                rows << QString::fromStdString(ItemName(w->grid().cellText(r, kClientColumn)) + " " +
                                           w->grid().cellText(r, kHoursColumn) + " " +
                                           w->grid().cellText(r, kChargeColumn));
        // Clients of the list come first, in alphabetical order, then the numbers it lacks, in
        // rising order. Such a row is labelled with the number and not with the name kept in the
        // entries, so "Old client" does not appear.
        QCOMPARE(rows, (QStringList{QStringLiteral("acme 2.00 100.00"), QStringLiteral("Zeta Ltd 4.00 200.00"),
                                    QStringLiteral("Client 3 (not in the list) 1.50 75.00"),
                                    QStringLiteral("Client 7 (not in the list) 3.00 150.00")}));
        QCOMPARE(totalsRow(w), reportTotals);
        QCOMPARE(ctl<QComboBox>(w, "Combo1")->currentIndex(), 0);

        auto& modal = m_shell->scripted;
        modal.printerAnswers = {true};
        click(w, "Command2");
        QCOMPARE(modal.printed->size(), std::size_t{1});
        const auto lines = lineTexts(modal.printed->back().pages.at(0));
        QVERIFY(std::find(lines.begin(), lines.end(), "Client 7 (not in the list)3.00150.00") != lines.end());
        QVERIFY(std::find(lines.begin(), lines.end(), "Totals10.50525.00") != lines.end());
    }

    // Older files fill unused name and comment fields with zero bytes: the grid, the
    // clipboard and the printout show them as blanks, in the field's width.
    void zeroFilledFieldsShowAsBlanksInGridClipboardAndPrintout()
    {
        std::string bytes;
        for (const Line& l : {entry(20050102, "acme", 2, 2), entry(20050103, "Beta", 3, 1)}) {
            std::string record = encode(test::entryOf(l));
            // The record is encoded normally and then overwritten at its field offsets. Each fill
            // keeps to the width of its field, so the length and the other fields stay as they
            // were.
            std::fill_n(record.begin() + entryoffset::Comment, kNameWidth, '\0');
            std::fill_n(record.begin() + entryoffset::JobName, kNameWidth, '\0');
            std::fill_n(record.begin() + entryoffset::CategoryName + 5, kNameWidth - 5, '\0'); // "Audit", then zeros
            bytes += record;
        }
        // A client list whose unused record is zero-filled too.
        std::filesystem::remove("clients.dat");
        addNames("clients.dat", {"Zeta Ltd", "acme"});
        {
            std::ofstream list("clients.dat", std::ios::binary | std::ios::app);
            // A list record is the name in kNameWidth bytes followed by the number in two, low
            // byte first: 3 here. The length 2 must be given, because a string made from the
            // literal alone would end at its zero byte.
            list << std::string(kNameWidth, '\0') << std::string("\x03\x00", 2);
        }
        {
            std::ofstream out(m_file, std::ios::binary | std::ios::trunc);
            out << bytes;
        }
        ReportsWindow* w = open();
        click(w, "CmdReport");
        const std::string blank(kNameWidth, ' ');
        const std::string audit = "Audit" + std::string(kNameWidth - 5, ' ');
        for (int r = 1; r <= 2; ++r) {
            QCOMPARE(w->grid().cellText(r, kCommentColumn), blank);
            QCOMPARE(w->grid().cellText(r, kJobColumn), blank);
            QCOMPARE(w->grid().cellText(r, kCategoryColumn), audit);
            // The heading is row 0 of the grid but not a row of the view's model, hence r - 1. The
            // model shows the text without its padding and hands out the full width for editing.
            const QModelIndex shown = w->gridView()->model()->index(r - 1, kCategoryColumn);
            QCOMPARE(shown.data(Qt::DisplayRole).toString(), QStringLiteral("Audit"));
            QCOMPARE(shown.data(Qt::EditRole).toString(), QString::fromStdString(audit));
        }
        w->gridView()->horizontalHeader()->sectionClicked(kCategoryColumn);
        // Both categories are the same, so sorting by them must leave the entries in their order.
        QCOMPARE(column(w, 9), QStringLiteral("1|2|"));

        click(w, "Command3");
        const QString copied = QApplication::clipboard()->mimeData()->text();
        QVERIFY(!copied.contains(QChar(0)));
        const QString row1 = copied.split(QLatin1Char('\r')).at(1);
        // Row 1 is the first entry after the headings; cells 3 to 5 are category, job name and
        // comment. The two zero-filled ones are copied as empty text.
        QCOMPARE(row1.split(QLatin1Char('\t')).mid(3, 3), (QStringList{QStringLiteral("Audit"), QString(), QString()}));

        auto& modal = m_shell->scripted;
        modal.printerAnswers = {true};
        click(w, "CmdPrint");
        QCOMPARE(modal.printed->size(), std::size_t{1});
        bool auditPrinted = false;
        for (const PrintLine& line : modal.printed->back().pages.at(0).lines)
            for (const PrintRun& run : line.runs) {
                QVERIFY2(run.text.find('\0') == std::string::npos, run.text.c_str());
                auditPrinted = auditPrinted || run.text == audit;
            }
        QVERIFY(auditPrinted);

        // The summary row of the zero-filled list record, on screen, copied and printed.
        writeRecords({test::entryOf(entry(20050104, "", 3, 1))});
        // The one entry belongs to client 3, the zero-filled list record. Its blank name sorts
        // before the others, so its summary row is row 1, made of the blank name in full width and
        // then the blanks and number that ItemText() adds.
        click(w, "Command1");
        QCOMPARE(w->grid().cellText(1, kClientColumn), blank + ItemText("", 3));
        click(w, "Command3");
        QVERIFY(!QApplication::clipboard()->mimeData()->text().contains(QChar(0)));
        modal.printerAnswers = {true};
        click(w, "Command2");
        for (const PrintLine& line : modal.printed->back().pages.at(0).lines)
            for (const PrintRun& run : line.runs)
                QVERIFY2(run.text.find('\0') == std::string::npos, run.text.c_str());
    }

    // Escape is pressed to back out of things: on the summary button it ends the program only
    // once the user says so.
    void escapeOnTheSummaryButtonEndsTheProgramOnlyWhenTheUserSaysSo()
    {
        auto& modal = m_shell->scripted;
        ReportsWindow* w = open();
        QTest::keyClick(ctl<QPushButton>(w, "Command1"), Qt::Key_Escape); // the default: No
        QCOMPARE(m_shell->endCalls, 0);
        QCOMPARE(modal.messages.size(), std::size_t{1});
        QCOMPARE(modal.messages.back().text, std::string("End the Horavia program?"));
        QCOMPARE(modal.messages.back().buttons, MsgButtons::YesNo);
        // The second Escape is answered with Yes and ends the program once. Escape on Command2
        // must then neither ask nor end anything, so both counts stay as they are.
        modal.messageAnswers = {MsgAnswer::Yes};
        QTest::keyClick(ctl<QPushButton>(w, "Command1"), Qt::Key_Escape);
        QCOMPARE(m_shell->endCalls, 1);
        QTest::keyClick(ctl<QPushButton>(w, "Command2"), Qt::Key_Escape); // other buttons: nothing
        QCOMPARE(m_shell->endCalls, 1);
        QCOMPARE(modal.messages.size(), std::size_t{2});
    }
};

// Supplies main() with a QApplication. The class with Q_OBJECT is defined in this .cpp and not in
// a header, so the code moc makes for it has to be included after it.
QTEST_MAIN(ReportActionsTest)
#include "reportactions_test.moc"
