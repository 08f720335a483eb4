// Deleting one line from a large entry file through the journal, beside a plain copy of the
// whole file flushed to disk (what the earlier scratch-file replacement cost at least).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "benchsupport.h"
#include "records/recordfile.h"
#include "records/records.h"

namespace {

using namespace horavia;

constexpr std::int64_t kRecords = 1'000'000;

const bench::GeneratedFile& entryFile()
{
    static const bench::GeneratedFile file("time01.hvt", kRecords, bench::sampleEntry);
    return file;
}

void settings(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
    b->ComputeStatistics("min", bench::fastest)->ReportAggregatesOnly();
}

void BM_PlainCopyAndFlush(benchmark::State& state)
{
    const std::filesystem::path copy = entryFile().path().parent_path() / "copy.hvt";
    for (auto _ : state) {
        RecordFile in(EntryRecord::kLength);
        if (in.open(entryFile().path()) != FileStatus::Ok) {
            state.SkipWithError("cannot open the entry file");
            return;
        }
        std::FILE* out = std::fopen(copy.string().c_str(), "wb");
        std::string block;
        const std::int64_t total = in.count();
        for (std::int64_t first = 1; first <= total; first += 4096) {
            in.readRange(first, 4096, block);
            std::fwrite(block.data(), 1, block.size(), out);
        }
        std::fflush(out);
#ifndef _WIN32
        ::fsync(fileno(out));
#endif
        std::fclose(out);
        in.close();
    }
    std::filesystem::remove(copy);
}

// The line in the middle: half the file moves up, through the journal.
void BM_DeleteMiddleLine(benchmark::State& state)
{
    for (auto _ : state) {
        RecordFile f(EntryRecord::kLength);
        if (f.open(entryFile().path()) != FileStatus::Ok || !f.removeRecord(f.count() / 2) || !f.close()) {
            state.SkipWithError("the deletion failed");
            return;
        }
    }
}

// The worst case: the first line, so the whole file moves.
void BM_DeleteFirstLine(benchmark::State& state)
{
    for (auto _ : state) {
        RecordFile f(EntryRecord::kLength);
        if (f.open(entryFile().path()) != FileStatus::Ok || !f.removeRecord(1) || !f.close()) {
            state.SkipWithError("the deletion failed");
            return;
        }
    }
}

BENCHMARK(BM_PlainCopyAndFlush)->Apply(settings);
BENCHMARK(BM_DeleteMiddleLine)->Apply(settings);
BENCHMARK(BM_DeleteFirstLine)->Apply(settings);

} // namespace

int main(int argc, char** argv)
{
    return bench::runBenchmarks(argc, argv, "BM_PlainCopyAndFlush", [] { entryFile(); });
}
