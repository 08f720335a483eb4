#pragma once
// Shared by the benchmarks: a folder for the generated files, the plain read of a file that
// every figure is set against, the repetition settings, and a reporter that prints each
// figure as a ratio to the plain read of the same run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "records/recordfile.h"

namespace horavia::bench {

// A fresh folder for one run, removed at exit.
class BenchFolder {
public:
    BenchFolder()
    {
        std::random_device rd;
        m_dir = std::filesystem::temp_directory_path() / ("horavia-bench-" + std::to_string(rd()));
        std::filesystem::create_directories(m_dir);
    }
    ~BenchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    const std::filesystem::path& path() const { return m_dir; }

private:
    std::filesystem::path m_dir;
};

// Writes a file of `count` records, record n being make(n), in large chunks.
template <typename Make> void writeRecords(const std::filesystem::path& file, std::int64_t count, Make make)
{
    std::ofstream out(file, std::ios::binary);
    std::string chunk;
    for (std::int64_t n = 1; n <= count; ++n) {
        chunk += encode(make(n));
        if (chunk.size() >= (1u << 20)) {
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            chunk.clear();
        }
    }
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
}

// A file of generated records in a fresh folder, written once and removed at exit.
class GeneratedFile {
public:
    template <typename Make>
    GeneratedFile(const std::string& name, std::int64_t count, Make make) : m_path(m_dir.path() / name)
    {
        writeRecords(m_path, count, make);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    BenchFolder m_dir;
    std::filesystem::path m_path;
};

// Line n of a generated entry file: eight employees and eight clients in turn (a quarter
// of the lines with an accented name), every tenth line an invoice, dates over 2005 to 2011.
inline EntryRecord sampleEntry(std::int64_t n)
{
    static const char* const employees[] = {"Murphy, J",     "O'Brien, Siobhan", "Kowalski, Anna", "Müller, Jürgen",
                                            "Byrne, Declan", "Walsh, Mary",      "Nolan, Patrick", "Kelly, Aoife"};
    static const char* const clients[] = {"Acme Holdings Ltd", "Brennan & Sons", "Dept. of Finance",
                                          "Harbour Stores",    "Café Central",   "Northside Motors",
                                          "Quinn Dental",      "Riverview Hotel"};
    EntryRecord r;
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
    r.Charge = Currency::fromDouble(45.0 * r.Hours.toDouble());
    r.JobNo = 0;
    r.JobName = " N/A";
    return r;
}

// The baseline: the whole file read in the blocks the record layer's own scan uses, each
// record touched once so the read cannot be skipped.
inline void plainRead(benchmark::State& state, const std::filesystem::path& file, std::size_t recordLength,
                      std::int64_t records)
{
    constexpr std::int64_t kBlock = TypedRecordFile<EntryRecord>::kScanBlock;
    for (auto _ : state) {
        RecordFile f(recordLength);
        if (f.open(file) != FileStatus::Ok) {
            state.SkipWithError("cannot open the file");
            return;
        }
        std::string block;
        std::int64_t sum = 0;
        const std::int64_t total = f.count();
        for (std::int64_t first = 1; first <= total; first += kBlock) {
            f.readRange(first, kBlock, block);
            for (std::size_t at = 0; at < block.size(); at += recordLength)
                sum += block[at];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * records * static_cast<std::int64_t>(recordLength));
}

inline double fastest(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

// Several short repetitions, judged by the fastest: the others were slowed by whatever
// else the machine was doing.
inline void scanSettings(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(7);
    b->ComputeStatistics("min", fastest)->ReportAggregatesOnly();
}

// The console output plus, at the end, each run's time over the baseline's, from the
// fastest repetition of each.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::string baseline) : m_baseline(std::move(baseline)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "min")
                continue;
            m_times.push_back({run.run_name.function_name, run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()});
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const Times* plain = nullptr;
        for (const Times& t : m_times)
            if (t.name == m_baseline)
                plain = &t;
        if (!plain || plain->real <= 0 || plain->cpu <= 0)
            return;
        for (const Times& t : m_times)
            if (&t != plain)
                std::printf("%s / %s: %.2f (real time), %.2f (CPU time)\n", t.name.c_str(), m_baseline.c_str(),
                            t.real / plain->real, t.cpu / plain->cpu);
    }

private:
    struct Times {
        std::string name;
        double real = 0;
        double cpu = 0;
    };
    std::string m_baseline;
    std::vector<Times> m_times;
};

// main() of a benchmark: `prepare` generates the files before any timing starts.
template <typename Prepare> int runBenchmarks(int argc, char** argv, const std::string& baseline, Prepare prepare)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    prepare();
    RatioReporter reporter(baseline);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace horavia::bench
