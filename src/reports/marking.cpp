#include "marking.h"

#include <vector>

#include "records/recordfile.h"

namespace horavia {

namespace {
constexpr std::int64_t kMarkedOffset = 190; // of the Marked field in an entry record
}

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

    // Only the two bytes of each Marked field change, all in one rewrite through the
    // journal: a marking is done whole or not at all, even across a crash.
    std::vector<RecordPatch> patches;
    patches.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EntryRecord marked = records[i];
        marked.Marked = 1;
        const std::int64_t at = (grid.recordNumberAt(rows[i]) - 1) * static_cast<std::int64_t>(EntryRecord::kLength);
        patches.push_back({at + kMarkedOffset, encode(marked).substr(kMarkedOffset, 2)});
    }
    const std::int64_t size = file.raw().byteSize();
    if (size < 0 || !file.raw().rewrite(patches, size)) {
        result.status = MarkStatus::Failed;
        result.error = file.lastError();
        return result;
    }
    result.marked = static_cast<int>(rows.size());
    result.status = MarkStatus::Marked;
    // The marks are on disk; a failing close only says so, it does not undo them.
    if (!file.close())
        result.error = file.lastError();
    return result;
}

} // namespace horavia
