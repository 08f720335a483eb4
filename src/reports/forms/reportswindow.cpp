#include "reportswindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include "deletedentrieswindow.h"
#include "records/forms/formkit.h"
#include "records/forms/shell.h"
#include "records/itemtext.h"
#include "records/modal.h"
#include "records/recordfile.h"
#include "records/text.h"
#include "reportactions.h"
#include "reportexportaction.h"
#include "reportgridmodel.h"
#include "reports/reportdelete.h"
#include "reports/reportsort.h"
#include "timesheet/posting.h"

namespace horavia {
namespace {

const QColor kReportsColour(68, 151, 211);
// The shortest time between two moves of the On Screen progress bar.
constexpr qint64 kProgressStepMs = 100;
constexpr const char* kOpenFailedOnScreen =
    "The timesheet file could not be opened when this window opened. Click on Close and try again in a few moments.";

QPushButton* button(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const char* caption)
{
    auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setAutoFillBackground(true);
    QPalette p = c->palette();
    // A button fills its background from the Button role and a style may draw its caption in
    // either text role: all are fixed, or a dark style put black on dark grey.
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Button})
        p.setColor(role, kReportsColour);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText})
        p.setColor(role, Qt::black); // the colour fixed, so its text is too
    c->setPalette(p);
    return c;
}

// Focus changes the user makes inside the window; not those of a window coming or going.
bool movedByUser(const QFocusEvent* e)
{
    return e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason;
}

// The view's current cell as the grid's row (heading row 0 is the header, so data rows
// start at 1).
int gridRowOf(const QModelIndex& index)
{
    return index.isValid() ? index.row() + 1 : -1;
}

} // namespace

