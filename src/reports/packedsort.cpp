// Sorting by packed ranks: every part of a key becomes its rank among the values the rows
// hold (names in the collation, the date as the number its text spells, the amounts by their
// texts), packed into as few 64-bit words as the ranks need and sorted by digits.
#include <algorithm>
#include <bit>
#include <charconv>
#include <functional>
#include <numeric>
#include <unordered_map>

#include "records/collation.h"
#include "records/text.h"
#include "radixsort.h"
#include "sortparts.h"
#include "sortranks.h"

namespace horavia::sorting {
namespace {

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

// The rows `rows` (in the order ties keep) in key order, keys of a few words.
template <std::size_t Words, typename Fill> RowList radixOrder(RowList rows, int keyBits, const Fill& fill)
{
    const std::size_t count = rows.size();
    BigVector<PackedItem<Words>> items(count);
    for (std::size_t k = 0; k < count; ++k) {
        PackedItem<Words>& item = items[k];
        item.index = rows[k];
        KeyWriter<Words> key(item.key, static_cast<int>(Words) * 64 - keyBits);
        fill(rows[k], key);
    }
    radixSortPacked(items, keyBits);
    for (std::size_t k = 0; k < count; ++k)
        rows[k] = items[k].index;
    return rows;
}

// The same when the key and the row's index fit one word together: the index rides in the
// low bits, and every pass moves eight bytes a row. `wordOf(row)` is the row's key already
// shifted above the index.
template <typename WordOf> RowList wordOrder(RowList rows, int keyBits, int indexBits, const WordOf& wordOf)
{
    const std::size_t count = rows.size();
    BigVector<std::uint64_t> keys(count);
    for (std::size_t k = 0; k < count; ++k)
        keys[k] = wordOf(rows[k]) | rows[k];
    BigVector<std::uint64_t> spare;
    radixSortBits(keys, spare, indexBits, keyBits);
    const std::uint64_t mask = (std::uint64_t{1} << indexBits) - 1;
    for (std::size_t k = 0; k < count; ++k)
        rows[k] = static_cast<std::uint32_t>(keys[k] & mask);
    return rows;
}

constexpr std::size_t kTextFields = 5;
constexpr std::array<Part, kTextFields> kTextParts{Part::E, Part::C, Part::K, Part::J, Part::M};
constexpr std::size_t fieldOf(Part part)
{
    return static_cast<std::size_t>(part) - static_cast<std::size_t>(Part::E);
}

// What one pass over the rows gathers: the names each text field uses, each row's slot
// among the distinct dates and amounts, and whether the record numbers rise.
struct Gathered {
    std::array<std::vector<char>, kTextFields> used;
    DistinctValues dates;
    std::array<DistinctValues, 3> amounts;
    BigVector<std::uint32_t> slots; // four a row: date, hours, rate, charge; kOdd for an odd date
    std::size_t normal = 0;         // rows with eight-digit dates
    bool rising = true;             // record numbers positive and rising, row by row
    std::int64_t largest = 1;       // the largest record number of a row with an eight-digit date

