#pragma once
// Shared by the benchmarks: repetition settings judged by the fastest run, and a console
// reporter that prints each benchmark's time over a plain scan of the same file.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "records/recordfile.h"
#include "records/records.h"

namespace horavia::bench {

// An entry file of `count` generated lines, written once into a fresh folder and
// removed at exit.
class EntryFileFixture {
public:
    EntryFileFixture(std::int64_t count, const std::function<EntryRecord(std::int64_t)>& line)
    {
        std::random_device rd;
        m_dir = std::filesystem::temp_directory_path() / ("horavia-bench-" + std::to_string(rd()));
        std::filesystem::create_directories(m_dir);
        m_path = m_dir / "time01.hvt";
        std::ofstream out(m_path, std::ios::binary);
        std::string chunk;
        for (std::int64_t n = 1; n <= count; ++n) {
            chunk += encode(line(n));
            if (chunk.size() >= (1u << 20)) {
                out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
                chunk.clear();
            }
        }
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    ~EntryFileFixture()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    EntryFileFixture(const EntryFileFixture&) = delete;
    EntryFileFixture& operator=(const EntryFileFixture&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_dir;
    std::filesystem::path m_path;
};

// The plain scan every figure is measured against: the file read in the blocks the
// record layer's own scan uses, each record touched once. False when the file cannot
// be opened or read.
inline bool plainRead(const std::filesystem::path& path, std::int64_t expected)
{
    constexpr std::int64_t kBlock = TypedRecordFile<EntryRecord>::kScanBlock;
    RecordFile file(EntryRecord::kLength);
    if (file.open(path) != FileStatus::Ok || file.count() != expected)
        return false;
    std::string block;
    std::int64_t sum = 0;
    for (std::int64_t first = 1; first <= expected; first += kBlock) {
        const std::int64_t want = std::min(kBlock, expected - first + 1);
        if (file.readRange(first, want, block) != want)
            return false;
        for (std::size_t at = 0; at < block.size(); at += EntryRecord::kLength)
            sum += block[at];
    }
    benchmark::DoNotOptimize(sum);
    return true;
}

inline double fastest(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

inline void scanSettings(benchmark::internal::Benchmark* b)
{
    // Several short repetitions, judged by the fastest: the others were slowed by whatever
    // else the machine was doing.
    b->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(7);
    b->ComputeStatistics("min", fastest)->ReportAggregatesOnly();
}

// The console output plus, at the end, each run's time over the plain scan's, from the
// fastest repetition of each (the machine may be busy with other work).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::string plainName) : m_plainName(std::move(plainName)) {}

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
            if (t.name == m_plainName)
                plain = &t;
        if (!plain || plain->real <= 0 || plain->cpu <= 0)
            return;
        for (const Times& t : m_times)
            if (&t != plain)
                std::printf("%s / %s: %.2f (real time), %.2f (CPU time)\n", t.name.c_str(), m_plainName.c_str(),
                            t.real / plain->real, t.cpu / plain->cpu);
    }

private:
    struct Times {
        std::string name;
        double real = 0;
        double cpu = 0;
    };
    std::string m_plainName;
    std::vector<Times> m_times;
};

} // namespace horavia::bench
