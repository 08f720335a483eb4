// The screen summary over a large entry file with many clients, beside a plain read of
// the same file: the summary's one pass should cost little more than reading the file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "records/itemtext.h"
#include "reports/alphasummary.h"

namespace {

using namespace horavia;

constexpr std::int64_t kRecords = 1'000'000;
constexpr int kClients = 1'000;

EntryRecord benchLine(std::int64_t n)
{
    EntryRecord r;
    // Posted in date order over seven years, as an office's file grows.
    const std::int64_t day = n * 7 * 336 / kRecords;
    r.EntryDate = dateToCurrency(Date{2005 + static_cast<int>(day / 336), 1 + static_cast<int>(day % 336 / 28),
                                      1 + static_cast<int>(day % 28)});
    r.EmployeeNo = static_cast<std::int16_t>(1 + n % 8);
    r.EmployeeName = "Employee " + std::to_string(r.EmployeeNo);
    r.ClientNo = static_cast<std::int16_t>(1 + (n * 7919) % kClients);
    r.ClientName = "Client " + std::to_string(r.ClientNo);
    r.CategoryNo = 3;
    r.CategoryName = "Audit";
    r.Comment = n % 10 == 0 ? "Invoice" : "Year-end accounts";
    r.Rate = Currency::fromWhole(45);
    r.Hours = Currency::fromDouble(1.0 + static_cast<double>(n % 60) / 60.0);
    r.Charge = Currency::fromDouble(45.0 * r.Hours.toDouble());
    r.JobName = " N/A";
    return r;
}

const bench::EntryFileFixture& entryFile()
{
    static const bench::EntryFileFixture fixture(kRecords, benchLine);
    return fixture;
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
struct QuietProgress final : reports::SummaryProgress {
    int steps = 0;
    void chooseClient(std::size_t) override {}
    bool cancelRequested() override { return false; }
    void showProgress(int, int) override { ++steps; }
};

void BM_PlainRead(benchmark::State& state)
{
    for (auto _ : state) {
        if (!bench::plainRead(entryFile().path(), kRecords)) {
            state.SkipWithError("cannot read the entry file");
            return;
        }
    }
}

void BM_ScreenSummary(benchmark::State& state)
{
    const std::vector<std::string> items = clientItems();
    const reports::SummaryFilters filters{19990101, 20501231, {}, {}, {}, false};
    for (auto _ : state) {
        QuietProgress progress;
        const reports::SummaryRun run = reports::runAlphaSummary(entryFile().path(), filters, items, progress);
        if (run.status != reports::SummaryStatus::Ok || run.lines.size() != kClients || progress.steps != kClients) {
            state.SkipWithError("the summary did not list every client");
            return;
        }
        benchmark::DoNotOptimize(run.totalCharge);
    }
}

BENCHMARK(BM_PlainRead)->Apply(bench::scanSettings);
BENCHMARK(BM_ScreenSummary)->Apply(bench::scanSettings);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    entryFile(); // generated before any timing starts
    bench::RatioReporter reporter("BM_PlainRead");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
