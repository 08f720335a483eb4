#pragma once
// Stable sorting of many items by keys of a few 64-bit words, compared word by word from
// the first: least significant digits first, 11 bits a pass, skipping digits every key
// shares. Keys are right-aligned: only the lowest `keyBits` bits of the words are used.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "bigbuffer.h"

namespace horavia {

// Left uninitialised when a vector of them is sized: every item is filled before the sort.
template <std::size_t Words> struct PackedItem {
    std::array<std::uint64_t, Words> key;
    std::uint32_t index;
};

// One digit's counts turned into the place each bucket starts; false when every one of the
// `n` keys has the digit of `firstDigit` (the first key's), so that pass changes nothing.
inline bool countsToStarts(std::uint32_t* c, std::size_t buckets, std::uint64_t firstDigit, std::size_t n)
{
    if (c[firstDigit] == n)
        return false;
    std::uint32_t sum = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
        const std::uint32_t here = c[b];
        c[b] = sum;
        sum += here;
    }
    return true;
}

template <std::size_t Words> void radixSortPacked(BigVector<PackedItem<Words>>& items, int keyBits)
{
    const std::size_t n = items.size();
    if (n < 2)
        return;
    if (n < 1024) {
        std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
        return;
    }
    constexpr int kDigitBits = 11;
    constexpr std::uint64_t kMask = (std::uint64_t{1} << kDigitBits) - 1;
    constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
    // Digits of each word that hold key bits, least significant word last.
    std::array<int, Words> digits{};
    for (std::size_t w = 0; w < Words; ++w) {
        const int fromRight = static_cast<int>(Words - 1 - w) * 64;
        const int bits = std::clamp(keyBits - fromRight, 0, 64);
        digits[w] = (bits + kDigitBits - 1) / kDigitBits;
    }
    std::vector<std::uint32_t> counts(Words * 6 * kBuckets, 0);
    for (const auto& item : items)
        for (std::size_t w = 0; w < Words; ++w)
            for (int d = 0; d < digits[w]; ++d)
                ++counts[(w * 6 + static_cast<std::size_t>(d)) * kBuckets + ((item.key[w] >> (d * kDigitBits)) & kMask)];
    BigVector<PackedItem<Words>> other(n);
    auto* from = &items;
    auto* to = &other;
    for (std::size_t w = Words; w-- > 0;) {
        for (int d = 0; d < digits[w]; ++d) {
            std::uint32_t* c = &counts[(w * 6 + static_cast<std::size_t>(d)) * kBuckets];
            const int shift = d * kDigitBits;
            if (!countsToStarts(c, kBuckets, ((*from)[0].key[w] >> shift) & kMask, n))
                continue;
            auto* out = to->data();
            for (const auto& item : *from)
                out[c[(item.key[w] >> shift) & kMask]++] = item;
            std::swap(from, to);
        }
    }
    if (from != &items)
        items.swap(other);
}

// Stable sorting of plain 64-bit keys by their bits from `low` to `low + keyBits`: the bits
// below `low` carry along what the key belongs to. `spare` is room for as many keys.
inline void radixSortBits(BigVector<std::uint64_t>& keys, BigVector<std::uint64_t>& spare, int low, int keyBits)
{
    const std::size_t n = keys.size();
    if (n < 2 || keyBits <= 0)
        return;
    if (n < 1024) {
        std::stable_sort(keys.begin(), keys.end(), [low](std::uint64_t a, std::uint64_t b) { return a >> low < b >> low; });
        return;
    }
    constexpr int kDigitBits = 11;
    constexpr std::uint64_t kMask = (std::uint64_t{1} << kDigitBits) - 1;
    constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
    const int digits = (keyBits + kDigitBits - 1) / kDigitBits;
    std::vector<std::uint32_t> counts(static_cast<std::size_t>(digits) * kBuckets, 0);
    for (const std::uint64_t key : keys)
        for (int d = 0; d < digits; ++d)
            ++counts[static_cast<std::size_t>(d) * kBuckets + ((key >> (low + d * kDigitBits)) & kMask)];
    spare.resize(n);
    std::uint64_t* from = keys.data();
    std::uint64_t* to = spare.data();
    for (int d = 0; d < digits; ++d) {
        std::uint32_t* c = &counts[static_cast<std::size_t>(d) * kBuckets];
        const int shift = low + d * kDigitBits;
        if (!countsToStarts(c, kBuckets, (from[0] >> shift) & kMask, n))
            continue;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t key = from[i];
            to[c[(key >> shift) & kMask]++] = key;
        }
        std::swap(from, to);
    }
    if (from != keys.data())
        keys.swap(spare);
}

} // namespace horavia
