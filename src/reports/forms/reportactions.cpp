/*
 * Carries out the Reports window's printing, previewing, alpha summary, copying and marking, and
 * places its controls when it is maximized. A summary is one walk by runAlphaSummary() over the
 * clients, which reports back through a WindowProgress; those calls move the client chooser, show
 * progress and pump events, so clicks arrive while the summary's handler is still running.
 * beginSummary() and endSummary() must therefore enclose the walk. Meanwhile m_running refuses a
 * second summary, m_cancel asks the walk to stop, and m_closeAsked puts off closing the window
 * until the walk has ended.
 */
#include "reportactions.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>
#include <QTableView>

#include "records/forms/formkit.h"
#include "records/forms/shell.h"
#include "records/numbers.h"
#include "records/text.h"
#include "reports/clipboardtable.h"
#include "reports/marking.h"
#include "reports/reportprint.h"
#include "reports/reportslayout.h"
#include "timesheet/posting.h"
#include "reportswindow.h"

namespace horavia {
namespace {

constexpr const char* kInUse = "File being used by another user. Try again in a few moments";
constexpr const char* kMessageTitle = "Message";
constexpr const char* kProgramTitle = "Horavia";

int twipsToPixels(int twips, const QWidget* w)
{
    // Multiplied before dividing, since integer division drops the remainder: 1500 twips at 96
    // dots per inch give 1500 * 96 / 1440 = 100 pixels, while dividing first would give 96.
    return twips * w->logicalDpiX() / kTwipsPerInch;
}

// Exact, whatever the size: a double would show other figures above 10^13.
std::string amount(Currency c)
{
    return amountText(c);
}

} // namespace

// The window is the parent, so this object is deleted with it and needs no other owner.
ReportActions::ReportActions(ReportsWindow& window) : QObject(&window), m_window(window)
{
    connect(window.printButton(), &QPushButton::clicked, this, &ReportActions::printReport);
    connect(window.previewButton(), &QPushButton::clicked, this, &ReportActions::previewReport);
    connect(window.summaryScreenButton(), &QPushButton::clicked, this, &ReportActions::showAlphaSummary);
    connect(window.summaryPrintButton(), &QPushButton::clicked, this, &ReportActions::printAlphaSummary);
    connect(window.summaryPreviewButton(), &QPushButton::clicked, this, &ReportActions::previewAlphaSummary);
    // Each Preview is usable exactly when the printout beside it is.
    window.printButton()->installEventFilter(this);
    window.summaryPrintButton()->installEventFilter(this);
    connect(window.clipboardButton(), &QPushButton::clicked, this, &ReportActions::copyReportToClipboard);
    // clicked, unlike toggled, is not sent when code changes the box, so the marking question
    // comes from the user's tick alone.
    connect(window.markBox(), &QCheckBox::clicked, this, &ReportActions::markReportEntries);
    // Sets the flag and no more; the walk stops when it next asks cancelRequested().
    connect(window.summaryCancel(), &QPushButton::clicked, this, [this] { m_cancel = true; });
    // This filter catches Escape on the button; the one on the window itself catches its resizing.
    window.summaryScreenButton()->installEventFilter(this);
    window.installEventFilter(this);

    connect(window.gridView()->model(), &QAbstractItemModel::modelReset, this, &ReportActions::fitSumColumns);

    // The progress panel: a black bar under a centred bold white percentage.
    QFrame* panel = window.summaryPanel();
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, QColor(68, 151, 211));
    panel->setPalette(p);
    QLabel* bar = window.summaryBar();
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Window, Qt::black);
    bar->setPalette(barPalette);
    QLabel* percent = window.summaryPercent();
    QFont bold = percent->font();
    bold.setBold(true);
    percent->setFont(bold);
    percent->setAlignment(Qt::AlignCenter);
    QPalette textPalette = percent->palette();
    textPalette.setColor(QPalette::WindowText, Qt::white);
    percent->setPalette(textPalette);
    // The panel leaves 10 pixels on each side of the full bar, and the cancel button is centred in
    // it: a bar of 300 pixels gives a panel of 320, and a button 80 wide goes to x 120.
    const int barWidth = twipsToPixels(kProgressBarTwips, panel);
    panel->resize(barWidth + 20, panel->height());
    // The bar starts with no width and showProgress() widens it. The percentage covers the bar's
    // whole range, so it must be raised or the growing bar would hide it.
    bar->setGeometry(10, 14, 0, 24);
    percent->setGeometry(10, 14, barWidth, 24);
    percent->raise();
    window.summaryCancel()->move((barWidth + 20 - window.summaryCancel()->width()) / 2, 52);
}

