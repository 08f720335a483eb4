#include "reportsort.h"

#include "records/collation.h"
#include "sortparts.h"

namespace horavia {
namespace {

using sorting::RowList;

// Indices into grid.entries() in key order.
RowList sortedRows(const ReportGrid& grid, SortOrder order)
{
    const auto ranks = sorting::textRanks(grid.texts());
    if (!ranks)
        return sorting::orderByWholeKeys(grid, order);
    // A date that is not eight whole digits makes its key's later fields shift, so its row
    // is placed by whole keys among the others, which are sorted by packed ranks.
    std::vector<std::uint32_t> odd;
    RowList sorted = sorting::sortByPackedRanks(grid, order, *ranks, odd);
    if (!odd.empty())
        sorted = sorting::placeByWholeKeys(grid, order, std::move(sorted), odd);
    return sorted;
}

} // namespace

std::optional<SortOrder> sortOrderForColumn(int column)
{
    switch (column) {
    case kDateColumn:
        return SortOrder::Date;
    case kEmployeeColumn:
        return SortOrder::Employee;
    case kClientColumn:
        return SortOrder::Client;
    case kCategoryColumn:
        return SortOrder::Category;
    case kJobColumn:
        return SortOrder::Job;
    default:
        return std::nullopt;
    }
}

bool sortKeyLess(const std::string& a, const std::string& b)
{
    return collatesBefore(a, b);
}

std::vector<std::uint32_t> sortedOrder(const ReportGrid& grid, SortOrder order)
{
    const RowList rows = sortedRows(grid, order);
    return {rows.begin(), rows.end()};
}

bool SortReportRows(ReportGrid& grid, int row, int column)
{
    if (!grid.sortable() || row != 0)
        return false;
    const auto order = sortOrderForColumn(column);
    if (!order)
        return false;
    grid.reorderEntries(sortedRows(grid, *order));
    return true;
}

} // namespace horavia
