/*
 * Builds a grid of line edits, one column per configured field, and copies an EntryBatch into it
 * on request. Data runs both ways: showBatch() writes rows and total into the cells, while typing
 * in a comment cell goes out through the registered handler, which has to store it in the batch
 * for the next showBatch() to keep it. The column list and the cell lists share one order, so an
 * index into one serves the other.
 */
#include "batchpanel.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "records/forms/formkit.h"
#include "records/itemtext.h"

namespace horavia {
namespace {

// Returns a reference into the row, so the row must outlive its use.
const std::string& fieldOf(const PanelRow& row, BatchPanel::Field f)
{
    switch (f) {
    case BatchPanel::Field::First: return row.first;
    case BatchPanel::Field::Category: return row.category;
    case BatchPanel::Field::Job: return row.job;
    case BatchPanel::Field::Comment: return row.comment;
    case BatchPanel::Field::Shown: break;
    }
    return row.shown;
}

bool isItemColumn(BatchPanel::Field f)
{
    return f == BatchPanel::Field::First || f == BatchPanel::Field::Category || f == BatchPanel::Field::Job;
}

} // namespace

// The column list must not be empty, since the total box takes its width and place from the last
// one.
BatchPanel::BatchPanel(const QString& title, std::vector<Column> columns, QWidget* parent)
    : QGroupBox(title, parent), m_columns(std::move(columns))
{
    setObjectName(QStringLiteral("Frame1"));
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(1);
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        const Column& col = m_columns[c];
        const int gridColumn = static_cast<int>(c);
        auto* heading = new QLabel(col.heading, this);
        grid->addWidget(heading, 0, gridColumn);
        std::vector<QLineEdit*> cells;
        for (int row = 1; row <= kBatchSlots; ++row) {
            auto* cell = new QLineEdit(this);
            // With firstControl 3 and step 5, rows 1, 2 and 3 become "Text3", "Text8" and
            // "Text13".
            cell->setObjectName(QStringLiteral("Text%1").arg(col.firstControl + (row - 1) * col.step));
            cell->setAccessibleName(QStringLiteral("%1 %2").arg(col.heading).arg(row));
            cell->setFixedWidth(col.width);
            // Comment cells start locked too; showBatch() opens those whose row holds a line.
            cell->setReadOnly(true);
            if (col.field == Field::Shown)
                cell->setAlignment(Qt::AlignRight);
            if (col.field == Field::Comment) {
                cell->setMaxLength(30);
                // textEdited fires for typing but not for setText(), so showBatch() does not call
                // the handler. The handler is looked up at each edit and can therefore be set
                // after construction.
                connect(cell, &QLineEdit::textEdited, this, [this, row](const QString& text) {
                    if (m_commentEdited)
                        m_commentEdited(row, text);
                });
            } else {
                cell->setFocusPolicy(Qt::ClickFocus);
            }
            grid->addWidget(cell, row, gridColumn);
            cells.push_back(cell);
        }
        m_cells.push_back(cells);
    }
    m_total = new QLineEdit(this);
    m_total->setObjectName(QStringLiteral("Text42"));
    m_total->setAccessibleName(QStringLiteral("Total"));
    m_total->setReadOnly(true);
    m_total->setFocusPolicy(Qt::ClickFocus);
    m_total->setAlignment(Qt::AlignRight);
    m_total->setFixedWidth(m_columns.back().width);
    grid->addWidget(m_total, kBatchSlots + 1, static_cast<int>(m_columns.size()) - 1);
}

void BatchPanel::showBatch(const EntryBatch& batch)
{
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        const Field field = m_columns[c].field;
        for (int row = 1; row <= kBatchSlots; ++row) {
            QLineEdit* cell = m_cells[c][static_cast<std::size_t>(row - 1)];
            const std::string& value = fieldOf(batch.row(row), field);
            // The narrow item cells show the name; the record number stays with the batch.
            const QString text = qs(isItemColumn(field) && value.size() > 30 ? ItemName(value) : value);
            // Rewriting equal text would move the cursor and drop the selection in a comment cell.
            if (cell->text() != text) {
                cell->setText(text);
                cell->setCursorPosition(0);
            }
            if (field == Field::Comment)
                cell->setReadOnly(row > batch.count());
        }
    }
    m_total->setText(qs(batch.total()));
}

// Null when no column has the field; a row outside 1 to 13 throws from at().
QLineEdit* BatchPanel::cell(Field field, int row) const
{
    for (std::size_t c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].field == field)
            return m_cells[c].at(static_cast<std::size_t>(row - 1));
    return nullptr;
}

} // namespace horavia
