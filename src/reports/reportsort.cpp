#include "reportsort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <functional>
#include <numeric>
#include <unordered_map>

#include "records/collation.h"
#include "records/numbers.h"
#include "records/text.h"
#include "radixsort.h"
#include "sortranks.h"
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

// The record number's decimal text as a number ordered as the text: one digit + 1 per four
// bits, left-aligned in `digits` places, so a shorter text that starts a longer one comes
// first.
std::uint64_t numberTextKey(std::int64_t number, int digits)
{
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, number).ptr;
    std::uint64_t key = 0;
    int shift = 4 * (digits - 1);
    for (const char* p = text; p != end && shift >= 0; ++p, shift -= 4)
        key |= static_cast<std::uint64_t>(*p - '0' + 1) << shift;
    return key;
}

int bitsFor(std::uint64_t max)
{
    return static_cast<int>(std::bit_width(max));
}

// Writes fields one after the other from the top bit of a few words, so that comparing the
// words in turn compares the fields in turn.
class BitPacker {
public:
    explicit BitPacker(std::uint64_t* words, int firstBit = 0) : m_words(words), m_bit(firstBit) {}
    void put(std::uint64_t value, int width)
    {
        while (width > 0) {
            const int offset = m_bit % 64;
            const int take = std::min(width, 64 - offset);
            const std::uint64_t top = take == 64 ? value : (value >> (width - take)) & ((std::uint64_t{1} << take) - 1);
            m_words[m_bit / 64] |= top << (64 - offset - take);
            width -= take;
            m_bit += take;
        }
    }

private:
    std::uint64_t* m_words;
    int m_bit;
};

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

