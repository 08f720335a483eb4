// Sort keys as whole texts: what every order means, and the way rows are ordered when the
// packed ranks cannot take them (names not of the fixed width, dates not of eight digits).
#include <algorithm>
#include <utility>

#include "records/collation.h"
#include "records/numbers.h"
#include "records/text.h"
#include "selection.h"
#include "sortparts.h"

namespace horavia {
namespace sorting {
namespace {

std::string tailOf(const ReportRow& row)
{
    return amountText(row.hours) + "~" + amountText(row.rate) + "$" + amountText(row.charge) + "^" +
           std::to_string(row.recordNumber);
}

std::string collatedKey(const ReportGrid& grid, std::uint32_t row, SortOrder order)
{
    return collationKey(sortKey(grid, grid.entries()[row], order));
}

template <typename Rows> RowList sortedByKeys(const ReportGrid& grid, SortOrder order, const Rows& rows)
{
    std::vector<std::pair<std::string, std::uint32_t>> keys;
    keys.reserve(rows.size());
    for (std::uint32_t i : rows)
        keys.emplace_back(collatedKey(grid, i, order), i);
    std::sort(keys.begin(), keys.end());
    RowList out(keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k)
        out[k] = keys[k].second;
    return out;
}

} // namespace

RowList orderByWholeKeys(const ReportGrid& grid, SortOrder order)
{
    RowList all(grid.entries().size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<std::uint32_t>(i);
    return sortedByKeys(grid, order, all);
}

RowList wholeKeyOrder(const ReportGrid& grid, SortOrder order, const RowList& rows)
{
    return sortedByKeys(grid, order, rows);
}

// Each odd row's key is built once, and only the rows a search looks at have theirs built;
// the rows are moved up in place to make room.
RowList placeByWholeKeys(const ReportGrid& grid, SortOrder order, RowList sorted, const std::vector<std::uint32_t>& odd)
{
    std::vector<std::pair<std::string, std::uint32_t>> oddKeys;
    oddKeys.reserve(odd.size());
    for (std::uint32_t i : odd)
        oddKeys.emplace_back(collatedKey(grid, i, order), i);
    std::sort(oddKeys.begin(), oddKeys.end());
    // Where each odd row goes: before sorted[at[i]].
    std::vector<std::size_t> at;
    at.reserve(oddKeys.size());
    std::size_t from = 0;
    for (const auto& entry : oddKeys) {
        const std::string& key = entry.first;
        const auto below = [&](std::size_t k) { return collatedKey(grid, sorted[k], order) < key; };
        // Galloping from where the last one went, then halving.
        std::size_t lo = from, bound = 1;
        while (from + bound - 1 < sorted.size() && below(from + bound - 1)) {
            lo = from + bound;
            bound *= 2;
        }
        std::size_t hi = std::min(sorted.size(), from + bound - 1);
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (below(mid))
                lo = mid + 1;
            else
                hi = mid;
        }
        at.push_back(lo);
        from = lo;
    }
    std::size_t end = sorted.size();
    sorted.resize(sorted.size() + oddKeys.size());
    for (std::size_t i = oddKeys.size(); i-- > 0;) {
        // Rows from at[i] on move up by the i + 1 odd rows that go before them.
        std::copy_backward(sorted.begin() + static_cast<std::ptrdiff_t>(at[i]),
                           sorted.begin() + static_cast<std::ptrdiff_t>(end),
                           sorted.begin() + static_cast<std::ptrdiff_t>(end + i + 1));
        sorted[at[i] + i] = oddKeys[i].second;
        end = at[i];
    }
    return sorted;
}

} // namespace sorting

std::string sortKey(const ReportGrid& grid, const ReportRow& row, SortOrder order)
{
    using sorting::Part;
    const sorting::Composition c = sorting::compositionOf(order);
    std::string key;
    for (std::size_t i = 0; i < c.count; ++i) {
        switch (c.parts[i]) {
        case Part::Y:
            key += NumberText(row.entryDate.toDouble());
            break;
        case Part::D:
            key += EntryDateToText(row.entryDate);
            break;
        default:
            key += grid.text(row.*sorting::memberOf(c.parts[i]));
        }
    }
    return key + sorting::tailOf(row);
}

} // namespace horavia
