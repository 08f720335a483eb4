/*
 * Turns the four record types into their fixed-length stored bytes and back, and converts dates to
 * and from the number a record holds. An encoder appends its fields through a Writer. The matching
 * decoder takes them in the same order through a Reader that just moves forward, so the order of
 * the calls is itself the layout. Input that is too short is padded before reading starts, because
 * the Reader relies on its caller for the length. The decoders returning a record wrap those that
 * fill an existing one.
 */
#include "records.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text.h"

// Decoding is the inner loop of every scan of an entry file; keep its steps inline.
#if defined(__GNUC__)
#define HORAVIA_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define HORAVIA_ALWAYS_INLINE inline
#endif

namespace horavia {
namespace {

class Writer {
public:
    explicit Writer(std::size_t length) { m_out.reserve(length); }
    void i16(std::int16_t v)
    {
        // Unsigned, so that the shift below brings in zeros for negative values too: -2 becomes
        // 0xFFFE and is stored as FE FF.
        const auto u = static_cast<std::uint16_t>(v);
        m_out += static_cast<char>(u & 0xFF);
        m_out += static_cast<char>(u >> 8);
    }
    void cur(Currency c)
    {
        auto u = static_cast<std::uint64_t>(c.raw);
        for (int k = 0; k < 8; ++k, u >>= 8)
            m_out += static_cast<char>(u & 0xFF);
    }
    void text(const std::string& s, std::size_t width) { m_out += encodeTextField(s, width); }
    void raw(const char* p, std::size_t n) { m_out.append(p, n); }
    // Hands the buffer over without copying it, so this is the last call on a Writer.
    std::string take() { return std::move(m_out); }

private:
    std::string m_out;
};

// Fields are little-endian on disk; on a little-endian machine each is one plain copy.
template <typename T>
T loadLittleEndian(const char* p)
{
    using U = std::make_unsigned_t<T>;
    U u = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&u, p, sizeof u);
    } else {
        // Starts at the highest byte and shifts it up: stored 02 01 gives 1, then 0x0102 = 258.
        // Testing k before the decrement lets the unsigned counter stop at zero.
        for (std::size_t k = sizeof u; k-- > 0;)
            u = static_cast<U>((u << 8) | static_cast<unsigned char>(p[k]));
    }
    return static_cast<T>(u);
}

// Copies Width bytes and tells whether none had the high bit set.
template <std::size_t Width>
HORAVIA_ALWAYS_INLINE bool copyIfAscii(const char* from, char* to)
{
#if defined(__SSE2__)
    // A narrower field would make the last move below start before the field.
    static_assert(Width >= 16);
    __m128i any = _mm_setzero_si128();
    // Strictly less, so the final block is left to the move after the loop. For width 30 the loop
    // copies bytes 0 to 15 and the last move 14 to 29; bytes 14 and 15 are written twice with the
    // same values.
    for (std::size_t i = 0; i + 16 < Width; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), v);
        any = _mm_or_si128(any, v);
    }
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + Width - 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + Width - 16), last);
    // The mask gathers the top bit of each byte, so zero means that all bytes seen were below
    // 0x80. The copy has been made either way; on false the caller must replace it.
    return _mm_movemask_epi8(_mm_or_si128(any, last)) == 0;
#else
    static_assert(Width >= 8);
    std::uint64_t any = 0;
    std::uint64_t word;
    for (std::size_t i = 0; i + 8 < Width; i += 8) {
        std::memcpy(&word, from + i, 8);
        std::memcpy(to + i, &word, 8);
        any |= word;
    }
    std::memcpy(&word, from + Width - 8, 8);
    std::memcpy(to + Width - 8, &word, 8);
    return ((any | word) & 0x8080808080808080ull) == 0;
#endif
}

