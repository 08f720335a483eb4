/*
 * Times benchmarks against a plain block read of one generated entry file and prints the results
 * as ratios to it. runBenchmarks builds the file through entryFile() before the library runs
 * anything, and readBlocks hands its blocks to a visitor such as the one in BM_PlainRead.
 * scanSettings adds an aggregate called "min", which RatioReporter collects as runs are reported
 * and divides by the baseline's at the end. That aggregate name and the name BM_PlainRead are
 * matched as text, so a change must be made wherever they appear.
 */
#include "benchsupport.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>

#include "records/recordfile.h"
#include "records/records.h"

namespace horavia::bench {
namespace {

// The plain read takes blocks of the size the record layer's own scan uses.
constexpr std::int64_t kBlock = TypedRecordFile<EntryRecord>::kScanBlock;

class EntryFileFixture {
public:
    EntryFileFixture()
    {
        std::random_device rd;
        m_dir = std::filesystem::temp_directory_path() / ("horavia-bench-" + std::to_string(rd()));
        std::filesystem::create_directories(m_dir);
        m_path = m_dir / "time01.hvt";
        std::ofstream out(m_path, std::ios::binary);
        // Mostly plain ASCII names; a quarter of the lines carry one accented name.
        const char* employees[] = {"Murphy, J",     "O'Brien, Siobhan", "Kowalski, Anna", "Müller, Jürgen",
                                   "Byrne, Declan", "Walsh, Mary",      "Nolan, Patrick", "Kelly, Aoife"};
        const char* clients[] = {"Acme Holdings Ltd", "Brennan & Sons",   "Dept. of Finance", "Harbour Stores",
                                 "Café Central",      "Northside Motors", "Quinn Dental",     "Riverview Hotel"};
        std::string chunk;
        for (std::int64_t n = 1; n <= kRecords; ++n) {
            EntryRecord r;
            // Days stop at 28 so that the date exists in every month: n = 100 gives 2007, month 5,
            // day 17.
            r.EntryDate = dateToCurrency(
                Date{2005 + static_cast<int>(n % 7), 1 + static_cast<int>(n % 12), 1 + static_cast<int>(n % 28)});
            r.EmployeeNo = static_cast<std::int16_t>(1 + n % 8);
            r.EmployeeName = employees[n % 8];
            r.ClientNo = static_cast<std::int16_t>(1 + n % 8);
            r.ClientName = clients[n % 8];
            r.CategoryNo = 3;
            r.CategoryName = "Audit";
            r.Comment = n % 10 == 0 ? "Invoice" : "Year-end accounts, queries " + std::to_string(n % 100);
            r.Rate = Currency::fromWhole(45);
            r.Hours = Currency::fromDouble(1.0 + static_cast<double>(n % 60) / 60.0);
            // Worked from the stored hours so that the charge agrees with them: n = 90 gives 1.5
            // hours and 67.50.
            r.Charge = Currency::fromDouble(45.0 * r.Hours.toDouble());
            r.JobNo = 0;
            r.JobName = " N/A";
            chunk += encode(r);
            if (chunk.size() >= (1u << 20)) {
                out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
                chunk.clear();
            }
        }
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    ~EntryFileFixture()
    {
        // The error_code overload reports a failed removal without throwing, which in a destructor
        // would end the program.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_dir;
    std::filesystem::path m_path;
};

// v must hold at least one value, because the result of min_element is dereferenced.
double fastest(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

} // namespace

const std::filesystem::path& entryFile()
{
    static const EntryFileFixture fixture;
    return fixture.path();
}

// Returns false after marking the benchmark as skipped; the caller must then leave its timing
// loop.
bool readBlocks(benchmark::State& state, const std::function<void(const std::string&, std::int64_t)>& visit)
{
    RecordFile file(EntryRecord::kLength);
    if (file.open(entryFile()) != FileStatus::Ok) {
        state.SkipWithError("cannot open the entry file");
        return false;
    }
    std::string block;
    const std::int64_t total = file.count();
    // Records count from 1. The block is passed by reference, so the visitor sees what readRange
    // has just put there; the last range may reach past the final record.
    for (std::int64_t first = 1; first <= total; first += kBlock)
        visit(block, file.readRange(first, kBlock, block));
    return true;
}

void BM_PlainRead(benchmark::State& state)
{
    for (auto _ : state) {
        std::int64_t sum = 0;
        // Touch every record once so the read cannot be skipped.
        const bool read = readBlocks(state, [&](const std::string& block, std::int64_t) {
            for (std::size_t at = 0; at < block.size(); at += EntryRecord::kLength)
                sum += block[at];
        });
        if (!read)
            return;
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * kRecords * static_cast<std::int64_t>(EntryRecord::kLength));
}

void scanSettings(benchmark::internal::Benchmark* b)
{
    // The repetitions other than the fastest were slowed by whatever else the machine was doing.
    b->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(7);
    b->ComputeStatistics("min", fastest)->ReportAggregatesOnly();
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "min")
            continue;
        // function_name comes without the settings suffix, so it can equal "BM_PlainRead". The
        // times are per iteration in the benchmark's own unit, so benchmarks compared here must
        // share one.
        m_times.push_back({run.run_name.function_name, run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()});
    }
}

void RatioReporter::Finalize()
{
    ConsoleReporter::Finalize();
    const Times* plain = nullptr;
    for (const Times& t : m_times)
        if (t.name == "BM_PlainRead")
            plain = &t;
    // The baseline is missing when a filter leaves it out, and a zero time cannot be divided by;
    // either way no ratios are printed.
    if (!plain || plain->real <= 0 || plain->cpu <= 0)
        return;
    for (const Times& t : m_times)
        if (&t != plain)
            std::printf("%s / BM_PlainRead: %.2f (real time), %.2f (CPU time)\n", t.name.c_str(), t.real / plain->real,
                        t.cpu / plain->cpu);
}

int runBenchmarks(int argc, char** argv)
{
    // Initialize takes the library's own flags out of argv, so whatever remains is unrecognized
    // and ends the run before the file is generated.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    entryFile(); // generated before any timing starts
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace horavia::bench