void ReportActions::fitSumColumns()
{
    // At their design widths a large total lost its first digits (")1660.67"); the sum
    // columns widen to what they hold, and never narrow, so a width the user gave stays.
    // A summary changes the grid at every client; it is measured once, when it ends.
    if (m_running)
        return;
    QTableView* view = m_window.gridView();
    const ReportGrid& grid = m_window.grid();
    const QFontMetrics metrics(view->font());
    // Room on both sides of the text, plus two pixels: a style margin of 2 gives 2 * (2 + 1) + 2 =
    // 8.
    const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) + 2;
    // A summary or a short report is measured whole; of a long one the totals row, which
    // is what grows with it, so a million rows are not measured at every change.
    constexpr int kMeasuredWhole = 2000;
    // Row 0 is not measured. With 2001 rows, last is 2000 and rows 1 to 2000 are measured; with
    // 2002 rows, row 2001 alone is. An empty grid gives last = -1, and the loop does not run.
    const int last = grid.rowCount() - 1;
    const int first = last <= kMeasuredWhole ? 1 : last;
    for (int column : {kHoursColumn, kChargeColumn}) {
        int width = view->columnWidth(column);
        for (int row = std::max(first, 1); row <= last; ++row)
            width = std::max(width, metrics.horizontalAdvance(qs(trimSpaces(grid.cellText(row, column)))) + margin);
        view->setColumnWidth(column, width);
    }
}

// Prints under a busy guard and tells the user of an error; an error number of 0 means there is
// nothing to tell.
void ReportActions::sendToPrinter(PrintTarget& target, const PrintDocument& document)
{
    ModalService& modal = m_window.shell().modal();
    const BusyGuard busy(modal);
    const PrintOutcome outcome = target.print(document);
    if (outcome.errorNumber != 0)
        modal.inform("Error: " + std::to_string(outcome.errorNumber) + " " + outcome.description, kProgramTitle);
}

void ReportActions::printReport()
{
    ModalService& modal = m_window.shell().modal();
    std::unique_ptr<PrintTarget> target;
    {
        // The guard covers the printer choice alone; sendToPrinter() takes its own for the
        // printing.
        const BusyGuard busy(modal);
        target = modal.printerSetup(true);
    }
    if (!target)
        return; // cancelled: nothing to say
    // The document is made from the current selection and the grid as it stands; previewReport()
    // builds it the same way, so both give the same pages.
    sendToPrinter(*target, reportPrintout(m_window.selection(), m_window.grid()));
}

void ReportActions::previewReport()
{
    m_window.shell().modal().printPreview(reportPrintout(m_window.selection(), m_window.grid()));
}

// Puts the window into its summary state. Since the walk pumps events, the choosers and buttons
// are disabled so that the user cannot alter the selection or start other work in the middle of
// it.
void ReportActions::beginSummary()
{
    m_running = true;
    // Cleared here, or a Cancel from an earlier summary would stop this one at once.
    m_cancel = false;
    m_window.markBox()->hide();
    m_window.summaryPercent()->clear();
    m_window.summaryBar()->resize(0, m_window.summaryBar()->height());
    m_window.summaryPanel()->show();
    m_window.summaryPanel()->raise();
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_window.clientChooser(), m_window.employeeChooser(), m_window.categoryChooser(), m_window.jobChooser(),
             m_window.fromBox(), m_window.toBox(), m_window.summaryScreenButton(), m_window.summaryPrintButton(),
             m_window.clipboardButton(), m_window.exportButton(), m_window.reportButton(), m_window.printButton()})
        w->setEnabled(false);
    m_window.shell().modal().beginBusy();
}

