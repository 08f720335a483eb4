#pragma once
// The four fixed-length record types of the data and program folders, with one encoder
// and one decoder each. Layouts are binding: other installations read these bytes.
//
// Text members hold the field as stored (UTF-8, padding included); use trimSpaces() for
// the value. Encoders re-pad and cut, so a decoded record re-encodes to the same bytes.

#include <array>
#include <bit>
#include <cstring>
#include <type_traits>
#include <cstdint>
#include <string>
#include <string_view>

#include "currency.h"

namespace horavia {

constexpr std::size_t kNameWidth = 30;

struct EntryRecord {
    static constexpr std::size_t kLength = 230;
    Currency EntryDate;          // yyyymmdd as a number
    std::int16_t EmployeeNo = 0;
    std::string EmployeeName;    // 30
    std::int16_t ClientNo = 0;
    std::string ClientName;      // 30
    std::int16_t CategoryNo = 0;
    std::string CategoryName;    // 30
    std::string Comment;         // 30
    Currency Rate;
    Currency Hours;
    Currency Charge;
    std::int16_t JobNo = 0;
    std::string JobName;         // 30
    std::int16_t Marked = 0;
    std::array<char, 38> Reserved{}; // never written by us; carried unchanged

    // The one test every reader uses to tell invoices from time.
    bool isInvoice() const;
};

// Where each field of an EntryRecord lies in its 230 bytes, for readers that look at a few
// fields of the stored bytes without decoding the record.
namespace entryoffset {
inline constexpr std::size_t EntryDate = 0;
inline constexpr std::size_t EmployeeNo = 8;
inline constexpr std::size_t EmployeeName = 10;
inline constexpr std::size_t ClientNo = 40;
inline constexpr std::size_t ClientName = 42;
inline constexpr std::size_t CategoryNo = 72;
inline constexpr std::size_t CategoryName = 74;
inline constexpr std::size_t Comment = 104;
inline constexpr std::size_t Rate = 134;
inline constexpr std::size_t Hours = 142;
inline constexpr std::size_t Charge = 150;
inline constexpr std::size_t JobNo = 158;
inline constexpr std::size_t JobName = 160;
inline constexpr std::size_t Marked = 190;
inline constexpr std::size_t Reserved = 192;
} // namespace entryoffset

// Little-endian fields read straight from stored bytes.
template <typename T> T storedLittleEndian(const char* at)
{
    using U = std::make_unsigned_t<T>;
    U u = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&u, at, sizeof u);
    } else {
        for (std::size_t k = sizeof u; k-- > 0;)
            u = static_cast<U>((u << 8) | static_cast<unsigned char>(at[k]));
    }
    return static_cast<T>(u);
}
inline std::int16_t storedInt16(const char* at)
{
    return storedLittleEndian<std::int16_t>(at);
}
inline std::int64_t storedInt64(const char* at)
{
    return storedLittleEndian<std::int64_t>(at);
}
// A stored text field trimmed of spaces equals "Invoice" (the invoice test on stored bytes).
bool storedIsInvoiceTrimmed(const char* comment30);
inline bool storedIsInvoice(const char* comment30)
{
    // Nearly every comment is told apart by its first byte; the scan tests one a line.
    return (comment30[0] == 'I' || comment30[0] == ' ') && storedIsInvoiceTrimmed(comment30);
}

// A stored 30-byte name field as four overlapping words, compared and hashed a word at a time.
struct StoredName {
    std::uint64_t w[4];
    explicit StoredName(const char* p)
    {
        std::memcpy(&w[0], p, 8);
        std::memcpy(&w[1], p + 8, 8);
        std::memcpy(&w[2], p + 16, 8);
        std::memcpy(&w[3], p + kNameWidth - 8, 8);
    }
    bool operator==(const StoredName& o) const
    {
        return ((w[0] ^ o.w[0]) | (w[1] ^ o.w[1]) | (w[2] ^ o.w[2]) | (w[3] ^ o.w[3])) == 0;
    }
    std::uint64_t hash() const
    {
        // Names often differ only in their last bytes (a number after a common text), so
        // every byte must reach the low bits a table is indexed by. The four words are
        // multiplied side by side, not one after another: a report hashes a name a line.
        std::uint64_t h = w[0] * 0x9E3779B97F4A7C15ULL + w[1] * 0xFF51AFD7ED558CCDULL +
                          w[2] * 0xC4CEB9FE1A85EC53ULL + w[3] * 0xD6E8FEB86659FD93ULL;
        h = (h ^ (h >> 32)) * 0xFF51AFD7ED558CCDULL;
        return h ^ (h >> 29) ^ (h >> 47);
    }
};

struct EmployeeRecord {
    static constexpr std::size_t kLength = 40;
    std::string Name;            // 30
    Currency Rate;
    std::int16_t Number = 0;
};

struct NameRecord {
    static constexpr std::size_t kLength = 32;
    std::string Name;            // 30
    std::int16_t Number = 0;
};

struct LocationRecord {
    static constexpr std::size_t kLength = 202;
    static constexpr std::size_t kPathWidth = 200;
    std::string Path;            // 200
    std::int16_t PathLength = 0;
};

std::string encode(const EntryRecord& r);
std::string encode(const EmployeeRecord& r);
std::string encode(const NameRecord& r);
std::string encode(const LocationRecord& r);

// Each decoder takes exactly kLength bytes (or more; the rest is ignored).
EntryRecord decodeEntry(std::string_view bytes);
EmployeeRecord decodeEmployee(std::string_view bytes);
NameRecord decodeName(std::string_view bytes);
LocationRecord decodeLocation(std::string_view bytes);

// The same into an existing record, reusing its text storage: scans of large files
// decode every record this way without allocating.
void decodeEntry(std::string_view bytes, EntryRecord& out);
void decodeEmployee(std::string_view bytes, EmployeeRecord& out);
void decodeName(std::string_view bytes, NameRecord& out);
void decodeLocation(std::string_view bytes, LocationRecord& out);

template <typename Record> Record decodeRecord(std::string_view bytes);
template <> inline EntryRecord decodeRecord<EntryRecord>(std::string_view b) { return decodeEntry(b); }
template <> inline EmployeeRecord decodeRecord<EmployeeRecord>(std::string_view b) { return decodeEmployee(b); }
template <> inline NameRecord decodeRecord<NameRecord>(std::string_view b) { return decodeName(b); }
template <> inline LocationRecord decodeRecord<LocationRecord>(std::string_view b) { return decodeLocation(b); }
inline void decodeRecord(std::string_view b, EntryRecord& out) { decodeEntry(b, out); }
inline void decodeRecord(std::string_view b, EmployeeRecord& out) { decodeEmployee(b, out); }
inline void decodeRecord(std::string_view b, NameRecord& out) { decodeName(b, out); }
inline void decodeRecord(std::string_view b, LocationRecord& out) { decodeLocation(b, out); }

// Dates: the stored number yyyymmdd.
struct Date {
    int year = 0;
    int month = 0;
    int day = 0;
    friend auto operator<=>(const Date&, const Date&) = default;
};
Currency dateToCurrency(const Date& d);  // 31/01/2005 -> 20050131
Date currencyToDate(Currency c);         // whole part read as yyyymmdd
std::string dateToDdmmyyyy(const Date& d); // "31012005"

} // namespace horavia
