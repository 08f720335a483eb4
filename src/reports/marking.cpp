#include "marking.h"

#include "records/numbers.h"
#include "records/recordfile.h"

namespace horavia::reports {
namespace {

std::int64_t leadingDigits(const std::string& text)
{
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        if (value > (INT64_MAX - 9) / 10)
            return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string amount(Currency c)
{
    return AmountFormat(c.toDouble());
}

} // namespace

std::vector<ListedRow> listedRows(const std::vector<std::vector<std::string>>& grid)
{
    std::vector<ListedRow> out;
    for (const auto& row : grid) {
        const std::int64_t number = row.size() > 9 ? leadingDigits(row[9]) : 0;
        if (number <= 0)
            continue;
        ListedRow listed{number, {}};
        listed.cells.assign(row.begin(), row.begin() + 9);
        out.push_back(std::move(listed));
    }
    return out;
}

std::vector<std::string> entryCells(const EntryRecord& e)
{
    return {dateToDdmmyyyy(currencyToDate(e.EntryDate)),
            e.EmployeeName,
            e.ClientName,
            e.CategoryName,
            e.JobName,
            e.Comment,
            amount(e.Hours),
            amount(e.Rate),
            amount(e.Charge)};
}

MarkResult markEntries(const std::filesystem::path& entryFile, const std::vector<ListedRow>& rows)
{
    MarkResult result;
    if (rows.empty())
        return result;

    // Held from the first check to the last write, so no other machine can shift the
    // records between the two.
    TypedRecordFile<EntryRecord> file;
    switch (file.open(entryFile)) {
    case FileStatus::Ok:
        break;
    case FileStatus::InUse:
        result.status = MarkStatus::InUse;
        return result;
    case FileStatus::Failed:
        result.status = MarkStatus::Failed;
        result.error = file.lastError();
        return result;
    }

    std::vector<EntryRecord> records;
    records.reserve(rows.size());
    const std::int64_t count = file.count();
    for (const ListedRow& row : rows) {
        std::optional<EntryRecord> r;
        if (row.recordNumber <= count) {
            r = file.read(row.recordNumber);
            if (!r) {
                result.status = MarkStatus::Failed;
                result.error = file.lastError();
                return result;
            }
        }
        if (!r || entryCells(*r) != row.cells) {
            result.status = MarkStatus::Stale;
            result.staleRecord = row.recordNumber;
            return result;
        }
        records.push_back(std::move(*r));
    }

    for (std::size_t i = 0; i < rows.size(); ++i) {
        EntryRecord marked = records[i];
        marked.Marked = 1;
        if (!file.write(rows[i].recordNumber, marked)) {
            result.status = MarkStatus::Failed;
            result.error = file.lastError();
            // Put back what was already marked, so a failed marking changes nothing.
            int stillMarked = 0;
            for (std::size_t j = 0; j < i; ++j)
                if (!file.write(rows[j].recordNumber, records[j]))
                    ++stillMarked;
            if (stillMarked > 0)
                result.error += " (" + std::to_string(stillMarked) + " entries could not be put back)";
            result.marked = 0;
            return result;
        }
        ++result.marked;
    }
    result.status = MarkStatus::Marked;
    return result;
}

} // namespace horavia::reports