ReportsWindow::ReportsWindow(Shell& shell) : m_shell(shell)
{
    setObjectName(QStringLiteral("FrmReports"));
    setWindowTitle(QStringLiteral("Reports"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, kReportsColour);
    // Black reads on the fixed blue whatever the desktop's style (a dark style's light text
    // did not); the labels inherit it.
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    buildControls();
    arrangeControls();
    // The printout, summaries, clipboard, marking and layout behind the lower buttons.
    m_actions = new ReportActions(*this);
    // Deleted lines are kept and can be put back from here.
    addDeletedEntriesButton(*this);
}

void ReportsWindow::buildControls()
{
    const char* chooserNames[] = {"Combo1", "Combo2", "Combo3", "Combo4"};
    const char* chooserLabels[] = {"Client", "Employee", "Category", "Job Name"};
    for (int i = 0; i < 4; ++i) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(chooserNames[i]));
        c->setEditable(false);
        c->setMaxVisibleItems(20);
        m_choosers[static_cast<std::size_t>(i)] = c;
        auto* l = new QLabel(QString::fromLatin1(chooserLabels[i]), this);
        l->setObjectName(QStringLiteral("Label%1").arg(i + 3));
        labelFor(l, c);
        m_labels[static_cast<std::size_t>(i + 2)] = l;
        connect(c, &QComboBox::currentIndexChanged, this, [this, i] { chooserChanged(i); });
        EnterAsTab(c);
    }

    m_from = new QLineEdit(QStringLiteral("01011999"), this);
    m_from->setObjectName(QStringLiteral("Text1"));
    m_to = new QLineEdit(QStringLiteral("31122050"), this);
    m_to->setObjectName(QStringLiteral("Text2"));
    const char* dateLabels[] = {"From", "To"};
    QLineEdit* dateBoxes[] = {m_from, m_to};
    for (int i = 0; i < 2; ++i) {
        QLineEdit* box = dateBoxes[i];
        box->setMaxLength(8);
        box->installEventFilter(this);
        EnterAsTab(box);
        auto* l = new QLabel(QString::fromLatin1(dateLabels[i]), this);
        l->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        labelFor(l, box);
        m_labels[static_cast<std::size_t>(i)] = l;
    }

    m_ignoreInvoices = checkBox(this, "chkIgnoreInvoices", "Ignore Invoices");
    m_invoicesOnly = checkBox(this, "chkInvoices", "Show Invoices Only");
    m_report = button(this, "CmdReport", "On Screen");
    m_print = button(this, "CmdPrint", "Printout");
    m_print->setEnabled(false);
    // Follows "Printout": it shows what Printout would print.
    m_preview = button(this, "CmdPreview", "Pre&view");
    m_preview->setAccessibleName(QStringLiteral("Preview the printout"));
    m_preview->setEnabled(false);
    m_summaryScreen = button(this, "Command1", "Alpha Summary- Screen");
    m_summaryPrint = button(this, "Command2", "Alpha Summary - Printout");
    m_summaryPreview = button(this, "CmdSummaryPreview", "Alpha Summary - Previe&w");
    m_clipboard = button(this, "Command3", "Copy to Clipboard");
    m_export = button(this, "cmdExport", "&Export...");
    m_export->setAccessibleName(QStringLiteral("Export"));
    // Usable once the window has opened.
    for (QPushButton* b : {m_summaryScreen, m_summaryPrint, m_summaryPreview, m_clipboard, m_export})
        b->setEnabled(false);
    m_exit = button(this, "CmdExit", "Close");

    m_sortHint = new QLabel(QStringLiteral("Click on column to sort"), this);
    m_sortHint->setObjectName(QStringLiteral("Label9"));
    QFont italic = m_sortHint->font();
    italic.setItalic(true);
    m_sortHint->setFont(italic);

    m_model = new ReportGridModel(m_grid, this);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("Grid1"));
    m_view->setAccessibleName(QStringLiteral("Report"));
    m_view->setModel(m_model);
    // Tab and Shift+Tab move on to the window's other controls; arrows move in the grid.
    m_view->setTabKeyNavigation(false);
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    // The whole line is marked, so the user sees which entry Delete acts on.
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(false);
    // The columns keep their design widths in twips: a grid-sized font, cut rather than
    // elided, and the record-number column as narrow as it was meant to be.
    QFont gridFont = m_view->font();
    gridFont.setPointSize(8);
    m_view->setFont(gridFont);
    m_view->setTextElideMode(Qt::ElideNone);
    m_view->horizontalHeader()->setMinimumSectionSize(1);
    // Every row has the same height, so the view never measures a million rows.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(QFontMetrics(gridFont).height() + 4);
    const double dpi = logicalDpiX();
    for (int c = 0; c < kReportColumns; ++c)
        m_view->setColumnWidth(c, reportColumnPixels(c, dpi));
    m_view->installEventFilter(this);
    // Only a heading sorts: a click in a row selects it, and re-sorting under the cursor would
    // put another entry there for the Delete key.
    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { gridClicked(0, column); });

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setTextVisible(false);
    m_progress->hide();

    m_tag =
        checkBox(this, "chkTag", "Click here to mark the above entries so that they do not appear in future reports");
    m_tag->hide();

    m_summaryPanel = new QFrame(this);
    m_summaryPanel->setObjectName(QStringLiteral("Frame1"));
    m_summaryPanel->setFrameShape(QFrame::Box);
    m_summaryPercent = new QLabel(m_summaryPanel);
    m_summaryPercent->setObjectName(QStringLiteral("Label7"));
    m_summaryBar = new QLabel(m_summaryPanel);
    m_summaryBar->setObjectName(QStringLiteral("Label8"));
    m_summaryCancel = button(m_summaryPanel, "Command4", "Cancel");
    m_summaryPanel->hide();

    connect(m_report, &QPushButton::clicked, this, [this] {
        // A new report lists in file order until a heading is clicked.
        m_sortColumn.reset();
        runOnScreenReport();
    });
    connect(m_exit, &QPushButton::clicked, this, &ReportsWindow::closeReports);
    connect(m_export, &QPushButton::clicked, this, [this] { exportReport(*this); });
}

