/*
 * Adds up hours and charge per client from the entry file and turns the sums into report lines
 * with grand totals. runAlphaSummary first has sumEntriesByClient narrow the file to a record
 * range by date and fill a ClientTable in one pass, then walkClients turns that table into rows.
 * The chooser's clients come first in their own order, then client numbers that occur only in the
 * entries. Failures and sums that do not fit travel back as a SummaryStatus, which callers must
 * check before using the figures.
 */
#include "alphasummary.h"

#include <algorithm>
#include <limits>

#include "records/itemtext.h"
#include "records/recordfile.h"

namespace horavia {
namespace {

constexpr std::int64_t kBlock = TypedRecordFile<EntryRecord>::kScanBlock;
// One slot for each value a 16-bit client number can take.
constexpr int kClientNumbers = 1 << 16;

// Dates are compared as whole Currency amounts; year, month and day digits in that order make the
// numeric order the date order.
Currency dateValue(std::int64_t yyyymmdd)
{
    return Currency::fromWhole(yyyymmdd);
}

// Opens the entry file for one step of the run and tells how it went.
SummaryStatus openEntries(RecordFile& file, const std::filesystem::path& path, std::string& error)
{
    switch (file.open(path)) {
    case FileStatus::Ok:
        // A negative count means the size could not be found out; passing it on would look like an
        // empty file.
        if (file.count() < 0) {
            error = file.lastError();
            return SummaryStatus::Failed;
        }
        return SummaryStatus::Ok;
    case FileStatus::InUse:
        return SummaryStatus::InUse;
    case FileStatus::Failed:
        break;
    }
    error = file.lastError();
    return SummaryStatus::Failed;
}

// Reads records first..last in blocks and hands each decoded record to visit; a visit
// returning false ends the walk. A short read is a failure, not an end of data.
template <typename Visit>
bool readRecords(const RecordFile& file, std::int64_t first, std::int64_t last, bool backwards, Visit&& visit)
{
    // Record numbers start at 1 and both ends are included; with last below first nothing is read
    // and the walk succeeds. The one record `r` is reused, so a visit must copy what it wants to
    // keep.
    std::string block;
    EntryRecord r;
    const std::int64_t total = last - first + 1;
    for (std::int64_t done = 0; done < total;) {
        const std::int64_t howMany = std::min(kBlock, total - done);
        // Backwards, each block is still read in file order and then walked from its end. With
        // blocks of 100 and records 1..250 the reads are 151..250, 51..150 and 1..50.
        const std::int64_t start = backwards ? last - done - howMany + 1 : first + done;
        if (file.readRange(start, howMany, block) != howMany)
            return false;
        for (std::int64_t j = 0; j < howMany; ++j) {
            const std::int64_t i = backwards ? howMany - 1 - j : j;
            decodeEntry(std::string_view(block).substr(static_cast<std::size_t>(i) * EntryRecord::kLength,
                                                       EntryRecord::kLength),
                        r);
            // A visit that stops early has found what it wanted, so this is success; false is kept
            // for read failures.
            if (!visit(start + i, r))
                return true;
        }
        done += howMany;
    }
    return true;
}

} // namespace

SummaryFilters summaryFilters(const ReportSelection& selection)
{
    // A filter that is off gives no number, which EntryCountsForClient takes as no restriction.
    const auto number = [](const ChooserChoice& c) -> std::optional<int> {
        if (!c.filterOn)
            return std::nullopt;
        return ItemNumber(c.item);
    };
    return SummaryFilters{DateBoxToNumber(selection.fromText),
                          DateBoxToNumber(selection.toText),
                          number(selection.employee),
                          number(selection.category),
                          number(selection.job),
                          selection.showMarkedItems};
}

bool EntryCountsForClient(const EntryRecord& entry, const SummaryFilters& filters, int clientNo)
{
    if (entry.Marked == 1 && !filters.showMarked)
        return false;
    // Both end dates count as inside the period.
    if (entry.EntryDate < dateValue(filters.from) || entry.EntryDate > dateValue(filters.to))
        return false;
    if (filters.employeeNo && entry.EmployeeNo != *filters.employeeNo)
        return false;
    if (filters.categoryNo && entry.CategoryNo != *filters.categoryNo)
        return false;
    if (filters.jobNo && entry.JobNo != *filters.jobNo)
        return false;
    return entry.ClientNo == clientNo;
}

ClientTable::ClientTable() : m_sums(kClientNumbers) {}

// The unsigned cast maps every client number to a slot, negative ones to the upper half (-1 goes
// to 65535), so no range check is needed.
void ClientTable::add(std::int16_t clientNo, Currency hours, Currency charge)
{
    Running& s = m_sums[static_cast<std::uint16_t>(clientNo)];
    s.hours.add(hours);
    s.charge.add(charge);
    // Set even when the amounts are zero or cancel out, so counted() reports that entries exist,
    // not that sums differ from zero.
    s.counted = true;
}

ClientSums ClientTable::at(int clientNo) const
{
    // The number may come from a list item and not fit 16 bits. Without this test the cast would
    // wrap, and 65537 would show the sums of client 1.
    if (clientNo < std::numeric_limits<std::int16_t>::min() || clientNo > std::numeric_limits<std::int16_t>::max())
        return {};
    const Running& s = m_sums[static_cast<std::uint16_t>(static_cast<std::int16_t>(clientNo))];
    const std::optional<Currency> hours = s.hours.total(), charge = s.charge.total();
    // One total that does not fit spoils the pair: the flag is set and both amounts are left at
    // zero, so callers must look at the flag first.
    if (!hours || !charge)
        return ClientSums{{}, {}, true};
    return ClientSums{*hours, *charge, false};
}

std::vector<int> ClientTable::counted() const
{
    std::vector<int> numbers;
    // Runs over the signed values, so the result is in ascending order with negative numbers
    // first.
    for (int n = std::numeric_limits<std::int16_t>::min(); n <= std::numeric_limits<std::int16_t>::max(); ++n)
        if (m_sums[static_cast<std::uint16_t>(static_cast<std::int16_t>(n))].counted)
            numbers.push_back(n);
    return numbers;
}

std::string unknownClientText(int clientNo)
{
    return "Client " + std::to_string(clientNo) + " (not in the list)";
}

// Works in three steps, each opening the file anew: find the first record, find the last, then add
// up what lies between.
ClientScan sumEntriesByClient(const std::filesystem::path& entryFile, const SummaryFilters& filters)
{
    ClientScan scan;
    const Currency from = dateValue(filters.from);
    const Currency to = dateValue(filters.to);
    // Status and error are set before the scan is moved out, so after calling this the local scan
    // must not be used again.
    const auto fail = [&scan](const RecordFile& file) {
        scan.status = SummaryStatus::Failed;
        scan.error = file.lastError().empty() ? "The entry file could not be read." : file.lastError();
        return std::move(scan);
    };

    // Lowest record dated on or after From.
    {
        RecordFile file(EntryRecord::kLength);
        if ((scan.status = openEntries(file, entryFile, scan.error)) != SummaryStatus::Ok)
            return scan;
        const std::int64_t count = file.count();
        // Stands for "none found": one past the end keeps the range empty unless the walk meets a
        // matching record.
        scan.range.first = count + 1;
        if (!readRecords(file, 1, count, false, [&](std::int64_t n, const EntryRecord& r) {
                if (r.EntryDate < from)
                    return true;
                scan.range.first = n;
                return false;
            }))
            return fail(file);
    }
    // Highest record dated on or before To.
    {
        RecordFile file(EntryRecord::kLength);
        if ((scan.status = openEntries(file, entryFile, scan.error)) != SummaryStatus::Ok)
            return scan;
        // Walking from the end finds the last match without reading the rest. The range is only an
        // outer bound, as entries need not be in date order: for a period 10..20 and dates 5, 12,
        // 30, 15, 40 it is records 2..4, and record 3 is dropped later by the filter.
        if (!readRecords(file, 1, file.count(), true, [&](std::int64_t n, const EntryRecord& r) {
                if (r.EntryDate > to)
                    return true;
                scan.range.last = n;
                return false;
            }))
            return fail(file);
    }
    // Records before first are too early and those after last too late, so a crossed range proves
    // that none fits. The result is Ok with an empty table.
    if (scan.range.first > scan.range.last)
        return scan;

    // One pass: each record goes to its own client's sums, so the cost does not grow
    // with the number of clients.
    RecordFile file(EntryRecord::kLength);
    if ((scan.status = openEntries(file, entryFile, scan.error)) != SummaryStatus::Ok)
        return scan;
    // Records removed elsewhere since the searches shorten the range, never lengthen it.
    const std::int64_t last = std::min(scan.range.last, file.count());
    if (!readRecords(file, scan.range.first, last, false, [&](std::int64_t, const EntryRecord& r) {
            // Passing the entry's own client number makes the client test always hold, leaving the
            // mark, date and other filters to decide.
            if (EntryCountsForClient(r, filters, r.ClientNo))
                scan.table.add(r.ClientNo, r.Hours, r.Charge);
            return true;
        }))
        return fail(file);
    return scan;
}

// Expects a table from a scan that succeeded. The totals are set only when the walk reaches its
// end; a cancelled or too large run returns just the rows listed so far.
SummaryRun walkClients(const std::vector<std::string>& clientItems, const ClientTable& table, SummaryProgress& progress)
{
    SummaryRun run;
    CurrencySum totalHours, totalCharge;
    // Lists one row; false when its figures cannot be shown.
    const auto list = [&](const std::string& text, const ClientSums& sums) {
        // Must come before the zero test: sums that are too large carry zero amounts and would
        // otherwise be skipped as an empty client.
        if (sums.tooLarge)
            return false;
        // Hours and charge can cancel out (5.00 hours, -5.00 after an invoice): such a
        // client is still a real one, and its figures belong in the grand totals.
        if (sums.hours.raw == 0 && sums.charge.raw == 0)
            return true;
        run.lines.push_back(SummaryLine{text, sums.hours, sums.charge});
        progress.clientListed(run.lines.back());
        totalHours.add(sums.hours);
        totalCharge.add(sums.charge);
        return true;
    };
    const auto tooLarge = [&run] {
        run.status = SummaryStatus::TooLarge;
        run.error = kTotalTooLarge;
        return run;
    };
    const std::size_t n = clientItems.size();
    std::vector<int> known;
    known.reserve(n);
    for (std::size_t k = 1; k <= n; ++k) {
        // Positions are counted from 1; the second value is the number of rows listed so far,
        // which is also the index the next row will get.
        progress.clientStarting(k, run.lines.size());
        progress.chooseClient(k);
        // Asked before client k is listed, so the run holds rows only of clients before stoppedAt.
        if (progress.cancelRequested()) {
            run.cancelled = true;
            run.stoppedAt = k;
            return run;
        }
        // Multiplying before dividing keeps the whole-number steps: three clients give 33, 66 and
        // 100 percent. The loop body runs only when n is above zero.
        progress.showProgress(static_cast<int>(k * 100 / n), static_cast<int>(k * kProgressBarTwips / n));
        const std::string& item = clientItems[k - 1];
        known.push_back(ItemNumber(item));
        if (!list(item, table.at(known.back())))
            return tooLarge();
    }
    // Lines of clients the chooser does not hold still belong in the grand totals.
    std::sort(known.begin(), known.end());
    // Numbering goes on after the chooser's clients, so the first unknown one is n + 1.
    std::size_t k = n;
    for (const int clientNo : table.counted()) {
        if (std::binary_search(known.begin(), known.end(), clientNo))
            continue;
        progress.clientStarting(++k, run.lines.size());
        if (!list(unknownClientText(clientNo), table.at(clientNo)))
            return tooLarge();
    }
    // Each row can fit while their sum does not, so the grand totals need their own check.
    const std::optional<Currency> hours = totalHours.total(), charge = totalCharge.total();
    if (!hours || !charge)
        return tooLarge();
    run.totalHours = *hours;
    run.totalCharge = *charge;
    return run;
}

SummaryRun runAlphaSummary(const std::filesystem::path& entryFile, const SummaryFilters& filters,
                           const std::vector<std::string>& clientItems, SummaryProgress& progress)
{
    const ClientScan scan = sumEntriesByClient(entryFile, filters);
    // When the entries could not be read no client is walked, so progress gets no calls and the
    // run has no rows.
    if (scan.status != SummaryStatus::Ok) {
        SummaryRun run;
        run.status = scan.status;
        run.error = scan.error;
        return run;
    }
    return walkClients(clientItems, scan.table, progress);
}

} // namespace horavia
