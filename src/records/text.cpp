/*
 * Converts text between UTF-8 in memory and the one-byte Windows-1252 of the fixed-width fields.
 * Both directions rest on kHigh: ansiByte searches it to encode, appendFromAnsi indexes it to
 * decode. Loops over UTF-8 step with nextCodePoint, which moves the caller's index by at least one
 * byte, so they end on broken input too. Decoding a field first tries a straight ASCII copy and
 * falls back to kHighUtf8, a table derived from kHigh.
 */
#include "text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace horavia {
namespace {

// Windows-1252 bytes 0x80..0x9F; the five undefined bytes map to the C1 control with the
// same value so that every byte survives a round trip.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Picks the shortest form that holds the code point, six bits per trailing byte: 0x20AC splits
// into 2, 0x02 and 0x2C and is written as E2 82 AC.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

// The caller must make sure that i is below s.size(), since the first byte is read unchecked.
char32_t nextCodePoint(std::string_view s, std::size_t& i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    // A byte past the end and a byte that is no continuation both give -1, so a sequence cut off
    // at the end of the text counts as broken and is never read beyond it.
    auto cont = [&](std::size_t k) -> int {
        if (i + k >= s.size())
            return -1;
        const auto b = static_cast<unsigned char>(s[i + k]);
        return (b & 0xC0) == 0x80 ? (b & 0x3F) : -1;
    };
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    if ((b0 & 0xE0) == 0xC0) {
        const int c1 = cont(1);
        if (c1 >= 0) {
            i += 2;
            return static_cast<char32_t>(((b0 & 0x1F) << 6) | c1);
        }
    } else if ((b0 & 0xF0) == 0xE0) {
        const int c1 = cont(1), c2 = cont(2);
        if (c1 >= 0 && c2 >= 0) {
            i += 3;
            return static_cast<char32_t>(((b0 & 0x0F) << 12) | (c1 << 6) | c2);
        }
    } else if ((b0 & 0xF8) == 0xF0) {
        const int c1 = cont(1), c2 = cont(2), c3 = cont(3);
        if (c1 >= 0 && c2 >= 0 && c3 >= 0) {
            i += 4;
            return static_cast<char32_t>(((b0 & 0x07) << 18) | (c1 << 12) | (c2 << 6) | c3);
        }
    }
    // Skipping a single byte lets the next call pick up at a valid character right behind the
    // damage. A text ending in E2 82 therefore reads as two U+FFFD.
    ++i;
    return 0xFFFD;
}

namespace {

// The byte a character is stored as; nothing when the code page lacks it.
std::optional<char> ansiByte(char32_t cp)
{
    // 0x80..0x9F is left out here because those code points are storable only if kHigh lists them:
    // U+0081 is found at index 1 and gives byte 0x81, U+0080 is not found.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<char>(cp);
    for (std::size_t k = 0; k < kHigh.size(); ++k)
        if (kHigh[k] == cp)
            return static_cast<char>(0x80 + k);
    return std::nullopt;
}

char toAnsiByte(char32_t cp)
{
    // Broken UTF-8 ends up here as U+FFFD, which the code page lacks, so it is stored as '?' too.
    return ansiByte(cp).value_or('?');
}

// Characters a message box would show as nothing or as a blank: spaces other than the
// plain one, joiners, direction marks, combining marks on their own, private use.
bool showsAsNothing(char32_t cp)
{
    return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x2000 && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202F) ||
           (cp >= 0x205F && cp <= 0x206F) || cp == 0x3000 || cp == 0xFEFF || (cp >= 0xE000 && cp <= 0xF8FF) ||
           (cp >= 0xFFF0 && cp <= 0xFFFF) || cp >= 0xE0000;
}

void appendFromAnsi(std::string& out, std::string_view ansi)
{
    for (const char ch : ansi) {
        // Plain char may be signed; without the cast a byte such as 0x80 could be negative and
        // index kHigh out of range.
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            out += ch;
        else if (b < 0xA0)
            appendUtf8(out, kHigh[b - 0x80]);
        else
            appendUtf8(out, b);
    }
}

// UTF-8 of the bytes 0x80..0xFF, built once.
struct Utf8Seq {
    // Three bytes are enough because the highest code point in kHigh is 0x2122, below the 0x10000
    // where UTF-8 needs four.
    char bytes[3] = {};
    std::size_t length = 0;
};
// Filled through appendFromAnsi, so the fast and the plain decoder cannot disagree. This runs at
// program start and needs kHigh ready, which constexpr ensures.
const std::array<Utf8Seq, 128> kHighUtf8 = [] {
    std::array<Utf8Seq, 128> table{};
    for (std::size_t b = 0x80; b <= 0xFF; ++b) {
        std::string s;
        const char ch = static_cast<char>(b);
        appendFromAnsi(s, std::string_view(&ch, 1));
        Utf8Seq& seq = table[b - 0x80];
        seq.length = s.size();
        for (std::size_t k = 0; k < s.size(); ++k)
            seq.bytes[k] = s[k];
    }
    return table;
}();

// The top bit of each of eight bytes; a word with none of them set is pure ASCII.
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Copies n bytes and tells whether all were ASCII: eight bytes at a time, the last word
// overlapping the one before it rather than looping over a tail.
bool copyIfAscii(const char* from, char* to, std::size_t n)
{
    // Too short for a whole word, so the overlapping last read would start before the buffer. Zero
    // bytes count as ASCII.
    if (n < 8) {
        unsigned char any = 0;
        for (std::size_t i = 0; i < n; ++i)
            any |= static_cast<unsigned char>(to[i] = from[i]);
        return any < 0x80;
    }
    std::uint64_t any = 0;
    std::uint64_t word;
    // The strict comparison leaves the last word to the code below: for n = 20 the loop copies
    // 0..7 and 8..15, then the final copy takes 12..19. Copying goes on after a non-ASCII byte, so
    // on false the target holds raw bytes that the caller must replace.
    for (std::size_t i = 0; i + 8 < n; i += 8) {
        std::memcpy(&word, from + i, 8);
        std::memcpy(to + i, &word, 8);
        any |= word;
    }
    std::memcpy(&word, from + n - 8, 8);
    std::memcpy(to + n - 8, &word, 8);
    any |= word;
    return (any & kHighBits) == 0;
}

// Converts into `to` (room for 3 bytes per input byte); returns the length written.
std::size_t convertFromAnsi(const char* from, std::size_t n, char* to)
{
    std::size_t len = 0;
    std::size_t i = 0;
    while (i < n) {
        std::uint64_t word;
        // The word is loaded only when eight bytes remain. If it has a high byte, one byte is
        // converted and the word test is tried again from the next one.
        if (i + 8 <= n && (std::memcpy(&word, from + i, 8), (word & kHighBits) == 0)) {
            std::memcpy(to + len, &word, 8);
            len += 8;
            i += 8;
            continue;
        }
        const auto b = static_cast<unsigned char>(from[i++]);
        if (b < 0x80) {
            to[len++] = static_cast<char>(b);
        } else {
            const Utf8Seq& seq = kHighUtf8[b - 0x80];
            for (std::size_t k = 0; k < seq.length; ++k)
                to[len++] = seq.bytes[k];
        }
    }
    return len;
}

// Each character the code page lacks, once, in order of appearance; broken UTF-8 reads
// as the replacement character.
std::vector<char32_t> unstorableCodePoints(std::string_view utf8)
{
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = nextCodePoint(utf8, i);
        if (!ansiByte(cp) && std::find(out.begin(), out.end(), cp) == out.end())
            out.push_back(cp);
    }
    return out;
}

} // namespace

