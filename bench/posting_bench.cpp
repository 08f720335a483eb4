// Posting a batch of 20 lines as the timesheet form does (one open, append and close per
// line), each line flushed to disk before it counts as posted, beside the same batch
// written without any flush.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "benchsupport.h"
#include "records/recordfile.h"
#include "records/records.h"

namespace {

using namespace horavia;

constexpr int kBatch = 20;

const std::filesystem::path& folder()
{
    static const bench::BenchFolder dir;
    return dir.path();
}

void settings(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);
    b->ComputeStatistics("min", bench::fastest)->ReportAggregatesOnly();
}

void BM_BatchWithoutFlush(benchmark::State& state)
{
    const std::string line = encode(bench::sampleEntry(1));
    const std::filesystem::path file = folder() / "plain.hvt";
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            std::FILE* f = std::fopen(file.string().c_str(), "ab");
            std::fwrite(line.data(), 1, line.size(), f);
            std::fclose(f);
        }
    }
    state.counters["per line"] = benchmark::Counter(static_cast<double>(state.iterations() * kBatch),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BatchFlushedLineByLine(benchmark::State& state)
{
    const EntryRecord line = bench::sampleEntry(1);
    const std::filesystem::path file = folder() / "time01.hvt";
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            if (appendRecord(file, line) != FileStatus::Ok) {
                state.SkipWithError("a line was not posted");
                return;
            }
        }
    }
    state.counters["per line"] = benchmark::Counter(static_cast<double>(state.iterations() * kBatch),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_BatchWithoutFlush)->Apply(settings);
BENCHMARK(BM_BatchFlushedLineByLine)->Apply(settings);

} // namespace

int main(int argc, char** argv)
{
    return bench::runBenchmarks(argc, argv, "BM_BatchWithoutFlush", [] { folder(); });
}
