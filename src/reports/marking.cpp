#include "marking.h"

#include <vector>

#include "records/recordfile.h"

namespace horavia {

MarkResult markEntries(const std::filesystem::path& entryFile, const ReportGrid& grid)
{
    MarkResult result;
    std::vector<int> rows;
    for (int row = 0; row < grid.rowCount(); ++row)
        if (grid.recordNumberAt(row) > 0)
            rows.push_back(row);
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

    // Every listed record is checked before any is written: lines deleted elsewhere since
    // the report shift the numbers, and a half-done marking would be worse than none.
    const std::int64_t count = file.count();
    if (count < 0) {
        result.status = MarkStatus::Failed;
        result.error = file.lastError();
        return result;
    }
    std::vector<EntryRecord> records;
    records.reserve(rows.size());
    for (const int row : rows) {
        const std::int64_t number = grid.recordNumberAt(row);
        const ReportRow* shown = grid.entryAt(row);
        std::optional<EntryRecord> r;
        if (number <= count) {
            r = file.read(number);
            if (!r) {
                result.status = MarkStatus::Failed;
                result.error = file.lastError();
                return result;
            }
        }
        if (!r || !shown || !grid.rowShows(*shown, *r)) {
            result.status = MarkStatus::Stale;
            result.staleRecord = number;
            return result;
        }
        records.push_back(std::move(*r));
    }

    for (std::size_t i = 0; i < rows.size(); ++i) {
        EntryRecord marked = records[i];
        marked.Marked = 1;
        if (!file.write(grid.recordNumberAt(rows[i]), marked)) {
            result.status = MarkStatus::Failed;
            result.error = file.lastError();
            // Put back what was already marked, so a failed marking changes nothing.
            int stillMarked = 0;
            for (std::size_t j = 0; j < i; ++j)
                if (!file.write(grid.recordNumberAt(rows[j]), records[j]))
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

} // namespace horavia
