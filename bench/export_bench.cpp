// The report export over a 100,000-line On Screen report, beside a plain scan of the same
// grid (every exported cell's text read once): what the export adds is typing the cells and
// writing the file, a CSV file and an Excel workbook.
#include "benchsupport.h"

#include "reports/reportexport.h"
#include "reports/reportexportfile.h"
#include "reports/reportrun.h"

namespace {

using namespace horavia;
using namespace horavia::bench;

constexpr std::int64_t kRecords = 100'000;

struct Report {
    GeneratedFile file{"time01.hvt", kRecords, sampleEntry};
    ReportGrid grid;
    ReportSelection selection;
    BenchFolder out;
    Report()
    {
        selection.fromText = "01012000";
        RunOnScreenReport(file.path(), selection, grid);
    }
};

// Listed once per run, before any timing starts.
Report& report()
{
    static Report r;
    return r;
}

void BM_PlainScan(benchmark::State& state)
{
    const ReportGrid& grid = report().grid;
    for (auto _ : state) {
        std::size_t chars = 0;
        for (int r = 1; r < grid.rowCount(); ++r)
            for (int c = 0; c < kExportColumns; ++c)
                chars += grid.cellText(r, c).size();
        benchmark::DoNotOptimize(chars);
    }
}

void exportTo(benchmark::State& state, const char* name)
{
    Report& r = report();
    const std::filesystem::path file = r.out.path() / name;
    for (auto _ : state) {
        const ExportResult saved = saveReportExport(reportExportTable(r.grid, r.selection), file);
        if (!saved.ok) {
            state.SkipWithError(saved.reason.c_str());
            return;
        }
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
}

void BM_ExportCsv(benchmark::State& state)
{
    exportTo(state, "report.csv");
}

void BM_ExportWorkbook(benchmark::State& state)
{
    exportTo(state, "report.xlsx");
}

// Whole seconds per run at most: a few repetitions, judged by the fastest.
void exportSettings(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
    b->ComputeStatistics("min", fastest)->ReportAggregatesOnly();
}

BENCHMARK(BM_PlainScan)->Apply(exportSettings);
BENCHMARK(BM_ExportCsv)->Apply(exportSettings);
BENCHMARK(BM_ExportWorkbook)->Apply(exportSettings);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (report().grid.entries().size() != static_cast<std::size_t>(kRecords))
        return 1;
    RatioReporter reporter("BM_PlainScan");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
