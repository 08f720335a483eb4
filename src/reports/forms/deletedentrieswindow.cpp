/*
 * Shows the lines deleted from one entry file and puts a chosen one back. refresh() fills m_lines
 * and the table together, so table row r stands for m_lines[r], and putBackCurrent() relies on
 * that to find the line for the current row. After an attempt that may have changed either file,
 * the list is read again and, if the entry file changed or will change, the callback lets the
 * Reports window rerun its report. addDeletedEntriesButton() reads the list before it shows the
 * window, so a failed first read leaves just the message.
 */
#include "deletedentrieswindow.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "records/forms/formkit.h"
#include "records/forms/shell.h"
#include "records/modal.h"
#include "reports/reportgrid.h"
#include "timesheet/posting.h"
#include "reportswindow.h"

namespace horavia {
namespace {

constexpr int kStampColumns = 3; // deleted, machine, record number
// Used as a count: the table shows the report's columns 0 to kRecordColumn - 1, so a report column
// placed after kRecordColumn would not appear here.
constexpr int kLineColumns = kRecordColumn; // the report's columns but its record number

std::string deletedAtText(const LocalTime& t)
{
    // Each time part is padded to two digits, so 9 hours, 5 minutes, 7 seconds ends as "09:05:07".
    // snprintf cuts the text at 31 characters rather than write past the buffer.
    char out[32];
    std::snprintf(out, sizeof out, "%s %02d:%02d:%02d", dateToDdmmyyyy(t.date).c_str(), t.hour, t.minute, t.second);
    return out;
}

// Keeps "Deleted Entries..." under "On Screen", wherever the window's layout puts that.
class FollowBelow final : public QObject {
public:
    // Being a child of the follower, this object is deleted with it, and Qt then drops it from the
    // leader's event filters. The leader may already have its final place and send no further
    // event, so place() also runs once here.
    FollowBelow(QWidget* follower, QWidget* leader) : QObject(follower), m_follower(follower), m_leader(leader)
    {
        leader->installEventFilter(this);
        place();
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt sends Move and Resize once the geometry has changed, so place() reads the new one.
        // Returning false lets the leader handle its own events as before.
        if (watched == m_leader && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
            place();
        return false;
    }

private:
    void place()
    {
        // QRect::bottom() is the last row inside the rectangle: a leader at y 100 with height 30
        // has bottom 129, so the follower starts at 133 and three pixel rows stay free. The size
        // hint keeps a caption longer than the leader's from being cut.
        const QRect r = m_leader->geometry();
        m_follower->setGeometry(r.x(), r.bottom() + 4, std::max(r.width(), m_follower->sizeHint().width()),
                                r.height());
    }
    QWidget* m_follower;
    QWidget* m_leader;
};

} // namespace

// Builds the window with an empty table; refresh() has to run before there is anything to show.
// The modal service is held by reference and must outlive the window.
DeletedEntriesWindow::DeletedEntriesWindow(QWidget* parent, std::filesystem::path entryFile, ModalService& modal,
                                           std::function<void()> putBack)
    : QDialog(parent), m_entryFile(std::move(entryFile)), m_modal(modal), m_afterPutBack(std::move(putBack))
{
    setObjectName(QStringLiteral("FrmDeletedEntries"));
    setWindowTitle(QStringLiteral("Deleted Entries"));
    // Closing the window also frees it, so it must be created with new, and a pointer to it must
    // not be used after it is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    // Over the Reports window, whose report a put-back changes.
    setWindowModality(Qt::WindowModal);

    m_caption = new QLabel(qs("Entries deleted from " + m_entryFile.filename().string() + ", newest first"), this);
    m_caption->setObjectName(QStringLiteral("Label1"));

    m_grid = new QTableWidget(0, kStampColumns + kLineColumns, this);
    m_grid->setObjectName(QStringLiteral("GridDeleted"));
    m_grid->setAccessibleName(QStringLiteral("Deleted entries"));
    QStringList headings{QStringLiteral("Deleted"), QStringLiteral("Machine"), QStringLiteral("Record")};
    // The order of the headings must match the cells refresh() writes: the stamp columns first,
    // then report column c at kStampColumns + c.
    for (int c = 0; c < kLineColumns; ++c)
        headings << QString::fromLatin1(kReportColumnLayout[static_cast<std::size_t>(c)].heading);
    m_grid->setHorizontalHeaderLabels(headings);
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setWordWrap(false);
    // Tab moves on to the buttons instead of stepping from cell to cell.
    m_grid->setTabKeyNavigation(false);

    m_putBack = new QPushButton(QStringLiteral("Put Back"), this);
    m_putBack->setObjectName(QStringLiteral("CmdPutBack"));
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("CmdClose"));
    connect(m_putBack, &QPushButton::clicked, this, &DeletedEntriesWindow::putBackCurrent);
    connect(m_close, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_putBack);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_caption);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
    resize(1300, 400);
}