void ReportsWindow::arrangeControls()
{
    // The design's places, for a window of about 1000 by 750 pixels.
    const int labelsTop = 8, choosersTop = 30, dateLabelsTop = 66, datesTop = 88;
    const int columns[] = {50, 200, 350, 500};
    for (int i = 0; i < 4; ++i) {
        m_labels[static_cast<std::size_t>(i + 2)]->move(columns[i], labelsTop);
        m_choosers[static_cast<std::size_t>(i)]->setGeometry(columns[i], choosersTop, 140, 24);
    }
    m_labels[0]->move(columns[0], dateLabelsTop);
    m_labels[1]->move(columns[1], dateLabelsTop);
    m_from->setGeometry(columns[0], datesTop, 90, 24);
    m_to->setGeometry(columns[1], datesTop, 90, 24);
    m_ignoreInvoices->move(columns[2], datesTop);
    m_invoicesOnly->move(columns[3], datesTop);
    m_report->setGeometry(700, 66, 100, 36);
    m_print->setGeometry(850, 66, 100, 36);
    m_preview->setGeometry(850, 106, 100, 30);
    m_sortHint->move(columns[0], 128);
    m_view->setGeometry(50, 150, 900, 450);
    m_summaryPanel->setGeometry(300, 480, 420, 90);
    m_summaryPercent->setGeometry(10, 10, 400, 20);
    m_summaryBar->setGeometry(10, 36, 0, 16);
    m_summaryCancel->setGeometry(170, 58, 80, 26);
    m_progress->setGeometry(50, 612, 900, 18);
    m_tag->move(600, 650);
    m_summaryScreen->setGeometry(50, 675, 150, 36);
    m_summaryPrint->setGeometry(250, 675, 160, 36);
    m_summaryPreview->setGeometry(250, 637, 160, 30);
    m_clipboard->setGeometry(450, 675, 130, 36);
    m_export->setGeometry(620, 675, 110, 36);
    m_exit->setGeometry(850, 675, 100, 36);
    for (QWidget* w : std::initializer_list<QWidget*>{m_labels[0], m_labels[1], m_labels[2], m_labels[3], m_labels[4],
                                                      m_labels[5], m_ignoreInvoices, m_invoicesOnly, m_sortHint, m_tag})
        w->adjustSize();
}

void ReportsWindow::openReports()
{
    // Shown first, so the file dialog opens over the window.
    QWidget* shown = m_shell.addChildWindow(this);
    CentreForm(shown);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->showMaximized();
    else
        showMaximized();
    for (QPushButton* b : {m_summaryScreen, m_summaryPrint, m_summaryPreview, m_clipboard, m_export})
        b->setEnabled(true);
    m_shell.lockMenus();
    m_filterOn.fill(false);

    ModalService& modal = m_shell.modal();
    FileDialogRequest request;
    request.title = "Open Timesheet File";
    request.filterName = "Timesheet Files (*.hvt)";
    request.filterPattern = "*.hvt";
    request.initialFolder = trimSpaces(m_shell.state().SavedDataPath);
    request.fileMustExist = true;
    request.pathMustExist = true;
    const auto chosen = modal.openFile(request);
    if (!chosen) {
        modal.inform("No file was selected. Click on Close on the next screen.", "Help");
        return;
    }

    const std::filesystem::path path = *chosen;
    // The file is named: the user may have several in use and must know which one to wait for.
    auto failed = [this, &modal](FileStatus status, const std::string& error, const std::filesystem::path& file) {
        m_openFailed = true;
        if (status == FileStatus::InUse)
            modal.inform("File being used by another user. Click on End and try again in a few moments\r\rFile: " +
                             fileShown(file),
                         "Message");
        else
            modal.inform(error, "Error", MsgIcon::Exclamation);
    };
    {
        TypedRecordFile<EntryRecord> file;
        if (const FileStatus s = file.open(path); s != FileStatus::Ok) {
            failed(s, file.lastError(), path);
            return;
        }
    }
    m_entryFile = path;
    const ReportChoosers items = LoadReportChoosers();
    fillChoosers(items);
    if (items.status != FileStatus::Ok) {
        failed(items.status, items.error, items.file);
        return;
    }
    m_grid.setRowCount(kInitialReportRows);
    gridChanged();
    for (QComboBox* c : m_choosers)
        c->setCurrentIndex(0);
}

