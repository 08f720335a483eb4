#include "reportrun.h"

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
    std::int64_t lastSeen = 0;

    ReportTotals& totals = result.totals;
    bool tooLarge = false;
    const bool whole = file.scan([&](std::int64_t n, const EntryRecord& e) {
        lastSeen = n;
        if (n > count)
            return false;
        if (!test.passesMarkAndDate(e))
            return true;
        if (progress.advance && n >= nextReport) {
            progress.advance(n);
            nextReport = n + step;
        }
        if (!test.passesFilters(e))
            return true;
        grid.addEntry(e, n);
        ++totals.listed;
        // A total that does not fit would be shown wrong: the run stops instead.
        tooLarge = !addExactly(totals.hours, e.Hours) || !addExactly(totals.charge, e.Charge);
        return !tooLarge;
    });
    grid.releaseSpareRoom();
    if (tooLarge) {
        result.status = FileStatus::Failed;
        result.error = kTotalTooLarge;
        return result;
    }
    if (!whole || lastSeen < count) {
        // A read failed part way: the rows so far stay, without totals.
        result.status = FileStatus::Failed;
        result.error = file.lastError();
        return result;
    }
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
