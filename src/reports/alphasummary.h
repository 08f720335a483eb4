#pragma once
// Alphabetical summaries: per-client sums of hours and charge over the selected dates,
// computed in one pass over the entry file, then walked client by client in chooser
// order so the progress panel and its Cancel behave per client.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "records/currency.h"
#include "records/records.h"
#include "selection.h"

namespace horavia {

// The summaries' own reading of the selection: choosers always by record number, the
// invoice boxes not consulted.
struct SummaryFilters {
    std::int64_t from = 0; // yyyymmdd
    std::int64_t to = 0;
    std::optional<int> employeeNo; // set while the chooser's filter is on
    std::optional<int> categoryNo;
    std::optional<int> jobNo;
    bool showMarked = false;
};

// The selection as the summaries read it.
SummaryFilters summaryFilters(const ReportSelection& selection);

bool EntryCountsForClient(const EntryRecord& entry, const SummaryFilters& filters, int clientNo);

struct ClientSums {
    Currency hours;
    Currency charge;
    bool tooLarge = false; // a final sum is beyond what a Currency holds: it cannot be shown
};

// Sums for every possible client number, filled by one pass.
class ClientTable {
public:
    ClientTable();
    void add(std::int16_t clientNo, Currency hours, Currency charge);
    // The final sums of one client number.
    ClientSums at(int clientNo) const;
    // The client numbers with at least one counted entry, lowest first.
    std::vector<int> counted() const;

private:
    struct Running {
        CurrencySum hours;
        CurrencySum charge;
        bool counted = false;
    };
    std::vector<Running> m_sums;
};

// The row of entries whose client number has no item in the client chooser (a list cut
// short, or older than the entries): "Client 7 (not in the list)".
std::string unknownClientText(int clientNo);

enum class SummaryStatus {
    Ok,
    InUse,
    Failed,
    TooLarge, // a sum to be shown does not fit; error holds what to tell the user
};

struct ScanRange {
    std::int64_t first = 1; // empty when first > last
    std::int64_t last = 0;
};

struct ClientScan {
    SummaryStatus status = SummaryStatus::Ok;
    std::string error; // for Failed
    ScanRange range;
    ClientTable table;
};

// The two boundary searches (each its own open and close), then one pass over the
// range that adds every counting entry to its client's sums.
ClientScan sumEntriesByClient(const std::filesystem::path& entryFile, const SummaryFilters& filters);

struct SummaryLine {
    std::string itemText; // the chooser item, spaces and number included
    Currency hours;
    Currency charge;
};

// What the walk needs of the window.
class SummaryProgress {
public:
    virtual ~SummaryProgress() = default;
    // Before client k (1-based) is looked at; `listedSoFar` lines are listed by then. A k
    // beyond the chooser's items is a client number the chooser lacks.
    virtual void clientStarting(std::size_t /*k*/, std::size_t /*listedSoFar*/) {}
    // The client chooser is put on client k.
    virtual void chooseClient(std::size_t k) = 0;
    virtual bool cancelRequested() = 0;
    // "33%" and a bar of `barTwips`; pending window events run here.
    virtual void showProgress(int percent, int barTwips) = 0;
    virtual void clientListed(const SummaryLine& /*line*/) {}
};

struct SummaryRun {
    SummaryStatus status = SummaryStatus::Ok;
    std::string error;
    bool cancelled = false;
    std::size_t stoppedAt = 0; // the client the chooser was left on when cancelled
    std::vector<SummaryLine> lines;
    Currency totalHours;
    Currency totalCharge;
};

constexpr int kProgressBarTwips = 6000;

// Walks the clients (chooser items after "  ALL", in chooser order) over the sums. A client
// is listed when either of its sums is not zero; then each client number that counted
// entries but has no chooser item gets a row of its own (unknownClientText), lowest number
// first, so the grand totals are those of every counted entry, as On Screen shows them. A
// listed sum or a grand total that does not fit ends the walk as TooLarge, without totals.
SummaryRun walkClients(const std::vector<std::string>& clientItems, const ClientTable& table,
                       SummaryProgress& progress);

// Both together: the scan, then the walk; nothing is walked when the scan fails.
SummaryRun runAlphaSummary(const std::filesystem::path& entryFile, const SummaryFilters& filters,
                           const std::vector<std::string>& clientItems, SummaryProgress& progress);

} // namespace horavia