// Must run on every path that follows beginSummary(), an early return included: otherwise the
// controls stay disabled, the busy state stays on and m_running refuses each later summary.
void ReportActions::endSummary()
{
    m_window.shell().modal().endBusy();
    m_window.summaryPanel()->hide();
    // "Printout" stays disabled: it only ever prints an On Screen report.
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_window.clientChooser(), m_window.employeeChooser(), m_window.categoryChooser(), m_window.jobChooser(),
             m_window.fromBox(), m_window.toBox(), m_window.summaryScreenButton(), m_window.summaryPrintButton(),
             m_window.clipboardButton(), m_window.exportButton(), m_window.reportButton()})
        w->setEnabled(true);
    m_running = false;
}

std::vector<std::string> ReportActions::clientItems() const
{
    std::vector<std::string> items;
    const QComboBox* chooser = m_window.clientChooser();
    // Index 0 is left out, being the entry chooseClient(0) returns to rather than a client to
    // walk. The first item therefore comes from chooser index 1.
    for (int i = 1; i < chooser->count(); ++i)
        items.push_back(ss(chooser->itemData(i).toString()));
    return items;
}

void ReportActions::chooseClient(std::size_t k)
{
    // The chooser's own signal sets or clears its filter flag.
    m_window.clientChooser()->setCurrentIndex(static_cast<int>(k));
}

void ReportActions::showProgress(int percent, int barTwips)
{
    m_window.summaryPercent()->setText(QString::number(percent) + QLatin1Char('%'));
    m_window.summaryBar()->resize(twipsToPixels(barTwips, m_window.summaryBar()), m_window.summaryBar()->height());
    // Clicks on Cancel are handled in here, so m_cancel and m_closeAsked may have changed when
    // this returns.
    m_window.shell().modal().pumpEvents();
}

// For closing during a summary, whose handler still uses the window. The walk is asked to stop,
// and closeIfAsked() does the closing after endSummary().
void ReportActions::closeWhenStopped()
{
    m_cancel = true;
    m_closeAsked = true;
}

bool ReportActions::closeIfAsked()
{
    // Reads and clears the request in one step, so it is acted on once. On true the caller must
    // return without showing anything more.
    if (!std::exchange(m_closeAsked, false))
        return false;
    // The window goes once this handler has returned: closing only schedules its deletion.
    m_window.closeReports();
    return true;
}

std::string ReportActions::entryFileNamed() const
{
    return "\r\rFile: " + fileShown(m_window.entryFile());
}

// True tells the caller that the run gave no usable result. A walk the user cancelled is no
// failure here: with status Ok it returns false, and the caller looks at run.cancelled itself.
bool ReportActions::reportFailure(const SummaryRun& run)
{
    ModalService& modal = m_window.shell().modal();
    switch (run.status) {
    case SummaryStatus::Ok:
        return false;
    case SummaryStatus::InUse:
        modal.inform(kInUse + entryFileNamed(), kMessageTitle);
        return true;
    case SummaryStatus::Failed:
        modal.inform("The entry file could not be read: " + run.error + entryFileNamed(), "Error",
                     MsgIcon::Exclamation);
        return true;
    case SummaryStatus::TooLarge:
        modal.inform(run.error, kMessageTitle, MsgIcon::Exclamation);
        return true;
    }
    // Reached only by a status that matches no case, which then counts as a failure.
    return true;
}

