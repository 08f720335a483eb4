#include "reportgrid.h"

#include <cmath>
#include <cstring>

#include "records/numbers.h"
#include "selection.h"

namespace horavia {

std::size_t amountChars(Currency amount, char* out)
{
    // Hundredths, rounded half away from zero from ten-thousandths.
    const bool negative = amount.raw < 0;
    const std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-(amount.raw + 1)) + 1 : static_cast<std::uint64_t>(amount.raw);
    std::uint64_t v = magnitude / 100 + (magnitude % 100 >= 50 ? 1 : 0);
    const bool sign = negative && v != 0;
    char buf[kAmountChars];
    char* end = buf + sizeof buf;
    char* p = end;
    for (int i = 0; i < 2; ++i) {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    *--p = '.';
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0);
    if (sign)
        *--p = '-';
    const auto length = static_cast<std::size_t>(end - p);
    std::memcpy(out, p, length);
    return length;
}

std::string amountText(Currency amount)
{
    char buf[kAmountChars];
    return std::string(buf, amountChars(amount, buf));
}

std::size_t TextPool::Hash::operator()(std::string_view s) const
{
    // Eight bytes at a time (the texts are short fixed-width fields), the last eight
    // overlapping the ones before.
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ s.size();
    auto mix = [&h](std::uint64_t w) {
        h = (h ^ w) * 0xFF51AFD7ED558CCDULL;
        h ^= h >> 32;
    };
    if (s.size() >= 8) {
        std::uint64_t w;
        for (std::size_t at = 0; at + 8 < s.size(); at += 8) {
            std::memcpy(&w, s.data() + at, 8);
            mix(w);
        }
        std::memcpy(&w, s.data() + s.size() - 8, 8);
        mix(w);
    } else {
        std::uint64_t w = 0;
        for (std::size_t i = 0; i < s.size(); ++i)
            w = (w << 8) | static_cast<unsigned char>(s[i]);
        mix(w);
    }
    return static_cast<std::size_t>(h);
}

std::array<TextPool::Id, TextPool::kRecent> TextPool::filledRecent()
{
    std::array<Id, kRecent> a;
    a.fill(kNone);
    return a;
}

TextPool::TextPool(const TextPool& other) : m_texts(other.m_texts)
{
    for (Id id = 0; id < m_texts.size(); ++id)
        m_ids.emplace(m_texts[id], id);
}

TextPool& TextPool::operator=(const TextPool& other)
{
    if (this != &other) {
        TextPool copy(other);
        m_texts = std::move(copy.m_texts);
        m_ids = std::move(copy.m_ids);
        m_recent = filledRecent();
    }
    return *this;
}

TextPool::Id TextPool::intern(std::string_view text)
{
    const std::size_t hash = Hash{}(text);
    Id& recent = m_recent[hash % kRecent];
    if (recent != kNone && m_texts[recent] == text)
        return recent;
    if (auto it = m_ids.find(text); it != m_ids.end())
        return recent = it->second;
    const Id id = static_cast<Id>(m_texts.size());
    m_texts.emplace_back(text);
    m_ids.emplace(m_texts.back(), id);
    return recent = id;
}

void TextPool::clear()
{
    m_texts.clear();
    m_ids.clear();
    m_recent = filledRecent();
}

void ReportGrid::setRowCount(int rows)
{
    m_rowCount = rows < 1 ? 1 : rows;
    m_textRows.erase(m_textRows.lower_bound(m_rowCount), m_textRows.end());
    if (static_cast<std::int64_t>(m_entries.size()) >= m_rowCount)
        m_entries.resize(static_cast<std::size_t>(m_rowCount - 1));
}

std::string ReportGrid::cellText(int row, int column) const
{
    if (column < 0 || column >= kReportColumns || row < 0 || row >= m_rowCount)
        return {};
    if (row == 0)
        return kReportColumnLayout[static_cast<std::size_t>(column)].heading;
    if (auto it = m_textRows.find(row); it != m_textRows.end())
        return it->second[static_cast<std::size_t>(column)];
    if (const ReportRow* e = entryAt(row))
        return entryCell(*e, column);
    return {};
}

std::string ReportGrid::entryCell(const ReportRow& row, int column) const
{
    switch (column) {
    case kDateColumn:
        return EntryDateToText(row.entryDate);
    case kEmployeeColumn:
        return text(row.employee);
    case kClientColumn:
        return text(row.client);
    case kCategoryColumn:
        return text(row.category);
    case kJobColumn:
        return text(row.job);
    case kCommentColumn:
        return text(row.comment);
    case kHoursColumn:
        return amountText(row.hours);
    case kRateColumn:
        return amountText(row.rate);
    case kChargeColumn:
        return amountText(row.charge);
    case kRecordColumn:
        return std::to_string(row.recordNumber);
    default:
        return {};
    }
}

