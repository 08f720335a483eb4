#include "reportrun.h"

#include <algorithm>
#include <string_view>

#include "records/readahead.h"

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
    // Only the final sums must fit: a sum may pass the range on the way and come back.
    CurrencySum hours, charge;
    // The stored bytes are looked at directly, a block at a time, read a block ahead: only
    // what the selection tests and the row shows is read, and names are decoded once per
    // distinct spelling.
    constexpr std::size_t kLength = EntryRecord::kLength;
    bool readFailed = false;
    {
        BlockReadAhead blocks(file.raw(), count, kReadAheadRecords);
        std::string_view block;
        std::int64_t n = 0;
        while (blocks.next(block)) {
            for (std::size_t at = 0; at < block.size(); at += kLength) {
                const char* e = block.data() + at;
                ++n;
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
                hours.add(Currency::fromRaw(storedInt64(e + entryoffset::Hours)));
                charge.add(Currency::fromRaw(storedInt64(e + entryoffset::Charge)));
            }
        }
        readFailed = blocks.failed();
    }
    if (readFailed) {
        // A read failed part way: the rows so far stay, without totals.
        grid.releaseSpareRoom();
        result.status = FileStatus::Failed;
        result.error = file.lastError();
        return result;
    }
    grid.releaseSpareRoom();
    file.close();
    if (progress.advance && count > 0)
        progress.advance(count);
    const std::optional<Currency> hoursTotal = hours.total(), chargeTotal = charge.total();
    if (!hoursTotal || !chargeTotal) {
        // A total that does not fit would be shown wrong: every row stays, without totals.
        result.status = FileStatus::Failed;
        result.error = kTotalTooLarge;
        result.tooLarge = true;
        return result;
    }
    totals.hours = *hoursTotal;
    totals.charge = *chargeTotal;

    const int totalsRow = static_cast<int>(totals.listed) + 1;
    grid.setCell(totalsRow, kCategoryColumn, "Totals");
    grid.setCell(totalsRow, kHoursColumn, amountText(totals.hours));
    grid.setCell(totalsRow, kChargeColumn, amountText(totals.charge));
    return result;
}

} // namespace horavia