std::optional<char> ansiByteOf(char32_t codePoint)
{
    return ansiByte(codePoint);
}

std::string toAnsi(std::string_view utf8)
{
    std::string out;
    // Each code point takes at least one input byte and gives exactly one output byte, so this is
    // always enough.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();)
        out += toAnsiByte(nextCodePoint(utf8, i));
    return out;
}

std::string unstorableCharacters(std::string_view utf8)
{
    std::string out;
    for (const char32_t cp : unstorableCodePoints(utf8))
        appendUtf8(out, cp);
    return out;
}

// Meant for a text with at least one refused character; with none, the plural sentence would name
// nothing.
std::string unstorableTextMessage(std::string_view utf8)
{
    const std::vector<char32_t> refused = unstorableCodePoints(utf8);
    std::string named;
    for (const char32_t cp : refused) {
        if (!named.empty())
            named += ", ";
        if (showsAsNothing(cp)) {
            // Between quotes it would look like nothing at all; name it by its code.
            char code[16];
            // At least four digits, so 0x301 is named U+0301.
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
            named += code;
        } else {
            named += '"';
            appendUtf8(named, cp);
            named += '"';
        }
    }
    if (refused.size() == 1)
        return "The character " + named + " cannot be stored in the data files. Please use another character.";
    return "The characters " + named + " cannot be stored in the data files. Please use other characters.";
}