bool DeletedEntriesWindow::refresh()
{
    // The inner block ends the busy guard before a message box can open below.
    KeptEntries kept;
    {
        const BusyGuard busy(m_modal);
        kept = listKeptLines(m_entryFile);
    }
    // Emptied before the status is looked at, so a failed read leaves no old rows that could still
    // be chosen.
    m_lines.clear();
    m_grid->setRowCount(0);
    if (kept.status != FileStatus::Ok) {
        // When listKeptLines() names no file, the message names the entry file.
        const std::string named = "\r\rFile: " + fileShown(kept.file.empty() ? m_entryFile : kept.file);
        if (kept.status == FileStatus::InUse)
            m_modal.inform("File being used by another user. Try again in a few moments" + named, "Message");
        else
            m_modal.inform("The deleted entries could not be read: " + kept.error + named, "Message",
                           MsgIcon::Exclamation);
        m_putBack->setEnabled(false);
        return false;
    }
    m_lines = std::move(kept.lines);
    // Each line's cells exactly as the report would show them.
    ReportGrid shown;
    // The lines pass through a ReportGrid of their own, so the Reports window's grid is left
    // untouched.
    shown.beginReport();
    for (const KeptLine& k : m_lines)
        shown.addEntry(decodeEntry(k.line), k.recordNumber);
    m_grid->setRowCount(static_cast<int>(m_lines.size()));
    for (int r = 0; r < static_cast<int>(m_lines.size()); ++r) {
        const KeptLine& k = m_lines[static_cast<std::size_t>(r)];
        // The record number is the one the line had when it was deleted; another line may hold
        // that number by now.
        const std::string stamp[kStampColumns] = {deletedAtText(k.deletedAt), k.machine, std::to_string(k.recordNumber)};
        for (int c = 0; c < kStampColumns; ++c)
            m_grid->setItem(r, c, new QTableWidgetItem(qs(stamp[c])));
        for (int c = 0; c < kLineColumns; ++c) {
            // The first entry added to the ReportGrid is its row 1, so table row 0 reads grid row
            // 1.
            auto* item = new QTableWidgetItem(qs(shown.cellText(r + 1, c)));
            if (kReportColumnLayout[static_cast<std::size_t>(c)].rightAligned)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_grid->setItem(r, kStampColumns + c, item);
        }
    }
    m_grid->resizeColumnsToContents();
    if (!m_lines.empty())
        m_grid->setCurrentCell(0, 0);
    m_putBack->setEnabled(!m_lines.empty());
    // Unreadable records do not make the read fail: the good lines are already in the table, and
    // the result is still true.
    if (kept.unreadable > 0)
        m_modal.inform(std::to_string(kept.unreadable) +
                           " kept entries could not be read (damaged, or written by a later version of the "
                           "program) and are not shown; they are left as they are.",
                       "Message", MsgIcon::Exclamation);
    return true;
}

