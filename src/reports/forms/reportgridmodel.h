#pragma once
// The report grid as a Qt table model over the compact grid content: cell texts are made
// when a view asks for them, so a million listed rows cost nothing to show.
//
// Grid row 0 (the headings) is the view's horizontal header; grid row r >= 1 is model row
// r - 1.

#include <QAbstractTableModel>

#include "reports/reportgrid.h"

namespace horavia {

class ReportGridModel final : public QAbstractTableModel {
public:
    explicit ReportGridModel(const ReportGrid& grid, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Call after the grid content changed (a report, a sort, a summary).
    void gridChanged();

private:
    const ReportGrid& m_grid;
};

// Column widths of the grid in pixels for the screen's resolution (twips / 15 at 96 dpi).
int reportColumnPixels(int column, double dotsPerInch);

} // namespace horavia
