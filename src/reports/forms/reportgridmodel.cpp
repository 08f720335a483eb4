/*
 * Answers a view's questions straight from the report grid and keeps no copy of its content. Texts
 * and alignments are worked out on each call, so a changed grid needs only a reset to show.
 * Alignment and column width come from the same layout table.
 */
#include "reportgridmodel.h"

#include <cmath>

#include "records/forms/formkit.h"

namespace horavia {

// Only a reference is kept, so the grid must outlive the model.
ReportGridModel::ReportGridModel(const ReportGrid& grid, QObject* parent) : QAbstractTableModel(parent), m_grid(grid) {}

int ReportGridModel::rowCount(const QModelIndex& parent) const
{
    // The heading row is taken off: 11 grid rows give 10 here.
    return parent.isValid() ? 0 : m_grid.rowCount() - 1;
}

int ReportGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kReportColumns;
}

QVariant ReportGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kReportColumns)
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        // Names are held padded to their width; trailing blanks only make the view elide.
        std::string text = m_grid.cellText(index.row() + 1, index.column());
        // "Ann  " is cut from position 3; for an all-blank text npos + 1 wraps to 0 and everything
        // goes.
        text.erase(text.find_last_not_of(' ') + 1);
        return qs(text);
    }
    case Qt::EditRole: // the text exactly as the grid holds it
        return qs(m_grid.cellText(index.row() + 1, index.column()));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (kReportColumnLayout[static_cast<std::size_t>(index.column())].rightAligned
                                        ? Qt::AlignRight
                                        : Qt::AlignLeft));
    default:
        return {};
    }
}

QVariant ReportGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kReportColumns)
        return {};
    if (role == Qt::DisplayRole)
        return qs(m_grid.cellText(0, section));
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | Qt::AlignLeft);
    return {};
}

void ReportGridModel::gridChanged()
{
    // A reset drops the view's current cell, so callers set it again afterwards.
    beginResetModel();
    endResetModel();
}

int reportColumnPixels(int column, double dotsPerInch)
{
    const int twips = kReportColumnLayout[static_cast<std::size_t>(column)].widthTwips;
    // At 96 dpi 1500 twips give 100 pixels; the minimum keeps a tiny width from rounding to 0.
    return std::max(1, static_cast<int>(std::lround(twips * dotsPerInch / 1440.0)));
}

} // namespace horavia
