#include "collation.h"

#include <algorithm>
#include <array>
#include <utility>

#include "text.h"

namespace horavia {
namespace {

// Each base letter followed by the letters placed right after it, in that order (upper
// case; the lower case forms follow through upper-casing). "ƒ" is the florin sign, not an
// accented F: it keeps its own code's place.
constexpr std::array<std::string_view, 11> kBesideBase = {
    "AÀÁÂÃÄÅÆ", "CÇ", "DÐ", "EÈÉÊË", "IÌÍÎÏ", "NÑ", "OÒÓÔÕÖØŒ", "SŠß", "UÙÚÛÜ", "YÝŸ", "ZŽ",
};

// The Windows-1252 byte of a code page character given as UTF-8.
unsigned char ansiOf(std::string_view utf8)
{
    std::size_t at = 0;
    return static_cast<unsigned char>(utf8.empty() ? 0 : ansiByteOf(nextCodePoint(utf8, at)).value_or('?'));
}

std::array<std::uint8_t, 256> buildWeights()
{
    // Order by (place, step): a character's place is the Windows-1252 code of its upper
    // case (so the signs at 0x80-0x9F stay between "~" and the no-break space), except that
    // an accented letter takes its base letter's place and a step after it.
    std::array<std::pair<unsigned, int>, 256> order{};
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        order[static_cast<std::size_t>(b)] = {ansiOf(upperText(fromAnsi(std::string_view(&byte, 1)))), 0};
    }
    for (const std::string_view letters : kBesideBase) {
        std::size_t at = 0;
        const unsigned base = ansiOf(letters.substr(0, 1));
        nextCodePoint(letters, at);
        for (int step = 1; at < letters.size(); ++step) {
            const std::size_t from = at;
            nextCodePoint(letters, at);
            const unsigned letter = ansiOf(letters.substr(from, at - from));
            for (auto& entry : order)
                if (entry.first == letter && entry.second == 0)
                    entry = {base, step};
        }
    }
    std::array<std::pair<unsigned, int>, 256> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    const auto distinct = std::unique(sorted.begin(), sorted.end());
    std::array<std::uint8_t, 256> weights{};
    for (std::size_t b = 0; b < 256; ++b)
        weights[b] = static_cast<std::uint8_t>(std::lower_bound(sorted.begin(), distinct, order[b]) - sorted.begin());
    return weights;
}

const std::array<std::uint8_t, 256>& weights()
{
    static const std::array<std::uint8_t, 256> table = buildWeights();
    return table;
}

// Fewer than 200 distinct weights, so this marker sorts after all of them.
constexpr unsigned char kOutside = 0xFF;

} // namespace

std::uint8_t collationWeight(unsigned char ansiByte)
{
    return weights()[ansiByte];
}

std::string collationKey(std::string_view utf8)
{
    const auto& w = weights();
    std::string key;
    key.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[at]);
        if (b < 0x80) {
            key += static_cast<char>(w[b]);
            ++at;
            continue;
        }
        const char32_t cp = nextCodePoint(utf8, at);
        if (const auto ansi = ansiByteOf(cp)) {
            key += static_cast<char>(w[static_cast<unsigned char>(*ansi)]);
        } else {
            key += static_cast<char>(kOutside);
            key += static_cast<char>((cp >> 16) & 0xFF);
            key += static_cast<char>((cp >> 8) & 0xFF);
            key += static_cast<char>(cp & 0xFF);
        }
    }
    return key;
}

bool collatesBefore(std::string_view a, std::string_view b)
{
    return collationKey(a) < collationKey(b);
}

void sortCollated(std::vector<std::string>& texts)
{
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(texts.size());
    for (auto& text : texts)
        keyed.emplace_back(collationKey(text), std::move(text));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = std::move(keyed[i].second);
}

} // namespace horavia