std::int64_t ReportGrid::recordNumberAt(int row) const
{
    if (row < 1 || row >= m_rowCount)
        return 0;
    if (m_textRows.find(row) == m_textRows.end()) {
        if (const ReportRow* e = entryAt(row))
            return e->recordNumber;
        return 0;
    }
    const double n = std::trunc(LeadingNumber(cellText(row, kRecordColumn)));
    return n > 0 && n < 9.0e15 ? static_cast<std::int64_t>(n) : 0;
}

void ReportGrid::clear()
{
    m_entries.clear();
    m_textRows.clear();
    m_pool.clear();
}

void ReportGrid::beginReport()
{
    clear();
    m_sortable = true;
}

void ReportGrid::setCell(int row, int column, std::string text)
{
    if (row < 1 || row >= m_rowCount || column < 0 || column >= kReportColumns)
        return;
    auto it = m_textRows.find(row);
    if (it == m_textRows.end()) {
        std::array<std::string, kReportColumns> cells;
        if (const ReportRow* e = entryAt(row))
            for (int c = 0; c < kReportColumns; ++c)
                cells[static_cast<std::size_t>(c)] = entryCell(*e, c);
        it = m_textRows.emplace(row, std::move(cells)).first;
    }
    it->second[static_cast<std::size_t>(column)] = std::move(text);
}

void ReportGrid::addEntry(const EntryRecord& entry, std::int64_t recordNumber)
{
    ReportRow r;
    r.recordNumber = recordNumber;
    r.entryDate = entry.EntryDate;
    r.hours = entry.Hours;
    r.rate = entry.Rate;
    r.charge = entry.Charge;
    // Lines in a row often repeat the previous line's names: checked before the pool.
    auto intern = [this](std::size_t field, const std::string& text) {
        TextPool::Id& last = m_lastIds[field];
        if (last >= m_pool.size() || m_pool.text(last) != text)
            last = m_pool.intern(text);
        return last;
    };
    r.employee = intern(0, entry.EmployeeName);
    r.client = intern(1, entry.ClientName);
    r.category = intern(2, entry.CategoryName);
    r.job = intern(3, entry.JobName);
    r.comment = intern(4, entry.Comment);
    r.fingerprint = entryFingerprint(entry);
    m_entries.push_back(r);
    const int row = static_cast<int>(m_entries.size());
    // Whatever a text row held at this place is replaced by the entry.
    m_textRows.erase(row);
    // Room for this row, the totals row and one more, as the report grows the grid.
    m_rowCount = row + 2;
}

void ReportGrid::releaseSpareRoom()
{
    // Worth a copy only when much of the room went unused.
    if (m_entries.capacity() > 2 * m_entries.size() + 1024)
        m_entries.shrink_to_fit();
}

const ReportRow* ReportGrid::entryAt(int row) const
{
    if (row < 1 || row > static_cast<int>(m_entries.size()))
        return nullptr;
    return &m_entries[static_cast<std::size_t>(row - 1)];
}

void ReportGrid::reorderEntries(const std::vector<std::uint32_t>& order)
{
    std::vector<ReportRow> sorted;
    sorted.reserve(m_entries.size());
    for (std::uint32_t i : order)
        sorted.push_back(m_entries[i]);
    m_entries = std::move(sorted);
}

std::uint64_t entryFingerprint(const EntryRecord& e)
{
    // FNV-1a over each field's bytes in record order; field by field, as the report run
    // already holds the record decoded.
    std::uint64_t h = 1469598103934665603ull;
    auto bytes = [&h](const void* p, std::size_t n) {
        const auto* c = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= c[i];
            h *= 1099511628211ull;
        }
    };
    auto text = [&](const std::string& s) {
        bytes(s.data(), s.size());
        const std::size_t n = s.size();
        bytes(&n, sizeof n);
    };
    bytes(&e.EntryDate.raw, 8);
    bytes(&e.EmployeeNo, 2);
    text(e.EmployeeName);
    bytes(&e.ClientNo, 2);
    text(e.ClientName);
    bytes(&e.CategoryNo, 2);
    text(e.CategoryName);
    text(e.Comment);
    bytes(&e.Rate.raw, 8);
    bytes(&e.Hours.raw, 8);
    bytes(&e.Charge.raw, 8);
    bytes(&e.JobNo, 2);
    text(e.JobName);
    bytes(&e.Marked, 2);
    bytes(e.Reserved.data(), e.Reserved.size());
    return h;
}

bool ReportGrid::rowShows(const ReportRow& row, const EntryRecord& e) const
{
    return row.fingerprint == entryFingerprint(e) && row.entryDate == e.EntryDate && row.hours == e.Hours && row.rate == e.Rate && row.charge == e.Charge &&
           text(row.employee) == e.EmployeeName && text(row.client) == e.ClientName &&
           text(row.category) == e.CategoryName && text(row.job) == e.JobName && text(row.comment) == e.Comment;
}

} // namespace horavia
