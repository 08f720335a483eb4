/*
 * Shows the hours of each listed employee on one day, with a panel over the grid for one
 * employee's lines. The session holds the date, the employees and their totals; the window asks it
 * to open, step, refresh or fetch a detail, then redraws from it. Opening and refreshing rebuild
 * the rows, while a step or a detail rewrites just the hours column. Rows and session entries are
 * matched by position, so both must keep the same order.
 */
#include "hourstodaywindow.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "records/clock.h"
#include "records/forms/formkit.h"
#include "records/forms/shell.h"
#include "records/text.h"

namespace horavia {
namespace {

constexpr int kNameColumnTwips = 2000;
constexpr int kTotalColumnTwips = 900;
constexpr int kDetailHoursTwips = 600;
constexpr int kVisibleRows = 14;

// Widths come in twips, 1440 to the inch, and are rounded to the nearest pixel: 2000 twips at 96
// dpi are 133.3, so 133. Without a screen 96 dpi is assumed.
int pixels(const QWidget* w, int twips)
{
    const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    return static_cast<int>(twips * dpi / 1440.0 + 0.5);
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QString& role)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(caption);
    b->setAccessibleDescription(role);
    b->setAutoDefault(false);
    return b;
}

QTableWidget* grid(QWidget* parent, const char* name, int columns)
{
    auto* g = new QTableWidget(0, columns, parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    g->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    g->horizontalHeader()->setHighlightSections(false);
    g->setWordWrap(false);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return g;
}

// Headings, the empty row under them, and the column widths; no data rows yet.
void resetGrid(QTableWidget* g, const QStringList& headings, const std::vector<int>& widthsTwips)
{
    g->clearContents();
    g->setRowCount(1);
    // emptyGrid deletes the heading items; this makes them again, and the alignment at the end
    // needs the last one to exist.
    g->setHorizontalHeaderLabels(headings);
    g->horizontalHeader()->show();
    for (int c = 0; c < g->columnCount(); ++c) {
        g->setColumnWidth(c, pixels(g, widthsTwips[static_cast<std::size_t>(c)]));
        g->setItem(0, c, new QTableWidgetItem);
    }
    // The hours column reads right-aligned, heading included.
    g->horizontalHeaderItem(g->columnCount() - 1)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// Nothing to show: no headings and no rows.
void emptyGrid(QTableWidget* g)
{
    // Unlike clearContents, clear() also drops the heading items; the column count stays, so
    // resetGrid can fill the grid again.
    g->clear();
    g->setRowCount(0);
    g->horizontalHeader()->hide();
}

// Stored names carry their padding; shown with it, every cell would end in an ellipsis.
QString withoutPadding(QString text)
{
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

// Right-aligns the last cell, since hours come last in both grids. The grid owns the items once
// they are set.
void appendRow(QTableWidget* g, const QStringList& cells)
{
    const int row = g->rowCount();
    g->insertRow(row);
    for (int c = 0; c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(withoutPadding(cells[c]));
        if (c == cells.size() - 1)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->setItem(row, c, item);
    }
}

// At 96 dpi Grid1's columns take 133 + 60 = 193 pixels; the frame on both sides and the scroll bar
// come on top.
int gridWidth(const QTableWidget* g, const std::vector<int>& widthsTwips)
{
    int w = 2 * g->frameWidth() + g->verticalScrollBar()->sizeHint().width();
    for (int twips : widthsTwips)
        w += pixels(g, twips);
    return w;
}

} // namespace

HoursTodayWindow::HoursTodayWindow(Shell& shell) : m_shell(shell)
{
    setObjectName(QStringLiteral("frmHoursToday"));
    setWindowTitle(QStringLiteral("Hours posted today"));
    // Closing deletes the window, so a pointer kept from openHoursToday must not be used after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    if (QWidget* frame = shell.dialogParent())
        setWindowIcon(frame->windowIcon());

    auto* label1 =
        new QLabel(QStringLiteral("Only employees active during the last 30 days are included in this report"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setWordWrap(true);
    auto* label2 = new QLabel(QStringLiteral("Date:"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    m_text1 = new QLineEdit(this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setReadOnly(true);
    m_text1->setMaxLength(8);
    m_text1->setFixedWidth(m_text1->fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 16);
    labelFor(label2, m_text1);
    m_minus = button(this, "cmdMinus", QStringLiteral("-"), QStringLiteral("One day back"));
    m_plus = button(this, "cmdPlus", QStringLiteral("+"), QStringLiteral("One day forward"));
    for (QPushButton* b : {m_minus, m_plus})
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("+")) + 28);

    m_grid1 = grid(this, "Grid1", 2);
    m_grid1->setAccessibleName(QStringLiteral("Hours per employee"));
    m_grid1->installEventFilter(this);
    auto* label3 = new QLabel(QStringLiteral("Double click on employee for details"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    m_grid1->setAccessibleDescription(label3->text());
    m_close = button(this, "Command1", QStringLiteral("Close"), QStringLiteral("Closes the window"));
    m_refresh = button(this, "cmdRefresh", QStringLiteral("&Refresh (F5)"),
                       QStringLiteral("Reads the timesheet file again"));
    // Must follow the caption: setting a text with "&" installs that letter's shortcut and would
    // replace F5.
    m_refresh->setShortcut(QKeySequence(Qt::Key_F5));

    // The active employees, as the window found them; never shown.
    auto* active = new QListWidget(this);
    // showDay finds the list by this name, so the two must change together.
    active->setObjectName(QStringLiteral("cmbActive"));
    active->hide();

    m_frame1 = new QGroupBox(this);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    m_frame1->setAutoFillBackground(true);
    // A caption from the start, so that the panel's room already allows for one.
    m_frame1->setTitle(QStringLiteral(" "));
    m_grid2 = grid(m_frame1, "Grid2", 4);
    m_back = button(m_frame1, "Command2", QStringLiteral("Back"), QStringLiteral("Closes the detail view"));
    auto* frameLayout = new QVBoxLayout(m_frame1);
    frameLayout->addWidget(m_grid2);
    auto* backRow = new QHBoxLayout;
    backRow->addStretch();
    backRow->addWidget(m_back);
    frameLayout->addLayout(backRow);
    // The window keeps one size in both views: the panel's room is there while it is hidden.
    QSizePolicy framePolicy = m_frame1->sizePolicy();
    framePolicy.setRetainSizeWhenHidden(true);
    m_frame1->setSizePolicy(framePolicy);
    m_frame1->hide();

    const std::vector<int> grid1Widths{kNameColumnTwips, kTotalColumnTwips};
    const std::vector<int> grid2Widths{kNameColumnTwips, kNameColumnTwips, kNameColumnTwips, kDetailHoursTwips};
    const int rowsHeight = m_grid1->verticalHeader()->defaultSectionSize() * (kVisibleRows + 1) +
                           m_grid1->horizontalHeader()->sizeHint().height();
    m_grid1->setFixedSize(gridWidth(m_grid1, grid1Widths), rowsHeight);
    m_grid2->setFixedSize(gridWidth(m_grid2, grid2Widths), rowsHeight - m_back->sizeHint().height() - 24);

    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(label2);
    dateRow->addWidget(m_text1);
    dateRow->addSpacing(12);
    dateRow->addWidget(m_minus);
    dateRow->addWidget(m_plus);
    dateRow->addStretch();

    auto* bottomRow = new QHBoxLayout;
    bottomRow->addWidget(label3);
    bottomRow->addStretch();
    bottomRow->addWidget(m_refresh);
    bottomRow->addWidget(m_close);

    // Grid1 and Frame1 share one cell: the detail panel is drawn over the grid.
    auto* layout = new QGridLayout(this);
    layout->addWidget(label1, 0, 0);
    layout->addLayout(dateRow, 1, 0);
    layout->addWidget(m_grid1, 2, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(m_frame1, 2, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addLayout(bottomRow, 3, 0);
    // The window takes its size from the layout's hint and cannot be resized by hand, so the sizes
    // set here decide it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The panel's size hint comes from Grid2 and the Back row, so it is read only after both are
    // in place. With its width fixed, the label wraps at the panel's edge.
    label1->setFixedWidth(m_frame1->sizeHint().width());
    // The grid fills the room the panel takes when it is drawn over it.
    m_grid1->setFixedHeight(m_frame1->sizeHint().height());
    m_frame1->raise();

    // clicked carries the button's checked state; the lambdas drop it, so it can't be taken for
    // step's direction.
    connect(m_minus, &QPushButton::clicked, this, [this] { step(false); });
    connect(m_plus, &QPushButton::clicked, this, [this] { step(true); });
    connect(m_grid1, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { openDetail(row); });
    connect(m_back, &QPushButton::clicked, this, &HoursTodayWindow::closeDetail);
    connect(m_close, &QPushButton::clicked, this, &HoursTodayWindow::closeWindow);
    connect(m_refresh, &QPushButton::clicked, this, &HoursTodayWindow::refresh);
    emptyGrid(m_grid1);
}

// Order matters: the window is put in the frame and shown first, and the session opens after that,
// because choosing and reading the file can hold up the call.
void HoursTodayWindow::open()
{
    m_shell.lockMenus();
    QWidget* shown = m_shell.addChildWindow(this);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        // Fixed size: a close box, but no minimise or maximise box.
        sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint);
        sub->setWindowIcon(windowIcon());
        sub->setFixedSize(sub->sizeHint());
        sub->show();
    }
    CentreForm(shown);
    // The date shows at once, also while the file is chosen and read.
    m_text1->setText(qs(dateToDdmmyyyy(m_shell.clock().today())));
    m_session.open(m_shell.state(), m_shell.modal(), m_shell.clock());
    showDay();
}

// Rebuilds the whole view from the session. The date and the hidden list are brought up to date
// even without a grid, or old names would stay in the list.
void HoursTodayWindow::showDay()
{
    m_text1->setText(qs(m_session.dateText()));
    auto* active = findChild<QListWidget*>(QStringLiteral("cmbActive"));
    active->clear();
    if (!m_session.hasGrid()) {
        emptyGrid(m_grid1);
        return;
    }
    resetGrid(m_grid1, {QStringLiteral("Employee"), QStringLiteral("Hours")}, {kNameColumnTwips, kTotalColumnTwips});
    const QBrush fixed = palette().button();
    for (const std::string& name : m_session.employees()) {
        active->addItem(qs(name));
        // resetGrid left one blank row at 0, so employees()[0] lands in row 1 and employees()[i]
        // in row i + 1. Each starts at "0" and keeps it if no total is written over it.
        appendRow(m_grid1, {qs(name), QStringLiteral("0")});
        // The name column is the grid's fixed column.
        m_grid1->item(m_grid1->rowCount() - 1, 0)->setBackground(fixed);
    }
    showTotals();
}

// Writes into cells that showDay made, so there must be a row for each entry of hours();
// kFirstEmployeeRow steps over the blank row. Changing the text in place keeps the alignment and
// the selected row.
void HoursTodayWindow::showTotals()
{
    const std::vector<std::string>& hours = m_session.hours();
    for (std::size_t i = 0; i < hours.size(); ++i)
        m_grid1->item(static_cast<int>(i) + kFirstEmployeeRow, 1)->setText(qs(hours[i]));
}

// The date is read back from the session, not worked out here, so the text shows the day the
// session settled on. The employee rows stay as they were.
void HoursTodayWindow::step(bool forward)
{
    if (forward)
        m_session.stepForward(m_shell.modal());
    else
        m_session.stepBack(m_shell.modal());
    m_text1->setText(qs(m_session.dateText()));
    if (m_session.hasGrid())
        showTotals();
}

// Refresh stays enabled while the detail is open and F5 reaches it too, so that case is turned
// away here; the rows would otherwise be rebuilt under a panel still showing earlier lines.
void HoursTodayWindow::refresh()
{
    // The detail shows one employee's lines of the day; Back first, then Refresh.
    if (m_frame1->isVisible())
        return;
    m_session.refresh(m_shell.modal());
    showDay();
}

// The widgets are touched only once the session has returned a detail; without one the grid stays
// as it was. A row of -1, which currentRow() gives when no cell is current, fails the first test.
void HoursTodayWindow::openDetail(int tableRow)
{
    // The empty row under the headings is no employee.
    if (tableRow < kFirstEmployeeRow || tableRow >= m_grid1->rowCount())
        return;
    const std::size_t index = static_cast<std::size_t>(tableRow - kFirstEmployeeRow);
    const std::optional<DayDetail> detail = m_session.detail(index, m_shell.modal());
    if (!detail)
        return;
    // The totals were read again with the detail.
    showTotals();
    const QString name = qs(trimSpaces(m_session.employees()[index]));
    m_frame1->setTitle(name);
    m_grid2->setAccessibleName(name);
    resetGrid(m_grid2,
              {QStringLiteral("Client"), QStringLiteral("Category"), QStringLiteral("Job"), QStringLiteral("Hours")},
              {kNameColumnTwips, kNameColumnTwips, kNameColumnTwips, kDetailHoursTwips});
    for (const DetailLine& line : detail->lines)
        appendRow(m_grid2, {qs(line.ClientName), qs(line.CategoryName), qs(line.JobName), qs(line.Hours)});
    // The panel's lines belong to one day; a step now would change the date and totals while those
    // lines stayed.
    m_minus->setEnabled(false);
    m_plus->setEnabled(false);
    m_frame1->show();
    m_frame1->raise();
    // Grid1 now lies under the panel, so the keyboard goes to Back; closeDetail returns it to the
    // grid.
    m_back->setFocus(Qt::OtherFocusReason);
}

// Undoes what openDetail did to the buttons, the panel and the focus. Grid1 is not rebuilt, so it
// still shows the totals read with the detail.
void HoursTodayWindow::closeDetail()
{
    // The window keeps one size in both views: the panel's room is there while it is hidden.
    QSizePolicy framePolicy = m_frame1->sizePolicy();
    framePolicy.setRetainSizeWhenHidden(true);
    m_frame1->setSizePolicy(framePolicy);
    m_frame1->hide();
    m_minus->setEnabled(true);
    m_plus->setEnabled(true);
    m_grid1->setFocus(Qt::OtherFocusReason);
}

// Returning true keeps the key from the grid, even if openDetail turns the row down. Key_Enter is
// the keypad's key. With the panel open the key passes to the base class, so no second detail is
// opened.
bool HoursTodayWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Return on an employee opens the detail, as a double click does.
    if (watched == m_grid1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !m_frame1->isVisible()) {
            openDetail(m_grid1->currentRow());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Either branch ends in closeEvent, which releases the menus.
void HoursTodayWindow::closeWindow()
{
    // Inside the frame the window sits in a sub-window, which closes the window with it.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

// Unlocks the menus locked in open(). m_unloaded makes that happen once even if a second close
// event arrives, so lock and unlock stay paired.
void HoursTodayWindow::closeEvent(QCloseEvent* event)
{
    if (!m_unloaded) {
        m_unloaded = true;
        m_shell.unlockMenus();
    }
    event->accept();
}

QWidget* openHoursToday(Shell& shell)
{
    auto* window = new HoursTodayWindow(shell);
    window->open();
    return window;
}

} // namespace horavia