namespace {

// The walk as the window shows it; the screen summary also writes its rows as it goes.
class WindowProgress final : public SummaryProgress {
public:
    WindowProgress(const std::function<void(std::size_t)>& choose, const bool& cancel,
                   const std::function<void(int, int)>& show)
        : m_choose(choose), m_cancel(cancel), m_show(show)
    {
    }
    // Both hooks may stay empty, as they do for the printed summary; calling an empty
    // std::function throws, so each is tested before use.
    std::function<void(std::size_t)> onStarting;
    std::function<void(const SummaryLine&)> onListed;

    void clientStarting(std::size_t k, std::size_t listed) override
    {
        if (onStarting)
            onStarting(listed);
        (void)k;
    }
    void chooseClient(std::size_t k) override { m_choose(k); }
    bool cancelRequested() override { return m_cancel; }
    void showProgress(int percent, int barTwips) override { m_show(percent, barTwips); }
    void clientListed(const SummaryLine& line) override
    {
        if (onListed)
            onListed(line);
    }

private:
    std::function<void(std::size_t)> m_choose;
    // A reference to the flag in ReportActions: a click during pumpEvents() sets that flag, and a
    // copy taken at the start would not show it.
    const bool& m_cancel;
    std::function<void(int, int)> m_show;
};

} // namespace

// Fills the grid while the walk goes on, so clients appear as they are found. A cancelled walk
// leaves the rows listed so far, without a Totals row.
void ReportActions::showAlphaSummary()
{
    if (m_running)
        return;
    ReportGrid& grid = m_window.grid();
    grid.ClearSortKeys();
    beginSummary();
    // Taken before the walk starts moving the client chooser, so the filters are those the user
    // chose.
    const ReportSelection selection = m_window.selection();
    grid.clear();
    m_window.gridChanged();
    int listed = 0;
    WindowProgress progress([this](std::size_t k) { chooseClient(k); }, m_cancel,
                            [this](int percent, int twips) {
                                // The table is told of the new rows before showProgress() pumps
                                // events, so they can be painted in the same step.
                                m_window.gridChanged();
                                showProgress(percent, twips);
                            });
    // Room for the next client and the totals: with 4 clients listed there are 7 rows, 0 to 6, so
    // a fifth client goes into row 5 and Totals into row 6.
    progress.onStarting = [&grid](std::size_t listedSoFar) { grid.setRowCount(static_cast<int>(listedSoFar) + 3); };
    progress.onListed = [&grid, &listed](const SummaryLine& line) {
        // Counted before the cells are written, so the first client goes into row 1.
        ++listed;
        grid.setCell(listed, kClientColumn, line.itemText);
        grid.setCell(listed, kHoursColumn, amount(line.hours));
        grid.setCell(listed, kChargeColumn, amount(line.charge));
    };
    const SummaryRun run =
        m_window.entryFile().empty()
            ? SummaryRun{SummaryStatus::Failed, "no entry file was chosen", false, 0, {}, {}, {}}
            : runAlphaSummary(m_window.entryFile(), summaryFilters(selection), clientItems(), progress);
    if (run.status == SummaryStatus::Ok && !run.cancelled) {
        // Totals go right below the last client: after 12 clients they are in row 13, which needs
        // 14 rows. max() keeps the rows already there.
        const int totals = listed + 1;
        grid.setRowCount(std::max(grid.rowCount(), totals + 1));
        grid.setCell(totals, kCategoryColumn, "Totals");
        grid.setCell(totals, kHoursColumn, amount(run.totalHours));
        grid.setCell(totals, kChargeColumn, amount(run.totalCharge));
        chooseClient(0);
    }
    if (run.status == SummaryStatus::TooLarge)
        chooseClient(0); // the walk was stopped by the figures, not by the user
    m_window.gridChanged();
    // The grid change just before this does not fit the columns, since m_running is still set.
    // Once it is cleared, the one call to fitSumColumns() below measures the finished table. If
    // closing was asked for, both the fitting and any failure message are skipped.
    endSummary();
    if (closeIfAsked())
        return;
    fitSumColumns();
    reportFailure(run);
}

