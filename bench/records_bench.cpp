// Scanning a large entry file: a plain sequential read of the file beside the same read
// with every record decoded, so the cost of decoding shows as the ratio of the two.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "benchsupport.h"
#include "records/recordfile.h"
#include "records/records.h"

namespace {

using namespace horavia;

constexpr std::int64_t kRecords = 1'000'000;
// The plain read takes blocks of the size the record layer's own scan uses.
constexpr std::int64_t kBlock = TypedRecordFile<EntryRecord>::kScanBlock;

// The entry file, written once per run into a fresh folder and removed at exit.
const bench::GeneratedFile& entryFile()
{
    static const bench::GeneratedFile file("time01.hvt", kRecords, bench::sampleEntry);
    return file;
}

void BM_PlainRead(benchmark::State& state)
{
    bench::plainRead(state, entryFile().path(), EntryRecord::kLength, kRecords);
}

// What a report does: every record of the file decoded, field by field.
void BM_DecodeEveryRecord(benchmark::State& state)
{
    for (auto _ : state) {
        TypedRecordFile<EntryRecord> file;
        if (file.open(entryFile().path()) != FileStatus::Ok) {
            state.SkipWithError("cannot open the entry file");
            return;
        }
        std::int64_t sum = 0;
        std::int64_t lines = 0;
        file.scan([&](std::int64_t, const EntryRecord& r) {
            // The decoder lives in the library, so every field is decoded whether or not it
            // is looked at; a report would now test a few of them.
            ++lines;
            sum += r.Charge.raw + static_cast<std::int64_t>(r.ClientName.size());
        });
        if (lines != kRecords) {
            state.SkipWithError("the scan missed records");
            return;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * kRecords * static_cast<std::int64_t>(EntryRecord::kLength));
}

// For comparison: a fresh record per line, as decodeEntry(bytes) returns it. Each text
// field longer than the string's inline buffer costs an allocation, so scans should not
// take this path.
void BM_DecodeFreshRecords(benchmark::State& state)
{
    for (auto _ : state) {
        RecordFile file(EntryRecord::kLength);
        if (file.open(entryFile().path()) != FileStatus::Ok) {
            state.SkipWithError("cannot open the entry file");
            return;
        }
        std::string block;
        std::int64_t sum = 0;
        const std::int64_t total = file.count();
        for (std::int64_t first = 1; first <= total; first += kBlock) {
            const std::int64_t got = file.readRange(first, kBlock, block);
            for (std::int64_t i = 0; i < got; ++i) {
                const std::size_t at = static_cast<std::size_t>(i) * EntryRecord::kLength;
                const EntryRecord r = decodeEntry(std::string_view(block).substr(at, EntryRecord::kLength));
                sum += r.Charge.raw + static_cast<std::int64_t>(r.ClientName.size());
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * kRecords * static_cast<std::int64_t>(EntryRecord::kLength));
}

BENCHMARK(BM_PlainRead)->Apply(bench::scanSettings);
BENCHMARK(BM_DecodeEveryRecord)->Apply(bench::scanSettings);
BENCHMARK(BM_DecodeFreshRecords)->Apply(bench::scanSettings);

} // namespace

int main(int argc, char** argv)
{
    return bench::runBenchmarks(argc, argv, "BM_PlainRead", [] { entryFile(); });
}
