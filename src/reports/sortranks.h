#pragma once
// Ranks for the sorts: the distinct values a field holds over many rows, their dense ranks
// in an order, and the text order of record numbers.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <numeric>
#include <optional>
#include <vector>

#include "bigbuffer.h"

namespace horavia {

// The distinct values of one field over many rows, each given a slot in the order first met.
class DistinctValues {
public:
    std::uint32_t slotOf(std::int64_t v)
    {
        // Neighbouring lines often repeat a value (one rate, one day).
        if (!m_values.empty() && m_values[m_last] == v)
            return m_last;
        if (2 * (m_values.size() + 1) > m_table.size())
            grow();
        const std::size_t mask = m_table.size() - 1;
        std::size_t at = indexOf(v);
        // The value beside its slot: one look at the table finds most.
        for (; m_table[at].slot != kNone; at = (at + 1) & mask)
            if (m_table[at].value == v)
                return m_last = m_table[at].slot;
        m_table[at] = {v, static_cast<std::uint32_t>(m_values.size())};
        m_values.push_back(v);
        return m_last = m_table[at].slot;
    }
    const std::vector<std::int64_t>& values() const { return m_values; }

private:
    static constexpr std::uint32_t kNone = ~std::uint32_t{0};
    struct Entry {
        std::int64_t value = 0;
        std::uint32_t slot = kNone;
    };
    std::size_t indexOf(std::int64_t v) const
    {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(v) * 0x9E3779B97F4A7C15ULL) >> m_shift);
    }
    void grow()
    {
        const std::size_t size = m_table.empty() ? 256 : m_table.size() * 2;
        m_table.assign(size, Entry{});
        m_shift = 64 - std::countr_zero(size);
        for (std::uint32_t s = 0; s < m_values.size(); ++s) {
            std::size_t at = indexOf(m_values[s]);
            while (m_table[at].slot != kNone)
                at = (at + 1) & (size - 1);
            m_table[at] = {m_values[s], s};
        }
    }

    std::vector<Entry> m_table;
    std::vector<std::int64_t> m_values;
    std::uint32_t m_last = 0;
    int m_shift = 64;
};

// Dense ranks of values (by slot): `less` orders them, and values it cannot tell apart share
// a rank. `maxRank` is the largest rank given.
template <typename Less>
std::vector<std::uint32_t> denseRanks(const std::vector<std::int64_t>& values, Less less, std::uint32_t& maxRank)
{
    std::vector<std::uint32_t> bySlot(values.size());
    std::iota(bySlot.begin(), bySlot.end(), 0u);
    std::sort(bySlot.begin(), bySlot.end(), [&](std::uint32_t a, std::uint32_t b) { return less(values[a], values[b]); });
    std::vector<std::uint32_t> rank(values.size());
    std::uint32_t r = 0;
    for (std::size_t i = 0; i < bySlot.size(); ++i) {
        if (i > 0 && less(values[bySlot[i - 1]], values[bySlot[i]]))
            ++r;
        rank[bySlot[i]] = r;
    }
    maxRank = r;
    return rank;
}

// For rows 0..count-1 with the record numbers numbers[0..count-1], each row's place in the
// text order of those numbers ("1", "10", "100", "11", ..., "2"), found by walking the
// decimal numbers up to the largest in that order. Nothing when the numbers are not
// distinct, not positive or too sparse for the walk to pay.
inline std::optional<BigVector<std::uint32_t>> numberTextPlaces(const BigVector<std::int64_t>& numbers)
{
    constexpr std::uint32_t kNone = ~std::uint32_t{0};
    const std::size_t count = numbers.size();
    std::int64_t largest = 0;
    for (std::int64_t number : numbers) {
        if (number <= 0)
            return std::nullopt;
        largest = std::max(largest, number);
    }
    if (largest > static_cast<std::int64_t>(8 * count + 4096) || largest >= kNone)
        return std::nullopt;
    BigVector<std::uint32_t> at(static_cast<std::size_t>(largest) + 1);
    std::fill(at.begin(), at.end(), kNone);
    for (std::size_t j = 0; j < count; ++j) {
        std::uint32_t& slot = at[static_cast<std::size_t>(numbers[j])];
        if (slot != kNone)
            return std::nullopt;
        slot = static_cast<std::uint32_t>(j);
    }
    BigVector<std::uint32_t> place(count);
    std::uint32_t next = 0;
    std::int64_t number = 1;
    for (std::int64_t k = 0; k < largest; ++k) {
        if (const std::uint32_t j = at[static_cast<std::size_t>(number)]; j != kNone)
            place[j] = next++;
        if (number * 10 <= largest) {
            number *= 10;
        } else {
            if (number >= largest)
                number /= 10;
            ++number;
            while (number % 10 == 0)
                number /= 10;
        }
    }
    return place;
}

// For record numbers numberAt(0..count-1) that are positive and strictly increasing (a
// report lists in file order), the rows in the text order of their numbers. Numbers of one
// digit count are in text order already; the text order merges those few runs, comparing
// numbers left-aligned to the longest (a shorter text that starts a longer one first).
template <typename NumberAt, typename Emit>
void forEachInNumberTextOrder(std::size_t count, NumberAt numberAt, Emit emit)
{
    if (count == 0)
        return;
    struct Run {
        std::size_t at, end;
        std::uint64_t scale; // 10 to the power of the digits this run's numbers lack
        int digits;
    };
    const auto digitsOf = [](std::uint64_t v) {
        int d = 1;
        while (v >= 10) {
            v /= 10;
            ++d;
        }
        return d;
    };
    std::vector<Run> runs;
    for (std::size_t j = 0; j < count;) {
        const int d = digitsOf(static_cast<std::uint64_t>(numberAt(j)));
        // The first number with more digits, found by halving.
        std::uint64_t limit = 1;
        for (int i = 0; i < d; ++i)
            limit *= 10;
        std::size_t lo = j + 1, hi = count;
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (d < 19 && static_cast<std::uint64_t>(numberAt(mid)) >= limit)
                hi = mid;
            else
                lo = mid + 1;
        }
        runs.push_back({j, lo, 1, d});
        j = lo;
    }
    const int longest = runs.back().digits;
    for (Run& r : runs)
        for (int i = r.digits; i < longest; ++i)
            r.scale *= 10;
    // (left-aligned value, digits): the order of the texts.
    const auto headBefore = [&](const Run& a, std::uint64_t value, int digits) {
        const std::uint64_t v = static_cast<std::uint64_t>(numberAt(a.at)) * a.scale;
        return v < value || (v == value && a.digits < digits);
    };
    for (;;) {
        // The run whose next number comes first, and the first next number of the others.
        Run* first = nullptr;
        for (Run& r : runs)
            if (r.at < r.end && (!first || headBefore(r, static_cast<std::uint64_t>(numberAt(first->at)) * first->scale,
                                                      first->digits)))
                first = &r;
        if (!first)
            return;
        const Run* second = nullptr;
        for (const Run& r : runs)
            if (&r != first && r.at < r.end &&
                (!second ||
                 headBefore(r, static_cast<std::uint64_t>(numberAt(second->at)) * second->scale, second->digits)))
                second = &r;
        if (!second) {
            for (; first->at < first->end; ++first->at)
                emit(first->at);
            return;
        }
        const std::uint64_t bound = static_cast<std::uint64_t>(numberAt(second->at)) * second->scale;
        do
            emit(first->at++);
        while (first->at < first->end && headBefore(*first, bound, second->digits));
    }
}

} // namespace horavia
