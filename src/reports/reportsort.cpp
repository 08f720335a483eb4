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
std::unordered_map<std::int64_t, std::uint32_t> amountRanks(const BigVector<ReportRow>& rows)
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
    explicit BitPacker(std::uint64_t* words) : m_words(words) {}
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
    int m_bit = 0;
};

// At most seven 32-bit parts, three 32-bit amount ranks and a 19-digit number text.
constexpr std::size_t kMaxWords = 7;

// Rows whose key is compared whole instead of through its packed words: `odd` marks them,
// `less` compares two rows by whole keys.
struct WholeKeyRows {
    const std::vector<char>* odd = nullptr;
    std::function<bool(std::uint32_t, std::uint32_t)> less;
};

template <std::size_t Words, typename Fill>
std::vector<std::uint32_t> sortPacked(std::size_t count, const Fill& fill, const WholeKeyRows& whole)
{
    struct Packed {
        std::array<std::uint64_t, Words> key{};
        std::uint32_t index = 0;
    };
    std::vector<Packed> packed(count);
    for (std::size_t i = 0; i < count; ++i) {
        packed[i].index = static_cast<std::uint32_t>(i);
        fill(i, packed[i].key.data());
    }
    if (whole.odd) {
        const std::vector<char>& odd = *whole.odd;
        std::sort(packed.begin(), packed.end(), [&](const Packed& a, const Packed& b) {
            return odd[a.index] || odd[b.index] ? whole.less(a.index, b.index) : a.key < b.key;
        });
    } else {
        std::sort(packed.begin(), packed.end(), [](const Packed& a, const Packed& b) { return a.key < b.key; });
    }
    std::vector<std::uint32_t> out;
    out.reserve(count);
    for (const Packed& p : packed)
        out.push_back(p.index);
    return out;
}

template <typename Fill>
std::vector<std::uint32_t> sortPackedWords(std::size_t words, std::size_t count, const Fill& fill,
                                           const WholeKeyRows& whole)
{
    switch (words) {
    case 0:
    case 1:
        return sortPacked<1>(count, fill, whole);
    case 2:
        return sortPacked<2>(count, fill, whole);
    case 3:
        return sortPacked<3>(count, fill, whole);
    case 4:
        return sortPacked<4>(count, fill, whole);
    case 5:
        return sortPacked<5>(count, fill, whole);
    case 6:
        return sortPacked<6>(count, fill, whole);
    default:
        return sortPacked<kMaxWords>(count, fill, whole);
    }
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
    const auto& rows = grid.entries();
    // A date that is not eight whole digits makes its key's fields shift, so its row is
    // compared by whole keys; the others still compare by packed words. Only when such rows
    // are many is it cheaper to build every key once.
    std::vector<char> odd(rows.size(), 0);
    std::size_t oddCount = 0;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!eightDigitDate(rows[i].entryDate)) {
            odd[i] = 1;
            ++oddCount;
        }
    if (oddCount > 16 && oddCount > rows.size() / 64)
        return orderByWholeKeys(grid, order);
    std::unordered_map<std::uint32_t, std::string> oddKeys;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (odd[i])
            oddKeys.emplace(static_cast<std::uint32_t>(i), collationKey(sortKey(grid, rows[i], order)));
    WholeKeyRows whole;
    if (oddCount > 0) {
        whole.odd = &odd;
        whole.less = [&](std::uint32_t a, std::uint32_t b) {
            auto keyOf = [&](std::uint32_t i) {
                const auto it = oddKeys.find(i);
                return it != oddKeys.end() ? it->second : collationKey(sortKey(grid, rows[i], order));
            };
            return keyOf(a) < keyOf(b);
        };
    }
    const auto ranks = textRanks(grid.texts());
    if (!ranks)
        return orderByWholeKeys(grid, order);

    // Every part of the key as one number per row (text ranks, the two date texts as the
    // numbers they spell, the tail's amounts by rank, the record number's text), packed into
    // as few words as their ranges allow, so that a comparison is one or two word compares.
    const Composition c = compositionOf(order);
    const auto amounts = amountRanks(rows);
    std::uint64_t maxText = 0, maxAmount = 0;
    for (std::uint32_t r : *ranks)
        maxText = std::max<std::uint64_t>(maxText, r);
    for (const auto& [raw, r] : amounts)
        maxAmount = std::max<std::uint64_t>(maxAmount, r);
    std::int64_t maxNumber = 1;
    for (const ReportRow& r : rows)
        maxNumber = std::max(maxNumber, r.recordNumber);
    const int digits = static_cast<int>(std::to_string(maxNumber).size());
    const int dateBits = bitsFor(99999999);
    const int textBits = bitsFor(maxText);
    const int amountBits = bitsFor(maxAmount);
    int total = 3 * amountBits + 4 * digits;
    for (std::size_t p = 0; p < c.count; ++p)
        total += c.parts[p] == Part::Y || c.parts[p] == Part::D ? dateBits : textBits;

    const auto fill = [&](std::size_t i, std::uint64_t* words) {
        const ReportRow& r = rows[i];
        // An odd row's words are never compared; its date is left out of them.
        const auto ymd = odd[i] ? std::uint64_t{0} : static_cast<std::uint64_t>(r.entryDate.raw / 10000);
        const std::uint64_t dmy = (ymd % 100) * 1000000 + (ymd / 100 % 100) * 10000 + ymd / 10000;
        BitPacker pack(words);
        for (std::size_t p = 0; p < c.count; ++p) {
            const Part part = c.parts[p];
            if (part == Part::Y)
                pack.put(ymd, dateBits);
            else if (part == Part::D)
                pack.put(dmy, dateBits);
            else
                pack.put((*ranks)[textOf(r, part)], textBits);
        }
        for (Currency amount : {r.hours, r.rate, r.charge})
            pack.put(amounts.at(amount.raw), amountBits);
        pack.put(numberTextKey(r.recordNumber, digits), 4 * digits);
    };
    return sortPackedWords((static_cast<std::size_t>(total) + 63) / 64, rows.size(), fill, whole);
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
