#include "reportgrid.h"

#include <cmath>

#include "records/numbers.h"
#include "selection.h"

namespace horavia {

TextPool::Id TextPool::intern(std::string_view text)
{
    if (auto it = m_ids.find(text); it != m_ids.end())
        return it->second;
    const Id id = static_cast<Id>(m_texts.size());
    m_texts.emplace_back(text);
    m_ids.emplace(m_texts.back(), id);
    return id;
}

void TextPool::clear()
{
    m_texts.clear();
    m_ids.clear();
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
        return AmountFormat(row.hours.toDouble());
    case kRateColumn:
        return AmountFormat(row.rate.toDouble());
    case kChargeColumn:
        return AmountFormat(row.charge.toDouble());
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
    r.employee = m_pool.intern(entry.EmployeeName);
    r.client = m_pool.intern(entry.ClientName);
    r.category = m_pool.intern(entry.CategoryName);
    r.job = m_pool.intern(entry.JobName);
    r.comment = m_pool.intern(entry.Comment);
    m_entries.push_back(r);
    const int row = static_cast<int>(m_entries.size());
    // Whatever a text row held at this place is replaced by the entry.
    m_textRows.erase(row);
    // Room for this row, the totals row and one more, as the report grows the grid.
    m_rowCount = row + 2;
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

bool ReportGrid::rowShows(const ReportRow& row, const EntryRecord& e) const
{
    return row.entryDate == e.EntryDate && row.hours == e.Hours && row.rate == e.Rate && row.charge == e.Charge &&
           text(row.employee) == e.EmployeeName && text(row.client) == e.ClientName &&
           text(row.category) == e.CategoryName && text(row.job) == e.JobName && text(row.comment) == e.Comment;
}

} // namespace horavia