    static constexpr std::uint32_t kOdd = ~std::uint32_t{0};
};

void gather(const BigVector<ReportRow>& rows, std::size_t poolSize, Gathered& g, std::vector<std::uint32_t>& odd)
{
    const std::size_t n = rows.size();
    for (auto& used : g.used)
        used.assign(poolSize, 0);
    g.slots.resize(4 * n);
    std::int64_t previous = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const ReportRow& r = rows[j];
        g.rising = g.rising && r.recordNumber > previous;
        previous = r.recordNumber;
        std::uint32_t* slot = &g.slots[4 * j];
        if (!eightDigitDate(r.entryDate)) {
            odd.push_back(static_cast<std::uint32_t>(j));
            slot[0] = Gathered::kOdd;
            continue;
        }
        ++g.normal;
        g.largest = std::max(g.largest, r.recordNumber);
        g.used[0][r.employee] = 1;
        g.used[1][r.client] = 1;
        g.used[2][r.category] = 1;
        g.used[3][r.job] = 1;
        g.used[4][r.comment] = 1;
        slot[0] = g.dates.slotOf(r.entryDate.raw / 10000);
        slot[1] = g.amounts[0].slotOf(r.hours.raw);
        slot[2] = g.amounts[1].slotOf(r.rate.raw);
        slot[3] = g.amounts[2].slotOf(r.charge.raw);
    }
}

// The rows with eight-digit dates in the order ties keep: the text order of their record
// numbers. Nothing when the numbers cannot be put in that order here (not positive, not
// distinct, or too sparse), and the number must then be part of the key.
std::optional<RowList> numberTextOrder(const BigVector<ReportRow>& rows, const Gathered& g)
{
    RowList out;
    out.reserve(rows.size()); // room for the odd rows to join
    out.resize(g.normal);
    std::size_t k = 0;
    if (g.rising) {
        const auto numberAt = [&](std::size_t j) { return rows[j].recordNumber; };
        if (g.normal == rows.size()) {
            forEachInNumberTextOrder(rows.size(), numberAt, [&](std::size_t j) { out[k++] = static_cast<std::uint32_t>(j); });
            return out;
        }
        // A few rows with odd dates: a bit each, which stays in the cache.
        std::vector<std::uint64_t> oddBits((rows.size() + 63) / 64);
        for (std::size_t j = 0; j < rows.size(); ++j)
            if (g.slots[4 * j] == Gathered::kOdd)
                oddBits[j / 64] |= std::uint64_t{1} << (j % 64);
        forEachInNumberTextOrder(rows.size(), numberAt, [&](std::size_t j) {
            if (!(oddBits[j / 64] >> (j % 64) & 1))
                out[k++] = static_cast<std::uint32_t>(j);
        });
        return out;
    }
    // Rows shown in another order than listed: the numbers' text order by a walk of the numbers.
    BigVector<std::int64_t> numbers(g.normal);
    for (std::size_t j = 0; j < rows.size(); ++j)
        if (g.slots[4 * j] != Gathered::kOdd) {
            out[k] = static_cast<std::uint32_t>(j);
            numbers[k++] = rows[j].recordNumber;
        }
    const auto place = numberTextPlaces(numbers);
    if (!place)
        return std::nullopt;
    RowList ordered(g.normal);
    for (std::size_t i = 0; i < g.normal; ++i)
        ordered[(*place)[i]] = out[i];
    return ordered;
}

} // namespace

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

