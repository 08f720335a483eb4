// The screen summary over a 1,000,000-line entry file with 1,000 clients, beside a plain
// read of the same file: the summary's one pass should cost little more than reading the
// file, however many clients the chooser holds.
#include "benchsupport.h"

#include "records/itemtext.h"
#include "reports/alphasummary.h"

namespace {

using namespace horavia;
using namespace horavia::bench;

constexpr std::int64_t kRecords = 1'000'000;
constexpr int kClients = 1'000;

// The sample line, posted in date order over seven years as an office's file grows, and
// spread over every client.
EntryRecord summaryLine(std::int64_t n)
{
    EntryRecord r = sampleEntry(n);
    const std::int64_t day = n * 7 * 336 / kRecords;
    r.EntryDate = dateToCurrency(
        Date{2005 + static_cast<int>(day / 336), 1 + static_cast<int>(day % 336 / 28), 1 + static_cast<int>(day % 28)});
    r.ClientNo = static_cast<std::int16_t>(1 + (n * 7919) % kClients);
    r.ClientName = "Client " + std::to_string(r.ClientNo);
    return r;
}

// The entry file, written once per run before any timing starts.
const std::filesystem::path& summaryFile()
{
    static const GeneratedFile file("time01.hvt", kRecords, summaryLine);
    return file.path();
}

// The client chooser: names in alphabetical order, not in file order.
std::vector<std::string> clientItems()
{
    std::vector<std::pair<std::string, int>> names;
    for (int c = 1; c <= kClients; ++c)
        names.emplace_back("Client " + std::to_string((c * 37) % kClients + 10000), c);
    std::sort(names.begin(), names.end());
    std::vector<std::string> items;
    for (const auto& [name, number] : names)
        items.push_back(ItemText(name, number));
    return items;
}

// The window's side of the walk: nothing to draw, never cancelled.
struct QuietProgress final : SummaryProgress {
    int steps = 0;
    void chooseClient(std::size_t) override {}
    bool cancelRequested() override { return false; }
    void showProgress(int, int) override { ++steps; }
};

void BM_PlainRead(benchmark::State& state)
{
    plainRead(state, summaryFile(), EntryRecord::kLength, kRecords);
}

void BM_ScreenSummary(benchmark::State& state)
{
    const std::vector<std::string> items = clientItems();
    const SummaryFilters filters = summaryFilters(ReportSelection{});
    for (auto _ : state) {
        QuietProgress progress;
        const SummaryRun run = runAlphaSummary(summaryFile(), filters, items, progress);
        if (run.status != SummaryStatus::Ok || run.lines.size() != kClients || progress.steps != kClients) {
            state.SkipWithError("the summary did not list every client");
            return;
        }
        benchmark::DoNotOptimize(run.totalCharge);
    }
}

BENCHMARK(BM_PlainRead)->Apply(scanSettings);
BENCHMARK(BM_ScreenSummary)->Apply(scanSettings);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    summaryFile(); // generated before any timing starts
    RatioReporter reporter("BM_PlainRead");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