// Gathers the whole summary first and then prints or previews it. Unlike the screen summary, it
// leaves the grid alone and puts the client chooser back to index 0 however the walk ended.
void ReportActions::runPrintedSummary(bool preview)
{
    if (m_running)
        return;
    ModalService& modal = m_window.shell().modal();
    beginSummary();
    std::unique_ptr<PrintTarget> target;
    if (!preview) {
        // The printer is chosen before the walk, so backing out costs no reading of the file. The
        // summary state is already on, so this return has to undo it.
        target = modal.printerSetup(false);
        if (!target) {
            chooseClient(0);
            endSummary();
            return;
        }
    }
    const ReportSelection selection = m_window.selection();
    WindowProgress progress([this](std::size_t k) { chooseClient(k); }, m_cancel,
                            [this](int percent, int twips) { showProgress(percent, twips); });
    const SummaryRun run =
        m_window.entryFile().empty()
            ? SummaryRun{SummaryStatus::Failed, "no entry file was chosen", false, 0, {}, {}, {}}
            : runAlphaSummary(m_window.entryFile(), summaryFilters(selection), clientItems(), progress);
    chooseClient(0);
    endSummary();
    // Closing the window abandons the printout as well: nothing is left to show it over.
    if (closeIfAsked() || reportFailure(run))
        return;
    std::vector<SummaryPrintLine> lines;
    for (const SummaryLine& l : run.lines)
        lines.push_back({l.itemText, l.hours, l.charge});
    std::optional<SummaryPrintLine> totals;
    // A cancelled walk is still printed with the clients found so far, but without Totals, as the
    // sums would not cover all the clients.
    if (!run.cancelled)
        totals = SummaryPrintLine{"Totals", run.totalHours, run.totalCharge};
    const PrintDocument document = alphaSummaryPrintout(selection, lines, totals);
    // target is null here only for a preview, since a cancelled printer choice has already
    // returned.
    if (target)
        sendToPrinter(*target, document);
    else
        modal.printPreview(document);
}

void ReportActions::copyReportToClipboard()
{
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    auto* data = new QMimeData;
    data->setText(qs(clipboardText(m_window.grid())));
    // A second format of the same table, so spreadsheets paste figures as numbers.
    data->setHtml(qs(clipboardHtml(m_window.grid())));
    // The clipboard takes ownership of data, so it is not deleted here.
    clipboard->setMimeData(data);
    m_window.shell().modal().inform(kCopiedMessage, kCopiedTitle);
}

// Marks the entries listed in the grid, after a confirmation. Unticking the box does nothing to
// the file.
void ReportActions::markReportEntries(bool ticked)
{
    if (!ticked)
        return;
    ModalService& modal = m_window.shell().modal();
    QCheckBox* box = m_window.markBox();
    // Takes the tick back with the box's signals blocked, so nothing connected to it takes the
    // change for the user's.
    const auto untick = [box] {
        const QSignalBlocker block(box);
        box->setChecked(false);
    };
    const MsgAnswer answer =
        modal.message(MessageRequest{kMarkQuestion, kMarkQuestionTitle, MsgIcon::Critical, MsgButtons::OkCancel, 0});
    if (answer != MsgAnswer::Ok) {
        untick();
        return;
    }
    MarkResult result;
    {
        const BusyGuard busy(modal);
        result = markEntries(m_window.entryFile(), m_window.grid());
    }
    switch (result.status) {
    // The report is rerun before the message, so the new marks are already on screen behind it.
    // This case and NoneListed do not untick the box here.
    case MarkStatus::Marked:
        m_window.rerunReport();
        modal.inform(kMarkDone, kMarkDoneTitle);
        break;
    case MarkStatus::NoneListed:
        modal.inform(kMarkNone, kMarkDoneTitle);
        break;
    case MarkStatus::InUse:
        untick();
        modal.inform(kInUse + entryFileNamed(), kMessageTitle);
        break;
    case MarkStatus::Stale:
        untick();
        modal.inform(kMarkStale, kMessageTitle);
        // Here the message comes first, so the user learns why before the rows are replaced.
        m_window.rerunReport();
        break;
    case MarkStatus::Failed:
        untick();
        modal.inform(kMarkFailed + result.error + entryFileNamed(), kMessageTitle, MsgIcon::Exclamation);
        break;
    }
}

