#pragma once
// Inside the sorts: the parts each order's key is made of, and the two ways rows are put in
// key order (whole key texts, or ranks packed into integers and sorted by digits).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bigbuffer.h"
#include "reportgrid.h"
#include "reportsort.h"

namespace horavia::sorting {

// Year-first date, day-first date, then the five text fields.
enum class Part { Y, D, E, C, K, J, M };

// The fixed part of each order's key, left to right; the tail follows.
constexpr std::size_t kParts = 7;
struct Composition {
    std::array<Part, kParts> parts;
    std::size_t count;
};

inline Composition compositionOf(SortOrder order)
{
    switch (order) {
    case SortOrder::Date:
        return {{Part::Y, Part::C, Part::D, Part::E, Part::K, Part::J, Part::M}, 7};
    // Within a name the rows run in date order (year first): a client's lines read as a
    // history, not grouped by day of the month.
    case SortOrder::Employee:
        return {{Part::E, Part::C, Part::Y, Part::K, Part::J, Part::M}, 6};
    case SortOrder::Client:
        return {{Part::C, Part::Y, Part::E, Part::K, Part::J, Part::M}, 6};
    case SortOrder::Category:
        return {{Part::K, Part::Y, Part::E, Part::C, Part::J, Part::M}, 6};
    case SortOrder::Job:
        return {{Part::J, Part::Y, Part::E, Part::C, Part::K, Part::M}, 6};
    }
    return {{}, 0};
}

inline bool isDatePart(Part part)
{
    return part == Part::Y || part == Part::D;
}

inline TextPool::Id ReportRow::*memberOf(Part part)
{
    switch (part) {
    case Part::E:
        return &ReportRow::employee;
    case Part::C:
        return &ReportRow::client;
    case Part::K:
        return &ReportRow::category;
    case Part::J:
        return &ReportRow::job;
    default:
        return &ReportRow::comment;
    }
}

// A date whose texts are exactly eight digits: yyyymmdd and ddmmyyyy then compare as
// numbers exactly as they compare as text.
inline bool eightDigitDate(Currency date)
{
    return date.raw % 10000 == 0 && date.raw >= 10000000LL * 10000 && date.raw <= 99999999LL * 10000;
}

using RowList = BigVector<std::uint32_t>;

// Every row of the grid in key order by whole key texts, for data the packed ranks cannot take.
RowList orderByWholeKeys(const ReportGrid& grid, SortOrder order);
// The rows `rows` in key order by whole key texts.
RowList wholeKeyOrder(const ReportGrid& grid, SortOrder order, const RowList& rows);
// Puts the rows `odd` among the rows `sorted` (already in key order) by comparing whole keys.
RowList placeByWholeKeys(const ReportGrid& grid, SortOrder order, RowList sorted, const std::vector<std::uint32_t>& odd);

// Each distinct text's place in the collation (equal texts share a place), or nothing when a
// text is not of the fixed width, so that comparing field by field would not compare whole keys.
std::optional<std::vector<std::uint32_t>> textRanks(const TextPool& pool);
// The rows with eight-digit dates in key order, by ranks packed into integers; the others are
// left out and listed in `odd`.
RowList sortByPackedRanks(const ReportGrid& grid, SortOrder order, const std::vector<std::uint32_t>& textRank,
                          std::vector<std::uint32_t>& odd);

} // namespace horavia::sorting
