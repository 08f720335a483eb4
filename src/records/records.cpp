#include "records.h"

#include <cstdio>
#include <cstring>

#include "text.h"

namespace horavia {
namespace {

class Writer {
public:
    explicit Writer(std::size_t length) { m_out.reserve(length); }
    void i16(std::int16_t v)
    {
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
    std::string take() { return std::move(m_out); }

private:
    std::string m_out;
};

class Reader {
public:
    explicit Reader(std::string_view in) : m_in(in) {}
    std::int16_t i16()
    {
        const auto lo = static_cast<unsigned char>(m_in[m_pos]);
        const auto hi = static_cast<unsigned char>(m_in[m_pos + 1]);
        m_pos += 2;
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
    }
    Currency cur()
    {
        std::uint64_t u = 0;
        for (int k = 7; k >= 0; --k)
            u = (u << 8) | static_cast<unsigned char>(m_in[m_pos + k]);
        m_pos += 8;
        return Currency::fromRaw(static_cast<std::int64_t>(u));
    }
    std::string text(std::size_t width)
    {
        std::string s = decodeTextField(m_in.substr(m_pos, width));
        m_pos += width;
        return s;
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
std::string_view padded(std::string_view bytes, std::size_t length, std::string& holder)
{
    if (bytes.size() >= length)
        return bytes;
    holder.assign(bytes);
    holder.resize(length, '\0');
    return holder;
}

} // namespace

bool EntryRecord::isInvoice() const
{
    return trimSpaces(Comment) == "Invoice";
}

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

EntryRecord decodeEntry(std::string_view bytes)
{
    std::string holder;
    Reader rd(padded(bytes, EntryRecord::kLength, holder));
    EntryRecord r;
    r.EntryDate = rd.cur();
    r.EmployeeNo = rd.i16();
    r.EmployeeName = rd.text(kNameWidth);
    r.ClientNo = rd.i16();
    r.ClientName = rd.text(kNameWidth);
    r.CategoryNo = rd.i16();
    r.CategoryName = rd.text(kNameWidth);
    r.Comment = rd.text(kNameWidth);
    r.Rate = rd.cur();
    r.Hours = rd.cur();
    r.Charge = rd.cur();
    r.JobNo = rd.i16();
    r.JobName = rd.text(kNameWidth);
    r.Marked = rd.i16();
    rd.raw(r.Reserved.data(), r.Reserved.size());
    return r;
}

std::string encode(const EmployeeRecord& r)
{
    Writer w(EmployeeRecord::kLength);
    w.text(r.Name, kNameWidth);
    w.cur(r.Rate);
    w.i16(r.Number);
    return w.take();
}

EmployeeRecord decodeEmployee(std::string_view bytes)
{
    std::string holder;
    Reader rd(padded(bytes, EmployeeRecord::kLength, holder));
    EmployeeRecord r;
    r.Name = rd.text(kNameWidth);
    r.Rate = rd.cur();
    r.Number = rd.i16();
    return r;
}

std::string encode(const NameRecord& r)
{
    Writer w(NameRecord::kLength);
    w.text(r.Name, kNameWidth);
    w.i16(r.Number);
    return w.take();
}

NameRecord decodeName(std::string_view bytes)
{
    std::string holder;
    Reader rd(padded(bytes, NameRecord::kLength, holder));
    NameRecord r;
    r.Name = rd.text(kNameWidth);
    r.Number = rd.i16();
    return r;
}

std::string encode(const LocationRecord& r)
{
    Writer w(LocationRecord::kLength);
    w.text(r.Path, LocationRecord::kPathWidth);
    w.i16(r.PathLength);
    return w.take();
}

LocationRecord decodeLocation(std::string_view bytes)
{
    std::string holder;
    Reader rd(padded(bytes, LocationRecord::kLength, holder));
    LocationRecord r;
    r.Path = rd.text(LocationRecord::kPathWidth);
    r.PathLength = rd.i16();
    return r;
}

Currency dateToCurrency(const Date& d)
{
    return Currency::fromWhole(static_cast<std::int64_t>(d.year) * 10000 + d.month * 100 + d.day);
}

Date currencyToDate(Currency c)
{
    const std::int64_t n = c.raw / 10000;
    return Date{static_cast<int>(n / 10000), static_cast<int>((n / 100) % 100), static_cast<int>(n % 100)};
}

std::string dateToDdmmyyyy(const Date& d)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d%02d%04d", d.day, d.month, d.year);
    return buf;
}

} // namespace horavia