// Walks over bytes it does not own: they must outlive it, and the caller must have checked that
// they cover all the fields to be read.
class Reader {
public:
    explicit Reader(std::string_view in) : m_in(in) {}
    std::int16_t i16()
    {
        const auto v = loadLittleEndian<std::int16_t>(m_in.data() + m_pos);
        m_pos += 2;
        return v;
    }
    Currency cur()
    {
        const auto v = loadLittleEndian<std::int64_t>(m_in.data() + m_pos);
        m_pos += 8;
        return Currency::fromRaw(v);
    }
    // A field of fixed width. The common all-ASCII case is copied here in a few wide
    // moves, unrolled for the width (the last move overlaps the one before it rather
    // than looping over a tail); anything else goes through the code-page conversion.
    template <std::size_t Width>
    HORAVIA_ALWAYS_INLINE void text(std::string& out)
    {
        const char* p = m_in.data() + m_pos;
        m_pos += Width;
        // A record used again usually has the right size already, which saves the resize. A field
        // converted from the code page may have left a longer UTF-8 text here.
        if (out.size() != Width)
            out.resize(Width);
        // The conversion starts again from the stored bytes, not from the copy in out.
        if (!copyIfAscii<Width>(p, out.data()))
            decodeTextField(std::string_view(p, Width), out);
    }
    void raw(char* p, std::size_t n)
    {
        std::memcpy(p, m_in.data() + m_pos, n);
        m_pos += n;
    }

private:
    std::string_view m_in;
    std::size_t m_pos = 0;
};

// A decoder given too few bytes reads zero bytes for the missing tail.
std::string padded(std::string_view bytes, std::size_t length)
{
    std::string holder(bytes);
    holder.resize(length, '\0');
    return holder;
}

} // namespace

bool storedIsInvoiceTrimmed(const char* comment)
{
    // Spaces are the same byte in the code page and in UTF-8, and "Invoice" is plain ASCII,
    // so the stored bytes answer as the decoded text would.
    std::size_t first = 0, last = kNameWidth;
    // A blank field moves first up to last, so the second loop stops at once and the length of 0
    // fails the test below.
    while (first < last && comment[first] == ' ')
        ++first;
    while (last > first && comment[last - 1] == ' ')
        --last;
    // The length is compared first, so "Invoice 12" is refused and memcmp stays within the field.
    return last - first == 7 && std::memcmp(comment + first, "Invoice", 7) == 0;
}

bool EntryRecord::isInvoice() const
{
    return trimSpaces(Comment) == "Invoice";
}

// The order and widths here must match decodeEntry and the offsets in entryoffset. They add up to
// 230 bytes, Reserved being the last 38.
std::string encode(const EntryRecord& r)
{
    Writer w(EntryRecord::kLength);
    w.cur(r.EntryDate);
    w.i16(r.EmployeeNo);
    w.text(r.EmployeeName, kNameWidth);
    w.i16(r.ClientNo);
    w.text(r.ClientName, kNameWidth);
    w.i16(r.CategoryNo);
    w.text(r.CategoryName, kNameWidth);
    w.text(r.Comment, kNameWidth);
    w.cur(r.Rate);
    w.cur(r.Hours);
    w.cur(r.Charge);
    w.i16(r.JobNo);
    w.text(r.JobName, kNameWidth);
    w.i16(r.Marked);
    w.raw(r.Reserved.data(), r.Reserved.size());
    return w.take();
}

void decodeEntry(std::string_view bytes, EntryRecord& r)
{
    // The padded copy lives until the inner call returns, and that call sees the full length, so
    // this recurses once at most. Missing numbers become 0; missing text becomes NUL characters,
    // not spaces.
    if (bytes.size() < EntryRecord::kLength)
        return decodeEntry(padded(bytes, EntryRecord::kLength), r);
    Reader rd(bytes);
    r.EntryDate = rd.cur();
    r.EmployeeNo = rd.i16();
    rd.text<kNameWidth>(r.EmployeeName);
    r.ClientNo = rd.i16();
    rd.text<kNameWidth>(r.ClientName);
    r.CategoryNo = rd.i16();
    rd.text<kNameWidth>(r.CategoryName);
    rd.text<kNameWidth>(r.Comment);
    r.Rate = rd.cur();
    r.Hours = rd.cur();
    r.Charge = rd.cur();
    r.JobNo = rd.i16();
    rd.text<kNameWidth>(r.JobName);
    r.Marked = rd.i16();
    rd.raw(r.Reserved.data(), r.Reserved.size());
}