void ReportActions::layoutReportsWindow()
{
    const QWidget* frame = m_window.window();
    // The rules apply to a maximized window; at other sizes the controls stay where they are.
    if (!frame->isMaximized())
        return;
    const QRect inner = m_window.contentsRect();
    for (const LayoutRule& rule : reportsLayout()) {
        auto* control = m_window.findChild<QWidget*>(QString::fromLatin1(rule.control));
        // A rule whose control is not found in the window is skipped, and the rest still apply.
        if (!control)
            continue;
        const QRect g = control->geometry();
        LayoutRect r =
            placeControl(rule, inner.width(), inner.height(), LayoutRect{g.x(), g.y(), g.width(), g.height()});
        // A tenth of a small screen is narrower than "Alpha Summary- Screen": a button keeps
        // room for its whole caption.
        if (qobject_cast<QPushButton*>(control))
            r.width = std::max(r.width, control->sizeHint().width());
        control->setGeometry(r.left, r.top, r.width, r.height);
    }
    // Must come after the loop, since it measures against the buttons' new places.
    fitMarkBox(inner.width(), inner.height());
}

void ReportActions::fitMarkBox(int width, int height)
{
    // The marking box's long caption ran past the window's right edge and over "Close" at
    // high scaling: it moves left as far as it must, and up to clear the lower buttons.
    QCheckBox* box = m_window.markBox();
    const int margin = static_cast<int>(std::lround(0.05 * width));
    // In a window 1000 wide the margin is 50. A box at x 700 needing 400 moves left to 550 and
    // keeps its width; one needing 1200 stops at the left margin, 50, and is cut to 900.
    QRect r(box->pos(), box->sizeHint());
    if (r.right() > width - margin)
        r.moveLeft(std::max(margin, width - margin - r.width()));
    r.setWidth(std::min(r.width(), width - margin - r.left()));
    int buttonsTop = height;
    for (const QPushButton* b : {m_window.summaryScreenButton(), m_window.summaryPrintButton(),
                                 m_window.clipboardButton(), m_window.closeButton()})
        if (b->geometry().intersects(QRect(r.left(), 0, r.width(), height)))
            buttonsTop = std::min(buttonsTop, b->y());
    if (r.bottom() >= buttonsTop)
        r.moveTop(std::max(0, buttonsTop - r.height() - 2));
    box->setGeometry(r);
    // What the box cannot show on a narrow window is read in full from its tip.
    box->setToolTip(r.width() < box->sizeHint().width() ? box->text() : QString());
}

// Watches the window and three of its buttons. Events are passed on to their receiver, except
// Escape on the summary screen button.
bool ReportActions::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_window && event->type() == QEvent::Resize) {
        layoutReportsWindow();
    } else if (event->type() == QEvent::EnabledChange &&
               (watched == m_window.printButton() || watched == m_window.summaryPrintButton())) {
        auto* printout = static_cast<QWidget*>(watched);
        QPushButton* preview =
            watched == m_window.printButton() ? m_window.previewButton() : m_window.summaryPreviewButton();
        // Qt sends EnabledChange after the state has changed, so isEnabled() gives the new one.
        // Code that enables or disables a printout button need not touch its preview.
        preview->setEnabled(printout->isEnabled());
    } else if (watched == m_window.summaryScreenButton() && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Escape here ends the program, as File, Exit does; as it is pressed to back out of
        // things, the user is asked first.
        if (m_window.shell().modal().message({"End the Horavia program?", "Horavia", MsgIcon::Question,
                                              MsgButtons::YesNo, 1}) == MsgAnswer::Yes)
            m_window.shell().endProgram();
        // The key is used up whichever answer was given, so Escape has no further effect.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace horavia
