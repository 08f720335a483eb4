#pragma once
// Shared by the benchmarks: a generated 1,000,000-line entry file, the plain scan of it
// that every figure is measured against, and a reporter that prints each figure as a
// ratio to that scan.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace horavia::bench {

constexpr std::int64_t kRecords = 1'000'000;

// The entry file, written once per run into a fresh folder and removed at exit. Dates run
// over 2005 to 2011, eight employees and eight clients in turn.
const std::filesystem::path& entryFile();

// Opens the entry file and hands it to visit block by block, as visit(bytes, whole records),
// in the blocks the record layer's own scan uses. False, with the benchmark marked as
// failed, when the file cannot be opened.
bool readBlocks(benchmark::State& state, const std::function<void(const std::string&, std::int64_t)>& visit);

// A sequential read of every record in the record layer's scan blocks, touching each.
void BM_PlainRead(benchmark::State& state);

// Several short repetitions, judged by the fastest.
void scanSettings(benchmark::internal::Benchmark* b);

// The console output plus, at the end, each run's time over BM_PlainRead's, from the
// fastest repetition of each (the machine may be busy with other work).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Times {
        std::string name;
        double real = 0;
        double cpu = 0;
    };
    std::vector<Times> m_times;
};

// Generates the file, then runs the registered benchmarks with the ratio reporter.
int runBenchmarks(int argc, char** argv);

} // namespace horavia::bench
