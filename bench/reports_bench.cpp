// Reports over a 1,000,000-line entry file, each beside a plain read-and-decode scan of the
// same file: the On Screen report listing every line, a sort by client of that report (and of
// the same report with one entry of an odd date), and
// deleting one line beside a plain copy-and-flush of the file. Peak memory of a report and
// of a sort are shown as counters beside the file's size.
#include "benchsupport.h"

#include <fcntl.h>
#include <unistd.h>

#include "reports/reports.h"

namespace {

using namespace horavia;
using namespace horavia::bench;

constexpr std::int64_t kRecords = 1'000'000;

// The entry file, written once per run into a fresh folder and removed at exit.
const GeneratedFile& entryFile()
{
    static const GeneratedFile file("time01.hvt", kRecords, sampleEntry);
    return file;
}

// The same lines with one entry whose date is not eight whole digits (a fraction of a day
// written by some other program), which the sorts must still order by its text.
const GeneratedFile& oddDateFile()
{
    static const GeneratedFile file("odd.hvt", kRecords, [](std::int64_t n) {
        EntryRecord r = sampleEntry(n);
        if (n == kRecords / 2)
            r.EntryDate = Currency::fromRaw(200501315000);
        return r;
    });
    return file;
}

double fileMegabytes()
{
    return static_cast<double>(std::filesystem::file_size(entryFile().path())) / (1024.0 * 1024.0);
}

// The process's peak resident size in MB since the last reset (Linux only; 0 elsewhere).
double peakMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The report every benchmark below starts from: every line listed.
ReportGrid& listedReport()
{
    static ReportGrid grid = [] {
        ReportGrid g;
        RunOnScreenReport(entryFile().path(), ReportSelection{}, g);
        return g;
    }();
    return grid;
}

// The baseline: a plain read-and-decode scan of the same file.
void BM_PlainScan(benchmark::State& state)
{
    decodingScan(state, entryFile().path(), kRecords);
}

void BM_SortByClientOneOddDate(benchmark::State& state)
{
    static const ReportGrid listed = [] {
        ReportGrid g;
        RunOnScreenReport(oddDateFile().path(), ReportSelection{}, g);
        return g;
    }();
    if (listed.entries().size() != static_cast<std::size_t>(kRecords)) {
        state.SkipWithError("the odd date was not listed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        ReportGrid grid = listed;
        state.ResumeTiming();
        if (!SortReportRows(grid, 0, kClientColumn)) {
            state.SkipWithError("nothing was sorted");
            return;
        }
        benchmark::DoNotOptimize(grid);
    }
}

void BM_OnScreenReport(benchmark::State& state)
{
    for (auto _ : state) {
        ReportGrid grid;
        const ReportRunResult result = RunOnScreenReport(entryFile().path(), ReportSelection{}, grid);
        if (!result.completed() || result.totals.listed != kRecords) {
            state.SkipWithError("the report did not list every line");
            return;
        }
        benchmark::DoNotOptimize(grid);
    }
}

void BM_SortByClient(benchmark::State& state)
{
    const ReportGrid& listed = listedReport();
    for (auto _ : state) {
        state.PauseTiming();
        ReportGrid grid = listed; // in file order again
        state.ResumeTiming();
        if (!SortReportRows(grid, 0, kClientColumn)) {
            state.SkipWithError("nothing was sorted");
            return;
        }
        benchmark::DoNotOptimize(grid);
    }
}

// The file the deletions work on: a copy of the entry file, so the others stay whole.
const std::filesystem::path& deletionCopy()
{
    static const std::filesystem::path path = [] {
        const auto p = entryFile().path().parent_path() / "delete.hvt";
        std::filesystem::copy_file(entryFile().path(), p, std::filesystem::copy_options::overwrite_existing);
        return p;
    }();
    return path;
}

void BM_CopyAndFlush(benchmark::State& state)
{
    const auto target = entryFile().path().parent_path() / "copy.hvt";
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        const int in = ::open(deletionCopy().c_str(), O_RDONLY);
        const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ssize_t got = 0;
        bool ok = in >= 0 && out >= 0;
        while (ok && (got = ::read(in, buffer.data(), buffer.size())) > 0)
            ok = ::write(out, buffer.data(), static_cast<std::size_t>(got)) == got;
        ok = ok && ::fsync(out) == 0;
        ::close(in);
        ::close(out);
        if (!ok) {
            state.SkipWithError("the copy failed");
            return;
        }
    }
}

void BM_DeleteEntry(benchmark::State& state)
{
    for (auto _ : state) {
        const DeleteResult result =
            deleteEntryRecord(deletionCopy(), kRecords / 2, [](const EntryRecord&) { return true; });
        if (result.status != DeleteStatus::Deleted) {
            state.SkipWithError(("the deletion failed: " + result.error).c_str());
            return;
        }
    }
}

// One report and one sort, with the process's peak memory beside the file's size.
void BM_PeakMemory(benchmark::State& state)
{
    for (auto _ : state) {
        resetPeak();
        ReportGrid grid;
        RunOnScreenReport(entryFile().path(), ReportSelection{}, grid);
        state.counters["report_peak_MB"] = peakMegabytes();
        resetPeak();
        SortReportRows(grid, 0, kClientColumn);
        state.counters["sort_peak_MB"] = peakMegabytes();
        benchmark::DoNotOptimize(grid);
    }
    state.counters["file_MB"] = fileMegabytes();
}

BENCHMARK(BM_PlainScan)->Apply(scanSettings);
BENCHMARK(BM_OnScreenReport)->Apply(scanSettings);
BENCHMARK(BM_SortByClient)->Apply(scanSettings);
BENCHMARK(BM_SortByClientOneOddDate)->Apply(scanSettings);
BENCHMARK(BM_CopyAndFlush)->Apply(scanSettings);
BENCHMARK(BM_DeleteEntry)->Apply(scanSettings);
BENCHMARK(BM_PeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    const int status = runBenchmarks(argc, argv, "BM_PlainScan", [] {
        entryFile();
        oddDateFile();
    });
    std::printf("Read BM_DeleteEntry against BM_CopyAndFlush: both rewrite the whole file and flush it.\n");
    return status;
}
