// Reports over a 1,000,000-line entry file, each beside a plain read of the same file (and,
// for reference, a read-and-decode scan): the On Screen report listing every line, each of
// the five sorts of that report and of the same report with one entry of an odd date, and
// deleting one line beside a plain copy-and-flush of the file. Peak memory of a report and
// of a report with a sort are shown as counters beside the file's size.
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

// The process's resident size and its peak since the last reset, in MB (Linux only; 0
// elsewhere).
double statusMegabytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::string(field).size())) / 1024.0;
    return 0;
}
double peakMegabytes()
{
    return statusMegabytes("VmHWM:");
}
double residentMegabytes()
{
    return statusMegabytes("VmRSS:");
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

// The baseline: a plain read of the same file.
void BM_PlainRead(benchmark::State& state)
{
    plainRead(state, entryFile().path(), EntryRecord::kLength, kRecords);
}

// For reference: a read that decodes every field of every record.
void BM_DecodingScan(benchmark::State& state)
{
    decodingScan(state, entryFile().path(), kRecords);
}

const ReportGrid& oddDateReport()
{
    static const ReportGrid listed = [] {
        ReportGrid g;
        RunOnScreenReport(oddDateFile().path(), ReportSelection{}, g);
        return g;
    }();
    return listed;
}

// A click on the heading of `column` of a report in file order.
void sortFrom(benchmark::State& state, const ReportGrid& listed, int column)
{
    if (listed.entries().size() != static_cast<std::size_t>(kRecords)) {
        state.SkipWithError("the report did not list every line");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        ReportGrid grid = listed; // in file order again
        state.ResumeTiming();
        if (!SortReportRows(grid, 0, column)) {
            state.SkipWithError("nothing was sorted");
            return;
        }
        benchmark::DoNotOptimize(grid);
    }
}

void BM_Sort(benchmark::State& state, int column)
{
    sortFrom(state, listedReport(), column);
}

void BM_SortOneOddDate(benchmark::State& state, int column)
{
    sortFrom(state, oddDateReport(), column);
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

// One report, then a sort of it: the most the process grew by over its size before the
// report (what other benchmarks keep is not counted), beside the file's size.
void BM_PeakMemory(benchmark::State& state)
{
    for (auto _ : state) {
        const double before = residentMegabytes();
        resetPeak();
        ReportGrid grid;
        RunOnScreenReport(entryFile().path(), ReportSelection{}, grid);
        const double report = peakMegabytes() - before;
        SortReportRows(grid, 0, kClientColumn);
        const double sorted = peakMegabytes() - before;
        state.counters["report_peak_MB"] = report;
        state.counters["report_with_sort_peak_MB"] = sorted;
        state.counters["report_x_file"] = report / fileMegabytes();
        state.counters["report_with_sort_x_file"] = sorted / fileMegabytes();
        benchmark::DoNotOptimize(grid);
    }
    state.counters["file_MB"] = fileMegabytes();
}

BENCHMARK(BM_PlainRead)->Apply(scanSettings);
BENCHMARK(BM_DecodingScan)->Apply(scanSettings);
BENCHMARK(BM_OnScreenReport)->Apply(scanSettings);
BENCHMARK_CAPTURE(BM_Sort, date, kDateColumn)->Apply(scanSettings);
BENCHMARK_CAPTURE(BM_Sort, employee, kEmployeeColumn)->Apply(scanSettings);
BENCHMARK_CAPTURE(BM_Sort, client, kClientColumn)->Apply(scanSettings);
BENCHMARK_CAPTURE(BM_Sort, category, kCategoryColumn)->Apply(scanSettings);
BENCHMARK_CAPTURE(BM_Sort, job, kJobColumn)->Apply(scanSettings);
BENCHMARK_CAPTURE(BM_SortOneOddDate, date, kDateColumn)->Apply(scanSettings);
BENCHMARK_CAPTURE(BM_SortOneOddDate, employee, kEmployeeColumn)->Apply(scanSettings);
BENCHMARK_CAPTURE(BM_SortOneOddDate, client, kClientColumn)->Apply(scanSettings);
BENCHMARK_CAPTURE(BM_SortOneOddDate, category, kCategoryColumn)->Apply(scanSettings);
BENCHMARK_CAPTURE(BM_SortOneOddDate, job, kJobColumn)->Apply(scanSettings);
BENCHMARK(BM_CopyAndFlush)->Apply(scanSettings);
BENCHMARK(BM_DeleteEntry)->Apply(scanSettings);
BENCHMARK(BM_PeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    const int status = runBenchmarks(argc, argv, "BM_PlainRead", [] {
        entryFile();
        oddDateFile();
    });
    std::printf("Read BM_DeleteEntry against BM_CopyAndFlush: both rewrite the whole file and flush it.\n");
    return status;
}
