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
    static constexpr std::uint32_t kNone = ~std::uint32_t{0};

    std::uint32_t slotOf(std::int64_t v)
    {
        // Neighbouring lines often repeat a value (one rate, one day).
        if (!m_values.empty() && m_values[m_last] == v)
            return m_last;
        if (2 * (m_values.size() + 1) > m_table.size())
            grow();
        const std::size_t mask = m_table.size() - 1;
        std::size_t at = indexOf(v);
        for (; m_table[at] != kNone; at = (at + 1) & mask)
            if (m_values[m_table[at]] == v)
                return m_last = m_table[at];
        m_table[at] = static_cast<std::uint32_t>(m_values.size());
        m_values.push_back(v);
        return m_last = m_table[at];
    }
    const std::vector<std::int64_t>& values() const { return m_values; }

private:
    std::size_t indexOf(std::int64_t v) const
    {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(v) * 0x9E3779B97F4A7C15ULL) >> m_shift);
    }
    void grow()
    {
        const std::size_t size = m_table.empty() ? 256 : m_table.size() * 2;
        m_table.assign(size, kNone);
        m_shift = 64 - std::countr_zero(size);
        for (std::uint32_t s = 0; s < m_values.size(); ++s) {
            std::size_t at = indexOf(m_values[s]);
            while (m_table[at] != kNone)
                at = (at + 1) & (size - 1);
            m_table[at] = s;
        }
    }

    std::vector<std::uint32_t> m_table;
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

} // namespace horavia