// Each distinct text's place in the collation (equal texts share a place), or
// nothing when a text is not of the fixed width, so that field-by-field comparison would
// not be the comparison of whole keys.
std::optional<std::vector<std::uint32_t>> textRanks(const TextPool& pool)
{
    std::vector<std::string> upper(pool.size());
    for (std::size_t i = 0; i < pool.size(); ++i) {
        if (textLength(pool.text(static_cast<TextPool::Id>(i))) != kNameWidth)
            return std::nullopt;
        upper[i] = collationKey(pool.text(static_cast<TextPool::Id>(i)));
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
        keys.emplace_back(collationKey(sortKey(grid, rows[i], order)), static_cast<std::uint32_t>(i));
    std::sort(keys.begin(), keys.end());
    std::vector<std::uint32_t> out;
    out.reserve(keys.size());
    for (const auto& k : keys)
        out.push_back(k.second);
    return out;
}

TextPool::Id ReportRow::*memberOf(Part part)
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

// Puts fields one after the other into the low bits of a few words (the last part lowest).
template <std::size_t Words> class KeyWriter {
public:
    KeyWriter(std::array<std::uint64_t, Words>& key, int firstBit) : m_key(key), m_packer(key.data(), firstBit)
    {
        key.fill(0);
    }
    void put(std::uint64_t value, int bits)
    {
        if constexpr (Words == 1)
            m_key[0] = bits >= 64 ? value : (m_key[0] << bits) | value;
        else
            m_packer.put(value, bits);
    }

private:
    std::array<std::uint64_t, Words>& m_key;
    BitPacker m_packer;
};

std::vector<std::uint32_t> wholeKeyOrder(const ReportGrid& grid, SortOrder order, const BigVector<std::uint32_t>& which)
{
    std::vector<std::pair<std::string, std::uint32_t>> keys;
    keys.reserve(which.size());
    for (std::uint32_t i : which)
        keys.emplace_back(collationKey(sortKey(grid, grid.entries()[i], order)), i);
    std::sort(keys.begin(), keys.end());
    std::vector<std::uint32_t> out;
    out.reserve(keys.size());
    for (const auto& k : keys)
        out.push_back(k.second);
    return out;
}

// The rows which[0..] in key order (as indices into the grid's entries).
template <std::size_t Words, typename Fill>
std::vector<std::uint32_t> radixOrder(const BigVector<std::uint32_t>& which, int keyBits,
                                      const BigVector<std::uint32_t>* place, const Fill& fill)
{
    const std::size_t count = which.size();
    BigVector<PackedItem<Words>> items(count);
    for (std::size_t j = 0; j < count; ++j) {
        PackedItem<Words>& item = items[place ? (*place)[j] : j];
        item.index = static_cast<std::uint32_t>(j);
        KeyWriter<Words> key(item.key, static_cast<int>(Words) * 64 - keyBits);
        fill(j, key);
    }
    radixSortPacked(items, keyBits);
    std::vector<std::uint32_t> out(count);
    for (std::size_t j = 0; j < count; ++j)
        out[j] = which[items[j].index];
    return out;
}

// The rows `which` (all with eight-digit dates, every text 30 characters) in key order.
// Every part of the key becomes its rank among the values the rows hold (names in the
// collation, the date as the number its text spells, the amounts by their texts), packed
// into as few words as the ranks need and sorted by digits. Rows equal in all of that are
// ordered by their record numbers' texts, taken either as the order the rows start from
// (the sort keeps it) or as one more packed part.
std::vector<std::uint32_t> sortByPackedRanks(const ReportGrid& grid, SortOrder order,
                                             const std::vector<std::uint32_t>& textRank,
                                             const BigVector<std::uint32_t>& which)
{
    const auto& rows = grid.entries();
    const std::size_t n = which.size();
    if (n == 0)
        return {};
    const Composition c = compositionOf(order);
    // With eight-digit dates ddmmyyyy follows from yyyymmdd: the date order needs only Y.
    std::vector<Part> parts;
    Part datePart = Part::Y;
    bool haveDate = false;
    for (std::size_t p = 0; p < c.count; ++p) {
        const bool isDate = c.parts[p] == Part::Y || c.parts[p] == Part::D;
        if (isDate && haveDate)
            continue;
        if (isDate) {
            haveDate = true;
            datePart = c.parts[p];
        }
        parts.push_back(c.parts[p]);
    }

    // One pass over the rows: the names each text field uses, each row's slot among the
    // distinct dates and amounts, and its record number.
    const std::size_t poolSize = grid.texts().size();
    std::vector<Part> textParts;
    for (Part part : parts)
        if (part != Part::Y && part != Part::D)
            textParts.push_back(part);
    std::array<std::vector<char>, kParts> used;
    std::array<TextPool::Id ReportRow::*, kParts> member{};
    for (Part part : textParts) {
        used[static_cast<std::size_t>(part)].assign(poolSize, 0);
        member[static_cast<std::size_t>(part)] = memberOf(part);
    }
    DistinctValues dates;
    std::array<DistinctValues, 3> amounts;
    BigVector<std::uint32_t> slots(4 * n);
    BigVector<std::int64_t> numbers(n);
    for (std::size_t j = 0; j < n; ++j) {
        const ReportRow& r = rows[which[j]];
        for (Part part : textParts)
            used[static_cast<std::size_t>(part)][r.*member[static_cast<std::size_t>(part)]] = 1;
        slots[4 * j] = dates.slotOf(r.entryDate.raw / 10000);
        slots[4 * j + 1] = amounts[0].slotOf(r.hours.raw);
        slots[4 * j + 2] = amounts[1].slotOf(r.rate.raw);
        slots[4 * j + 3] = amounts[2].slotOf(r.charge.raw);
        numbers[j] = r.recordNumber;
    }

    // Each text field's names ranked among those the field holds.
    std::vector<std::uint32_t> byRank(poolSize);
    std::iota(byRank.begin(), byRank.end(), 0u);
    std::sort(byRank.begin(), byRank.end(), [&](std::uint32_t a, std::uint32_t b) { return textRank[a] < textRank[b]; });
    std::array<std::vector<std::uint32_t>, kParts> fieldRank;
    std::array<int, kParts> fieldBits{};
    for (Part part : textParts) {
        const std::vector<char>& usedHere = used[static_cast<std::size_t>(part)];
        std::vector<std::uint32_t>& rank = fieldRank[static_cast<std::size_t>(part)];
        rank.assign(poolSize, 0);
        std::uint32_t r = 0;
        bool any = false;
        std::uint32_t last = 0;
        for (std::uint32_t id : byRank) {
            if (!usedHere[id])
                continue;
            if (any && textRank[id] != last)
                ++r;
            any = true;
            last = textRank[id];
            rank[id] = r;
        }
        fieldBits[static_cast<std::size_t>(part)] = bitsFor(r);
    }

    const auto dmy = [](std::int64_t ymd) { return (ymd % 100) * 1000000 + (ymd / 100 % 100) * 10000 + ymd / 10000; };
    std::uint32_t maxDate = 0;
    const std::vector<std::uint32_t> dateRank =
        datePart == Part::D
            ? denseRanks(dates.values(), [&](std::int64_t a, std::int64_t b) { return dmy(a) < dmy(b); }, maxDate)
            : denseRanks(dates.values(), std::less<std::int64_t>(), maxDate);
    std::array<std::vector<std::uint32_t>, 3> amountRank;
    std::array<int, 3> amountBits{};
    for (std::size_t a = 0; a < 3; ++a) {
        std::vector<std::string> texts;
        texts.reserve(amounts[a].values().size());
        for (std::int64_t raw : amounts[a].values())
            texts.push_back(amountText(Currency::fromRaw(raw)));
        std::unordered_map<std::int64_t, std::size_t> textAt;
        for (std::size_t k = 0; k < texts.size(); ++k)
            textAt.emplace(amounts[a].values()[k], k);
        std::uint32_t maxRank = 0;
        amountRank[a] = denseRanks(
            amounts[a].values(),
            [&](std::int64_t x, std::int64_t y) { return texts[textAt.at(x)] < texts[textAt.at(y)]; }, maxRank);
        amountBits[a] = bitsFor(maxRank);
    }

    const auto place = numberTextPlaces(numbers);
    std::int64_t largest = 1;
    for (std::int64_t number : numbers)
        largest = std::max(largest, number);
    const int digits = static_cast<int>(std::to_string(largest).size());
    const int dateBits = bitsFor(maxDate);
    int keyBits = amountBits[0] + amountBits[1] + amountBits[2] + (place ? 0 : 4 * digits);
    for (Part part : parts)
        keyBits += part == Part::Y || part == Part::D ? dateBits : fieldBits[static_cast<std::size_t>(part)];

    const auto fill = [&](std::size_t j, auto& key) {
        const ReportRow& r = rows[which[j]];
        for (Part part : parts) {
            const auto p = static_cast<std::size_t>(part);
            if (part == Part::Y || part == Part::D)
                key.put(dateRank[slots[4 * j]], dateBits);
            else
                key.put(fieldRank[p][r.*member[p]], fieldBits[p]);
        }
        for (std::size_t a = 0; a < 3; ++a)
            key.put(amountRank[a][slots[4 * j + 1 + a]], amountBits[a]);
        if (!place)
            key.put(numberTextKey(r.recordNumber, digits), 4 * digits);
    };
    const BigVector<std::uint32_t>* from = place ? &*place : nullptr;
    switch ((keyBits + 63) / 64) {
    case 0:
    case 1:
        return radixOrder<1>(which, keyBits, from, fill);
    case 2:
        return radixOrder<2>(which, keyBits, from, fill);
    case 3:
        return radixOrder<3>(which, keyBits, from, fill);
    case 4:
        return radixOrder<4>(which, keyBits, from, fill);
    default:
        // Only with hundreds of millions of distinct values in every field.
        return wholeKeyOrder(grid, order, which);
    }
}

// Puts the rows `odd` (dates that are not eight digits) among `sorted` by comparing whole
// keys: each odd row's key is built once, and only the rows a search looks at have theirs built.
std::vector<std::uint32_t> placeByWholeKeys(const ReportGrid& grid, SortOrder order, std::vector<std::uint32_t> sorted,
                                            const std::vector<std::uint32_t>& odd)
{
    const auto keyOf = [&](std::uint32_t i) { return collationKey(sortKey(grid, grid.entries()[i], order)); };
    std::vector<std::pair<std::string, std::uint32_t>> oddKeys;
    oddKeys.reserve(odd.size());
    for (std::uint32_t i : odd)
        oddKeys.emplace_back(keyOf(i), i);
    std::sort(oddKeys.begin(), oddKeys.end());
    std::vector<std::uint32_t> out;
    out.reserve(sorted.size() + odd.size());
    std::size_t from = 0;
    for (const auto& [key, i] : oddKeys) {
        const auto below = [&](std::size_t at) { return keyOf(sorted[at]) < key; };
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
        out.insert(out.end(), sorted.begin() + static_cast<std::ptrdiff_t>(from),
                   sorted.begin() + static_cast<std::ptrdiff_t>(lo));
        out.push_back(i);
        from = lo;
    }
    out.insert(out.end(), sorted.begin() + static_cast<std::ptrdiff_t>(from), sorted.end());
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
    return collatesBefore(a, b);
}

std::vector<std::uint32_t> sortedOrder(const ReportGrid& grid, SortOrder order)
{
    const auto ranks = textRanks(grid.texts());
    if (!ranks)
        return orderByWholeKeys(grid, order);
    const auto& rows = grid.entries();
    // A date that is not eight whole digits makes its key's later fields shift, so its row
    // is placed by whole keys among the others, which are sorted by packed ranks.
    BigVector<std::uint32_t> normal(rows.size());
    std::vector<std::uint32_t> odd;
    std::size_t normalCount = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (eightDigitDate(rows[i].entryDate))
            normal[normalCount++] = static_cast<std::uint32_t>(i);
        else
            odd.push_back(static_cast<std::uint32_t>(i));
    }
    normal.resize(normalCount);
    std::vector<std::uint32_t> sorted = sortByPackedRanks(grid, order, *ranks, normal);
    if (!odd.empty())
        sorted = placeByWholeKeys(grid, order, std::move(sorted), odd);
    return sorted;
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
