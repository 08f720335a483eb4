#include "reportsort.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <numeric>
#include <unordered_map>

#include "records/numbers.h"
#include "records/text.h"
#include "selection.h"

namespace horavia {
namespace {

enum class Part { Y, D, E, C, K, J, M };

// The fixed part of each order's key, left to right; the tail follows.
constexpr std::size_t kParts = 7;
struct Composition {
    std::array<Part, kParts> parts;
    std::size_t count;
};

Composition compositionOf(SortOrder order)
{
    switch (order) {
    case SortOrder::Date:
        return {{Part::Y, Part::C, Part::D, Part::E, Part::K, Part::J, Part::M}, 7};
    case SortOrder::Employee:
        return {{Part::E, Part::C, Part::D, Part::K, Part::J, Part::M}, 6};
    case SortOrder::Client:
        return {{Part::C, Part::D, Part::E, Part::K, Part::J, Part::M}, 6};
    case SortOrder::Category:
        return {{Part::K, Part::D, Part::E, Part::C, Part::J, Part::M}, 6};
    case SortOrder::Job:
        return {{Part::J, Part::D, Part::E, Part::C, Part::K, Part::M}, 6};
    }
    return {{}, 0};
}

// The tail compares part by part: no amount text is the start of another (each ends two
// places after its only point), so the first difference always falls inside a part and
// the separators never decide. Each distinct amount gets its text's place in text order.
std::unordered_map<std::int64_t, std::uint32_t> amountRanks(const std::vector<ReportRow>& rows)
{
    std::unordered_map<std::int64_t, std::uint32_t> rank;
    for (const ReportRow& r : rows)
        for (Currency c : {r.hours, r.rate, r.charge})
            rank.emplace(c.raw, 0);
    std::vector<std::pair<std::string, std::int64_t>> texts;
    texts.reserve(rank.size());
    for (const auto& [raw, unused] : rank)
        texts.emplace_back(amountText(Currency::fromRaw(raw)), raw);
    std::sort(texts.begin(), texts.end());
    std::uint32_t r = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0 && texts[i].first != texts[i - 1].first)
            ++r;
        rank[texts[i].second] = r;
    }
    return rank;
}

// The record number's decimal text as a number ordered as the text: one digit + 1 per
// four bits from the top, so a shorter text that starts a longer one comes first.
std::uint64_t numberTextKey(std::int64_t number)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    std::uint64_t key = 0;
    int shift = 60;
    for (const char* p = digits; p != end && shift >= 0; ++p, shift -= 4)
        key |= static_cast<std::uint64_t>(*p - '0' + 1) << shift;
    return key;
}

std::string tailOf(const ReportRow& row)
{
    return amountText(row.hours) + "~" + amountText(row.rate) + "$" + amountText(row.charge) + "^" +
           std::to_string(row.recordNumber);
}

TextPool::Id textOf(const ReportRow& row, Part part)
{
    switch (part) {
    case Part::E:
        return row.employee;
    case Part::C:
        return row.client;
    case Part::K:
        return row.category;
    case Part::J:
        return row.job;
    default:
        return row.comment;
    }
}

// A date whose texts are exactly eight digits: yyyymmdd and ddmmyyyy then compare as
// numbers exactly as they compare as text.
bool eightDigitDate(Currency date)
{
    return date.raw % 10000 == 0 && date.raw >= 10000000LL * 10000 && date.raw <= 99999999LL * 10000;
}

