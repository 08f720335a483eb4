#pragma once
// The batch panel of the entry forms: thirteen rows of cells under column headings and
// a total box under the last column. It shows an EntryBatch; only comments are typed here.

#include <QGroupBox>
#include <functional>
#include <vector>

#include "timesheet/entrybatch.h"

class QLineEdit;

namespace horavia {

class BatchPanel : public QGroupBox {
public:
    enum class Field { First, Category, Job, Comment, Shown };
    struct Column {
        QString heading;
        Field field;
        int firstControl; // number in the control name of row 1 ("Text3" -> 3)
        int step;         // between rows
        int width;        // pixels
    };

    BatchPanel(const QString& title, std::vector<Column> columns, QWidget* parent = nullptr);

    // Called with (row, text) when the user edits a comment cell.
    void onCommentEdited(std::function<void(int, const QString&)> handler) { m_commentEdited = std::move(handler); }

    // Shows every row of the batch and its total; comments are typed only in rows that
    // hold a line.
    void showBatch(const EntryBatch& batch);

    QLineEdit* cell(Field field, int row) const;
    QLineEdit* totalBox() const { return m_total; }

private:
    std::vector<Column> m_columns;
    std::vector<std::vector<QLineEdit*>> m_cells; // [column][row - 1]
    QLineEdit* m_total = nullptr;
    std::function<void(int, const QString&)> m_commentEdited;
};

} // namespace horavia