// Rows equal in every ranked part are ordered by their record numbers' texts, taken either
// as the order the rows start from (the sort keeps it) or as one more packed part.
RowList sortByPackedRanks(const ReportGrid& grid, SortOrder order, const std::vector<std::uint32_t>& textRank,
                          std::vector<std::uint32_t>& odd)
{
    const auto& rows = grid.entries();
    const Composition c = compositionOf(order);
    // With eight-digit dates ddmmyyyy follows from yyyymmdd: the date order needs only Y.
    std::vector<Part> parts;
    bool haveDate = false;
    for (std::size_t p = 0; p < c.count; ++p) {
        const bool isDate = isDatePart(c.parts[p]);
        if (isDate && haveDate)
            continue;
        haveDate = haveDate || isDate;
        parts.push_back(c.parts[p]);
    }

    const std::size_t poolSize = grid.texts().size();
    Gathered g;
    gather(rows, poolSize, g, odd);
    if (g.normal == 0)
        return {};

    // Each text field's names ranked among those the field holds.
    std::vector<std::uint32_t> byRank(poolSize);
    std::iota(byRank.begin(), byRank.end(), 0u);
    std::sort(byRank.begin(), byRank.end(), [&](std::uint32_t a, std::uint32_t b) { return textRank[a] < textRank[b]; });
    std::array<std::vector<std::uint32_t>, kTextFields> fieldRank;
    std::array<int, kTextFields> fieldBits{};
    for (std::size_t f = 0; f < kTextFields; ++f) {
        const std::vector<char>& usedHere = g.used[f];
        std::vector<std::uint32_t>& rank = fieldRank[f];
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
        fieldBits[f] = bitsFor(r);
    }

    // Every order ranks the date year first.
    std::uint32_t maxDate = 0;
    const std::vector<std::uint32_t> dateRank = denseRanks(g.dates.values(), std::less<std::int64_t>(), maxDate);
    std::array<std::vector<std::uint32_t>, 3> amountRank;
    std::array<int, 3> amountBits{};
    for (std::size_t a = 0; a < 3; ++a) {
        std::vector<std::string> texts;
        texts.reserve(g.amounts[a].values().size());
        for (std::int64_t raw : g.amounts[a].values())
            texts.push_back(amountText(Currency::fromRaw(raw)));
        std::unordered_map<std::int64_t, std::size_t> textAt;
        for (std::size_t k = 0; k < texts.size(); ++k)
            textAt.emplace(g.amounts[a].values()[k], k);
        std::uint32_t maxRank = 0;
        amountRank[a] = denseRanks(
            g.amounts[a].values(),
            [&](std::int64_t x, std::int64_t y) { return texts[textAt.at(x)] < texts[textAt.at(y)]; }, maxRank);
        amountBits[a] = bitsFor(maxRank);
    }

    std::optional<RowList> start = numberTextOrder(rows, g);
    const bool numberInKey = !start;
    if (numberInKey) {
        start.emplace();
        start->reserve(rows.size());
        start->resize(g.normal);
        std::size_t k = 0;
        for (std::size_t j = 0; j < rows.size(); ++j)
            if (g.slots[4 * j] != Gathered::kOdd)
                (*start)[k++] = static_cast<std::uint32_t>(j);
    }
    const int digits = static_cast<int>(std::to_string(g.largest).size());
    const int dateBits = bitsFor(maxDate);
    int keyBits = amountBits[0] + amountBits[1] + amountBits[2] + (numberInKey ? 4 * digits : 0);
    for (Part part : parts)
        keyBits += isDatePart(part) ? dateBits : fieldBits[fieldOf(part)];

    const auto fill = [&](std::uint32_t j, auto& key) {
        const ReportRow& r = rows[j];
        const std::uint32_t* slot = &g.slots[4 * static_cast<std::size_t>(j)];
        for (Part part : parts) {
            if (isDatePart(part)) {
                key.put(dateRank[slot[0]], dateBits);
            } else {
                const std::size_t f = fieldOf(part);
                key.put(fieldRank[f][r.*memberOf(part)], fieldBits[f]);
            }
        }
        for (std::size_t a = 0; a < 3; ++a)
            key.put(amountRank[a][slot[1 + a]], amountBits[a]);
        if (numberInKey)
            key.put(numberTextKey(r.recordNumber, digits), 4 * digits);
    };
    const int indexBits = bitsFor(rows.size() - 1);
    if (keyBits + indexBits <= 64) {
        // Where each part lands in the word, so that a row's parts are put in independently.
        int top = keyBits + indexBits;
        const auto place = [&](int bits) {
            top -= bits;
            return bits == 0 ? 0 : top;
        };
        int dateShift = 0;
        std::array<int, kTextFields> textShift{};
        for (Part part : parts) {
            if (isDatePart(part))
                dateShift = place(dateBits);
            else
                textShift[fieldOf(part)] = place(fieldBits[fieldOf(part)]);
        }
        std::array<int, 3> amountShift{};
        for (std::size_t a = 0; a < 3; ++a)
            amountShift[a] = place(amountBits[a]);
        const int numberShift = numberInKey ? place(4 * digits) : 0;
        const auto& fr = fieldRank;
        const auto wordOf = [&](std::uint32_t j) {
            const ReportRow& r = rows[j];
            const std::uint32_t* slot = &g.slots[4 * static_cast<std::size_t>(j)];
            std::uint64_t key = std::uint64_t{dateRank[slot[0]]} << dateShift |
                                std::uint64_t{fr[0][r.employee]} << textShift[0] |
                                std::uint64_t{fr[1][r.client]} << textShift[1] |
                                std::uint64_t{fr[2][r.category]} << textShift[2] |
                                std::uint64_t{fr[3][r.job]} << textShift[3] |
                                std::uint64_t{fr[4][r.comment]} << textShift[4] |
                                std::uint64_t{amountRank[0][slot[1]]} << amountShift[0] |
                                std::uint64_t{amountRank[1][slot[2]]} << amountShift[1] |
                                std::uint64_t{amountRank[2][slot[3]]} << amountShift[2];
            if (numberInKey)
                key |= numberTextKey(r.recordNumber, digits) << numberShift;
            return key;
        };
        return wordOrder(std::move(*start), keyBits, indexBits, wordOf);
    }
    switch ((keyBits + 63) / 64) {
    case 1:
        return radixOrder<1>(std::move(*start), keyBits, fill);
    case 2:
        return radixOrder<2>(std::move(*start), keyBits, fill);
    case 3:
        return radixOrder<3>(std::move(*start), keyBits, fill);
    case 4:
        return radixOrder<4>(std::move(*start), keyBits, fill);
    default:
        // Only with hundreds of millions of distinct values in every field.
        return wholeKeyOrder(grid, order, *start);
    }
}

} // namespace horavia::sorting
