#pragma once
// Sorting the listed rows by a clicked column. The orders are those of whole sort keys
// (fixed-width fields, then a text tail) compared in the names' collation; they are computed
// when a column is clicked, over the compact rows, instead of being kept as five lists of
// full-text keys.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reportgrid.h"

namespace horavia {

enum class SortOrder { Date, Employee, Client, Category, Job };

// The order a grid column sorts by; nothing for columns 5 to 9.
std::optional<SortOrder> sortOrderForColumn(int column);

// The whole key of one row in one order, e.g. for the client order the client, the date
// as yyyymmdd, employee, category, job, comment, then "hours~rate$charge^number".
std::string sortKey(const ReportGrid& grid, const ReportRow& row, SortOrder order);
// The comparison of two keys: character by character in the names' collation.
bool sortKeyLess(const std::string& a, const std::string& b);

// Indices into grid.entries() in ascending key order.
std::vector<std::uint32_t> sortedOrder(const ReportGrid& grid, SortOrder order);

// SortReportRows: a click left the grid's current cell at (row, column). Rows 1 to the
// number of listed entries are rewritten in that column's order when the click was on the
// heading row of a sortable report; returns whether they were.
bool SortReportRows(ReportGrid& grid, int row, int column);

} // namespace horavia