void ReportsWindow::fillChoosers(const ReportChoosers& items)
{
    const std::vector<std::string>* lists[] = {&items.clients, &items.employees, &items.categories, &items.jobs};
    for (int i = 0; i < 4; ++i) {
        QComboBox* c = m_choosers[static_cast<std::size_t>(i)];
        const QSignalBlocker block(c);
        c->clear();
        // The chooser shows the name; the whole item text, number included, rides along.
        for (const std::string& item : *lists[i])
            c->addItem(qs(item == kAllItem ? item : ItemName(item)), qs(item));
    }
}

void ReportsWindow::chooserChanged(int which)
{
    const QComboBox* c = m_choosers[static_cast<std::size_t>(which)];
    m_filterOn[static_cast<std::size_t>(which)] = chooserFilterOn(ss(c->currentText()));
}

ReportSelection ReportsWindow::selection() const
{
    ReportSelection s;
    ChooserChoice* choices[] = {&s.client, &s.employee, &s.category, &s.job};
    for (std::size_t i = 0; i < 4; ++i) {
        const QComboBox* c = m_choosers[i];
        choices[i]->item = c->currentIndex() < 0 ? std::string() : ss(c->currentData().toString());
        choices[i]->filterOn = m_filterOn[i];
    }
    s.fromText = ss(m_from->text());
    s.toText = ss(m_to->text());
    s.ignoreInvoices = m_ignoreInvoices->isChecked();
    s.invoicesOnly = m_invoicesOnly->isChecked();
    s.exactNameOnly = m_shell.state().ExactNameOnly;
    s.showMarkedItems = m_shell.state().ShowMarkedItems;
    return s;
}

ReportRunResult ReportsWindow::runOnScreenReport()
{
    ModalService& modal = m_shell.modal();
    const BusyGuard busy(modal);
    ReportProgress progress;
    QElapsedTimer sinceMoved;
    progress.start = [this, &sinceMoved](std::int64_t count) {
        // The bar's range is an int; long files are shown in proportion.
        m_progress->setRange(0, static_cast<int>(std::min<std::int64_t>(count, 1'000'000)));
        m_progress->setProperty("records", static_cast<qlonglong>(count));
        m_progress->setValue(0);
        m_progress->show();
        sinceMoved.start();
    };
    progress.advance = [this, &sinceMoved](std::int64_t n) {
        // Every change of the bar's value goes to a screen reader, which reads each one back
        // over the accessibility bus once the report has been shown: a thousand of them kept
        // it from the grid for seconds. Ten a second still show the bar moving.
        const qlonglong count = m_progress->property("records").toLongLong();
        if (sinceMoved.elapsed() < kProgressStepMs && n < count)
            return;
        sinceMoved.start();
        m_progress->setValue(count <= 1'000'000 ? static_cast<int>(n) : static_cast<int>(n * 1'000'000 / count));
    };
    ReportRunResult result;
    if (m_entryFile.empty()) {
        // The dialog was cancelled, or the file could not be opened: nothing to list.
        m_grid.beginReport();
        result.status = FileStatus::Failed;
    } else {
        result = RunOnScreenReport(m_entryFile, selection(), m_grid, progress);
    }
    m_progress->hide();
    gridChanged();
    // The current row is the last listed entry (row 1, the totals row, when none is), so
    // a Delete straight after the report asks about the row the user sees marked.
    const int currentRow = static_cast<int>(std::max<std::int64_t>(result.totals.listed, 1));
    m_view->setCurrentIndex(
        m_model->index(currentRow - 1, m_view->currentIndex().isValid() ? m_view->currentIndex().column() : 0));
    if (m_entryFile.empty() && m_openFailed)
        // Listing nothing without a word would pass for an empty file.
        modal.inform(kOpenFailedOnScreen, "Message");
    else if (result.status == FileStatus::InUse)
        modal.inform("File being used by another user. Try again in a few moments\r\rFile: " + fileShown(m_entryFile),
                     "Message");
    else if (result.tooLarge)
        modal.inform(kTotalTooLarge, "Message", MsgIcon::Exclamation);
    else if (result.status == FileStatus::Failed && !m_entryFile.empty())
        // A report cut short must not pass for a whole one.
        modal.inform("The report could not be completed: " + result.error + "\r\rFile: " + fileShown(m_entryFile),
                     "Message", MsgIcon::Exclamation);
    if (result.completed()) {
        m_tag->setVisible(result.totals.hours.raw != 0);
        m_print->setEnabled(true);
    }
    return result;
}

