#pragma once
// What the benchmarks share: a large entry file written once per run, the repetition
// settings, and a reporter that prints each figure over a baseline's as a ratio.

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

constexpr std::int64_t kRecords = 1'000'000;
// One line of the standard benchmark file: eight employees and eight clients; mostly
// plain ASCII names, a quarter of the lines carry one accented name.
inline EntryRecord officeLine(std::int64_t n)
{
    static const char* const employees[] = {"Murphy, J",     "O'Brien, Siobhan", "Kowalski, Anna", "Müller, Jürgen",
                                            "Byrne, Declan", "Walsh, Mary",      "Nolan, Patrick", "Kelly, Aoife"};
    static const char* const clients[] = {"Acme Holdings Ltd", "Brennan & Sons",   "Dept. of Finance",
                                          "Harbour Stores",    "Café Central",     "Northside Motors",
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

// An entry file of `count` generated lines, written once per run into a fresh folder and
// removed at exit.
class EntryFileFixture {
public:
    EntryFileFixture() : EntryFileFixture(kRecords, officeLine) {}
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
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_dir;
    std::filesystem::path m_path;
};

inline const EntryFileFixture& entryFile()
{
    static const EntryFileFixture fixture;
    return fixture;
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

// The console output plus, at the end, each run's time over the baseline run's,
// from the fastest repetition of each (the machine may be busy with other work).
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

} // namespace horavia::bench