std::string fromAnsi(std::string_view ansi)
{
    std::string out;
    out.reserve(ansi.size());
    appendFromAnsi(out, ansi);
    return out;
}

std::string encodeTextField(std::string_view utf8, std::size_t width)
{
    std::string bytes = toAnsi(utf8);
    // The cut comes after conversion, so it counts characters and never splits one. It also keeps
    // the subtraction below from going under zero. "Zoë" at width 5 becomes 5A 6F EB 20 20.
    bytes.resize(std::min(bytes.size(), width));
    bytes.append(width - bytes.size(), ' ');
    return bytes;
}

std::string decodeTextField(std::string_view bytes)
{
    std::string out;
    decodeTextField(bytes, out);
    return out;
}

// The view must not point into `out`: resizing may move that storage, and the fallbacks read the
// source again after `out` was overwritten.
void decodeTextField(std::string_view bytes, std::string& out)
{
    // Scans decode one field after another into the same string, so its length rarely
    // changes and plain ASCII (most stored names) is a straight copy.
    const std::size_t n = bytes.size();
    if (out.size() != n)
        out.resize(n);
    if (copyIfAscii(bytes.data(), out.data(), n))
        return;
    // Keeps the input within the stack buffer below, which has room for three bytes for each of
    // 256.
    if (n > 256) {
        out = fromAnsi(bytes);
        return;
    }
    char buf[3 * 256];
    out.assign(buf, convertFromAnsi(bytes.data(), n, buf));
}

bool blankZeroBytes(std::string& text)
{
    if (text.find('\0') == std::string::npos)
        return false;
    std::replace(text.begin(), text.end(), '\0', ' ');
    return true;
}

std::string shownText(std::string_view text)
{
    std::string out(text);
    blankZeroBytes(out);
    return out;
}

std::string trimSpaces(std::string_view s)
{
    // Once a first non-space is found, a last one must exist, so only this search is checked.
    const auto first = s.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(' ');
    return std::string(s.substr(first, last - first + 1));
}

std::string upperText(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = nextCodePoint(utf8, i);
        // Lower-case Latin-1 letters lie 32 above their capitals, except that 0xF7 is the division
        // sign. The capital of 0xFF is U+0178, and the three letters in the last case sit one
        // above theirs. Anything else, 0xDF included, stays as it is.
        if (cp >= 'a' && cp <= 'z')
            cp -= 32;
        else if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7)
            cp -= 32;
        else if (cp == 0xFF)
            cp = 0x178;
        else if (cp == 0x161 || cp == 0x153 || cp == 0x17E)
            cp -= 1;
        appendUtf8(out, cp);
    }
    return out;
}

std::size_t textLength(std::string_view utf8)
{
    std::size_t n = 0;
    // A broken byte counts as one character, the same way leftChars steps over it.
    for (std::size_t i = 0; i < utf8.size(); ++n)
        nextCodePoint(utf8, i);
    return n;
}

std::string leftChars(std::string_view utf8, std::size_t n)
{
    std::size_t i = 0;
    // Stops at whichever comes first, n characters or the end, so a shorter text comes back whole
    // and the cut falls between characters.
    for (std::size_t k = 0; k < n && i < utf8.size(); ++k)
        nextCodePoint(utf8, i);
    return std::string(utf8.substr(0, i));
}

} // namespace horavia