void ReportsWindow::gridChanged()
{
    m_model->gridChanged();
}

void ReportsWindow::gridClicked(int gridRow, int column)
{
    if (!m_grid.sortable() || gridRow != 0 || !sortOrderForColumn(column))
        return;
    const BusyGuard busy(m_shell.modal());
    if (SortReportRows(m_grid, gridRow, column)) {
        m_sortColumn = column;
        m_model->dataChanged(m_model->index(0, 0),
                             m_model->index(static_cast<int>(m_grid.entries().size()) - 1, kReportColumns - 1));
    }
}

ReportRunResult ReportsWindow::rerunReport()
{
    const ReportRunResult result = runOnScreenReport();
    // The rows the user put in order stay in that order once one is deleted or marked.
    if (m_sortColumn && m_grid.sortable()) {
        const BusyGuard busy(m_shell.modal());
        SortReportRows(m_grid, 0, *m_sortColumn);
        gridChanged();
        m_view->setCurrentIndex(m_model->index(std::max(0, static_cast<int>(result.totals.listed) - 1),
                                               m_view->currentIndex().isValid() ? m_view->currentIndex().column() : 0));
    }
    return result;
}

void ReportsWindow::gridKey(int key)
{
    const int row = gridRowOf(m_view->currentIndex());
    const DeletionStamp stamp = stampNow(m_shell.clock());
    if (DeleteReportEntry(m_grid, row, key == Qt::Key_Delete, m_entryFile, m_shell.modal(), &stamp))
        rerunReport();
}

void ReportsWindow::checkDateBox(QLineEdit* box)
{
    switch (ValidateReportDate(ss(box->text()), box == m_from, m_shell.modal())) {
    case ReportDateFocus::StayInBox:
        QTimer::singleShot(0, box, [box] { box->setFocus(Qt::OtherFocusReason); });
        break;
    case ReportDateFocus::ClientChooser:
        QTimer::singleShot(0, this, [this] { clientChooser()->setFocus(Qt::OtherFocusReason); });
        break;
    case ReportDateFocus::MoveOn:
        break;
    }
}

bool ReportsWindow::eventFilter(QObject* watched, QEvent* event)
{
    const bool dateBox = watched == m_from || watched == m_to;
    if (dateBox && event->type() == QEvent::FocusIn) {
        // After the click that gave the focus has placed the cursor.
        auto* box = static_cast<QLineEdit*>(watched);
        QTimer::singleShot(0, box, [box] {
            if (box->hasFocus())
                SelectAllText(box);
        });
    } else if (dateBox && event->type() == QEvent::FocusOut && movedByUser(static_cast<QFocusEvent*>(event))) {
        checkDateBox(static_cast<QLineEdit*>(watched));
    } else if (watched == m_view && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        gridKey(key);
        if (key == Qt::Key_Delete)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ReportsWindow::closeReports()
{
    // Inside the frame the window sits in a sub-window, which closes the window with it.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void ReportsWindow::closeEvent(QCloseEvent* event)
{
    // A summary still writes into this window between its clients: it is stopped, and
    // closes the window itself once it has let go.
    if (m_actions->summaryRunning()) {
        m_actions->closeWhenStopped();
        event->ignore();
        return;
    }
    // No file is held between actions, so closing only gives the menus back.
    if (!m_closed) {
        m_closed = true;
        m_shell.unlockMenus();
    }
    event->accept();
}

ReportsWindow* openReportsWindow(Shell& shell)
{
    auto* window = new ReportsWindow(shell);
    window->openReports();
    return window;
}

} // namespace horavia
