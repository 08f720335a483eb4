#include "reportrun.h"

#include <algorithm>

namespace horavia {

ReportRunResult RunOnScreenReport(const std::filesystem::path& entryFile, const ReportSelection& selection,
                                  ReportGrid& grid, const ReportProgress& progress)
{
    ReportRunResult result;
    const SelectionTest test(selection);
    grid.beginReport();

    TypedRecordFile<EntryRecord> file;
    result.status = file.open(entryFile);
    if (result.status != FileStatus::Ok) {
        result.error = file.lastError();
        return result;
    }
    // Read once: lines other machines append during the run belong to the next run.
    const std::int64_t count = file.count();
    if (count < 0) {
        result.status = FileStatus::Failed;
        result.error = file.lastError();
        return result;
    }
    if (progress.start)
        progress.start(count);
    // One allocation instead of a growing copy; what a narrow selection leaves unused is
    // given back at the end.
    grid.reserveEntries(static_cast<std::size_t>(count));
    // About a thousand steps over the whole file, whatever its size.
    const std::int64_t step = count / 1000 + 1;
    std::int64_t nextReport = 0;

    ReportTotals& totals = result.totals;
    // The stored bytes are looked at directly, a block at a time: only what the selection
    // tests and the row shows is read, and names are decoded once per distinct spelling.
    constexpr std::int64_t kBlock = TypedRecordFile<EntryRecord>::kScanBlock;
    constexpr std::size_t kLength = EntryRecord::kLength;
    std::string block;
    for (std::int64_t first = 1; first <= count; first += kBlock) {
        const std::int64_t want = std::min(kBlock, count - first + 1);
        const std::int64_t got = file.raw().readRange(first, want, block);
        if (got < want) {
            // A read failed part way: the rows so far stay, without totals.
            grid.releaseSpareRoom();
            result.status = FileStatus::Failed;
            result.error = file.lastError();
            return result;
        }
        for (std::int64_t i = 0; i < got; ++i) {
            const char* e = block.data() + static_cast<std::size_t>(i) * kLength;
            const std::int64_t n = first + i;
            if (!test.storedPassesMarkAndDate(e))
                continue;
            if (progress.advance && n >= nextReport) {
                progress.advance(n);
                nextReport = n + step;
            }
            if (!test.storedPassesFilters(e))
                continue;
            grid.addStoredEntry(e, n);
            ++totals.listed;
            // A total that does not fit would be shown wrong: the run stops instead.
            if (!addExactly(totals.hours, Currency::fromRaw(storedInt64(e + entryoffset::Hours))) ||
                !addExactly(totals.charge, Currency::fromRaw(storedInt64(e + entryoffset::Charge)))) {
                grid.releaseSpareRoom();
                result.status = FileStatus::Failed;
                result.error = kTotalTooLarge;
                return result;
            }
        }
    }
    grid.releaseSpareRoom();
    file.close();
    if (progress.advance && count > 0)
        progress.advance(count);

    const int totalsRow = static_cast<int>(totals.listed) + 1;
    grid.setCell(totalsRow, kCategoryColumn, "Totals");
    grid.setCell(totalsRow, kHoursColumn, amountText(totals.hours));
    grid.setCell(totalsRow, kChargeColumn, amountText(totals.charge));
    return result;
}

} // namespace horavia