// Each distinct text's place in the case-ignoring order (equal texts share a place), or
// nothing when a text is not of the fixed width, so that field-by-field comparison would
// not be the comparison of whole keys.
std::optional<std::vector<std::uint32_t>> textRanks(const TextPool& pool)
{
    std::vector<std::string> upper(pool.size());
    for (std::size_t i = 0; i < pool.size(); ++i) {
        if (textLength(pool.text(static_cast<TextPool::Id>(i))) != kNameWidth)
            return std::nullopt;
        upper[i] = upperText(pool.text(static_cast<TextPool::Id>(i)));
    }
    std::vector<std::uint32_t> ids(pool.size());
    std::iota(ids.begin(), ids.end(), 0u);
    std::sort(ids.begin(), ids.end(), [&](std::uint32_t a, std::uint32_t b) { return upper[a] < upper[b]; });
    std::vector<std::uint32_t> rank(pool.size());
    std::uint32_t r = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0 && upper[ids[i]] != upper[ids[i - 1]])
            ++r;
        rank[ids[i]] = r;
    }
    return rank;
}

// The order by whole keys, for data the fast path cannot take.
std::vector<std::uint32_t> orderByWholeKeys(const ReportGrid& grid, SortOrder order)
{
    const auto& rows = grid.entries();
    std::vector<std::pair<std::string, std::uint32_t>> keys;
    keys.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        keys.emplace_back(upperText(sortKey(grid, rows[i], order)), static_cast<std::uint32_t>(i));
    std::sort(keys.begin(), keys.end());
    std::vector<std::uint32_t> out;
    out.reserve(keys.size());
    for (const auto& k : keys)
        out.push_back(k.second);
    return out;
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

std::string sortKey(const ReportGrid& grid, const ReportRow& row, SortOrder order)
{
    const Composition c = compositionOf(order);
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
            key += grid.text(textOf(row, c.parts[i]));
        }
    }
    return key + tailOf(row);
}

bool sortKeyLess(const std::string& a, const std::string& b)
{
    return upperText(a) < upperText(b);
}

std::vector<std::uint32_t> sortedOrder(const ReportGrid& grid, SortOrder order)
{
    const auto& rows = grid.entries();
    if (!std::all_of(rows.begin(), rows.end(), [](const ReportRow& r) { return eightDigitDate(r.entryDate); }))
        return orderByWholeKeys(grid, order);
    const auto ranks = textRanks(grid.texts());
    if (!ranks)
        return orderByWholeKeys(grid, order);

    // Every part of the key as one number per row: text ranks, the two date texts as the
    // numbers they spell, the tail's amounts by rank and the record number's text.
    const Composition c = compositionOf(order);
    const auto amounts = amountRanks(rows);
    struct Keyed {
        std::array<std::uint32_t, kParts> k{};
        std::array<std::uint32_t, 3> amounts{};
        std::uint64_t number = 0;
        std::uint32_t index = 0;
    };
    std::vector<Keyed> keyed(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ReportRow& r = rows[i];
        const auto ymd = static_cast<std::uint32_t>(r.entryDate.raw / 10000);
        const std::uint32_t dmy = (ymd % 100) * 1000000 + (ymd / 100 % 100) * 10000 + ymd / 10000;
        Keyed& out = keyed[i];
        out.index = static_cast<std::uint32_t>(i);
        for (std::size_t p = 0; p < c.count; ++p) {
            const Part part = c.parts[p];
            out.k[p] = part == Part::Y ? ymd : part == Part::D ? dmy : (*ranks)[textOf(r, part)];
        }
        out.amounts = {amounts.at(r.hours.raw), amounts.at(r.rate.raw), amounts.at(r.charge.raw)};
        out.number = numberTextKey(r.recordNumber);
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.k != b.k)
            return a.k < b.k;
        if (a.amounts != b.amounts)
            return a.amounts < b.amounts;
        return a.number < b.number;
    });
    std::vector<std::uint32_t> out;
    out.reserve(keyed.size());
    for (const Keyed& k : keyed)
        out.push_back(k.index);
    return out;
}

bool SortReportRows(ReportGrid& grid, int row, int column)
{
    if (!grid.sortable() || (row != 0 && row != 1))
        return false;
    const auto order = sortOrderForColumn(column);
    if (!order)
        return false;
    grid.reorderEntries(sortedOrder(grid, *order));
    return true;
}

} // namespace horavia