EntryRecord decodeEntry(std::string_view bytes)
{
    EntryRecord r;
    decodeEntry(bytes, r);
    return r;
}

// Here the name comes first and the number last: 30 + 8 + 2 = 40 bytes.
std::string encode(const EmployeeRecord& r)
{
    Writer w(EmployeeRecord::kLength);
    w.text(r.Name, kNameWidth);
    w.cur(r.Rate);
    w.i16(r.Number);
    return w.take();
}

void decodeEmployee(std::string_view bytes, EmployeeRecord& r)
{
    if (bytes.size() < EmployeeRecord::kLength)
        return decodeEmployee(padded(bytes, EmployeeRecord::kLength), r);
    Reader rd(bytes);
    rd.text<kNameWidth>(r.Name);
    r.Rate = rd.cur();
    r.Number = rd.i16();
}

EmployeeRecord decodeEmployee(std::string_view bytes)
{
    EmployeeRecord r;
    decodeEmployee(bytes, r);
    return r;
}

std::string encode(const NameRecord& r)
{
    Writer w(NameRecord::kLength);
    w.text(r.Name, kNameWidth);
    w.i16(r.Number);
    return w.take();
}

void decodeName(std::string_view bytes, NameRecord& r)
{
    if (bytes.size() < NameRecord::kLength)
        return decodeName(padded(bytes, NameRecord::kLength), r);
    Reader rd(bytes);
    rd.text<kNameWidth>(r.Name);
    r.Number = rd.i16();
}

NameRecord decodeName(std::string_view bytes)
{
    NameRecord r;
    decodeName(bytes, r);
    return r;
}

// PathLength is stored as the caller set it; it is not worked out from Path, so the two must be
// made to agree beforehand.
std::string encode(const LocationRecord& r)
{
    Writer w(LocationRecord::kLength);
    w.text(r.Path, LocationRecord::kPathWidth);
    w.i16(r.PathLength);
    return w.take();
}

void decodeLocation(std::string_view bytes, LocationRecord& r)
{
    if (bytes.size() < LocationRecord::kLength)
        return decodeLocation(padded(bytes, LocationRecord::kLength), r);
    Reader rd(bytes);
    rd.text<LocationRecord::kPathWidth>(r.Path);
    r.PathLength = rd.i16();
}

LocationRecord decodeLocation(std::string_view bytes)
{
    LocationRecord r;
    decodeLocation(bytes, r);
    return r;
}

Currency dateToCurrency(const Date& d)
{
    // Widened before multiplying, so the year's part is computed in 64 bits.
    return Currency::fromWhole(static_cast<std::int64_t>(d.year) * 10000 + d.month * 100 + d.day);
}

Date currencyToDate(Currency c)
{
    // Raw values count ten-thousandths, so this drops any fraction. 200501310000 gives 20050131,
    // which splits into 2005, 200501 % 100 = 1 and 31. Nothing checks that the result is a real
    // day: 0 gives year, month and day 0.
    const std::int64_t n = c.raw / 10000;
    return Date{static_cast<int>(n / 10000), static_cast<int>((n / 100) % 100), static_cast<int>(n % 100)};
}

std::string dateToDdmmyyyy(const Date& d)
{
    char buf[16];
    // The widths are minimums, filled with zeros: 5 March 2005 gives "05032005".
    std::snprintf(buf, sizeof buf, "%02d%02d%04d", d.day, d.month, d.year);
    return buf;
}

} // namespace horavia