// Tries the line's own place first, and asks about the end of the file only when that place is
// unsure. A refusal or a file in use returns early, leaving the list and the current row as they
// are.
void DeletedEntriesWindow::putBackCurrent()
{
    const int row = m_grid->currentRow();
    // currentRow() is -1 when the table has no current cell.
    if (row < 0 || row >= static_cast<int>(m_lines.size())) {
        m_modal.inform("Select a deleted entry to put back.", "Message");
        return;
    }
    // A copy, so the line stays valid for the second attempt even if m_lines is refilled while the
    // question is open.
    const KeptLine kept = m_lines[static_cast<std::size_t>(row)];
    PutBackResult result;
    {
        const BusyGuard busy(m_modal);
        result = putBackKeptLine(m_entryFile, kept, false);
    }
    if (result.status == PutBackStatus::PlaceUnsure) {
        const MsgAnswer answer = m_modal.message(
            {"The entries around this one have changed since it was deleted, so it cannot be put back at its old "
             "place (record " + std::to_string(kept.recordNumber) +
                 "). Put it back at the end of the file instead?",
             "Put Back", MsgIcon::Exclamation, MsgButtons::YesNo, 1});
        if (answer != MsgAnswer::Yes) {
            m_modal.inform("No entry was put back.", "Information");
            return;
        }
        const BusyGuard busy(m_modal);
        // The files may have changed while the user was answering, so the result is judged afresh:
        // the line may be gone by now, or its old place may be sure again, in which case it goes
        // there and not to the end.
        result = putBackKeptLine(m_entryFile, kept, true);
    }
    bool changed = false;
    switch (result.status) {
    case PutBackStatus::PutBack:
        changed = true;
        if (result.error.empty())
            m_modal.inform("The entry was put back as record " + std::to_string(result.at) + ".", "Information");
        else
            m_modal.inform("The entry was put back as record " + std::to_string(result.at) + ", but " + result.error,
                           "Message", MsgIcon::Exclamation);
        break;
    case PutBackStatus::Gone:
        m_modal.inform("This entry is no longer among the deleted entries: it has been put back, perhaps on another "
                       "machine. The list will now be read again.",
                       "Message");
        break;
    case PutBackStatus::InUse:
        m_modal.inform("File being used by another user. Try again in a few moments\r\rFile: " +
                           fileShown(result.file.empty() ? m_entryFile : result.file),
                       "Message");
        // Nothing was changed, so the list is kept and the same row can be tried again.
        return;
    case PutBackStatus::PlaceUnsure: // asked above; the file changed again meanwhile
    case PutBackStatus::Failed:
        // The error text tells a change that will be completed when the file is next opened from
        // one that did not happen. The first counts as changed, so the callback runs for it too.
        if (completedAtNextOpen(result.error)) {
            changed = true;
            m_modal.inform("The entry will be put back when the timesheet file is next opened: " + result.error,
                           "Message", MsgIcon::Exclamation);
        } else {
            m_modal.inform(result.error.empty() ? std::string("No entry was put back.")
                                                : "The entry could not be put back: " + result.error +
                                                      "\r\rFile: " +
                                                      fileShown(result.file.empty() ? m_entryFile : result.file),
                           "Message", MsgIcon::Exclamation);
        }
        break;
    }
    // The list is read again after a failure or a missing line as well, since its rows may be out
    // of date. The callback is tested first because calling an empty std::function throws.
    refresh();
    if (changed && m_afterPutBack)
        m_afterPutBack();
}

QPushButton* addDeletedEntriesButton(ReportsWindow& reports)
{
    auto* b = new QPushButton(QStringLiteral("Deleted Entries..."), &reports);
    b->setObjectName(QStringLiteral("CmdDeleted"));
    // No pointer is kept: the button owns the object.
    new FollowBelow(b, reports.reportButton());
    // With the Reports window as the connection's context, the handler is disconnected when that
    // window is destroyed, so the captured reference stays valid.
    QObject::connect(b, &QPushButton::clicked, &reports, [&reports] {
        ModalService& modal = reports.shell().modal();
        if (reports.entryFile().empty()) {
            modal.inform("No timesheet file is open in this window. Click on Close and open the Reports again.",
                         "Message");
            return;
        }
        // The printout button is enabled while an On Screen report can be printed, so it tells
        // here whether there is a report to rerun.
        auto* window = new DeletedEntriesWindow(&reports, reports.entryFile(), modal, [&reports] {
            // The report's record numbers are out of date once a line is back.
            if (reports.printButton()->isEnabled())
                reports.runOnScreenReport();
        });
        if (!window->refresh()) {
            // The window was not shown, so no close will come to free it. refresh() has already
            // told the user why.
            delete window;
            return;
        }
        window->show();
    });
    return b;
}

} // namespace horavia
