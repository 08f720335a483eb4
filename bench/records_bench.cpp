// Scanning a large entry file: a plain sequential read of the file beside the same read
// with every record decoded, so the cost of decoding shows as the ratio of the two.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "benchsupport.h"
#include "records/recordfile.h"
#include "records/records.h"

namespace {

using namespace horavia;
using horavia::bench::scanSettings;

constexpr std::int64_t kRecords = 1'000'000;
// The plain read takes blocks of the size the record layer's own scan uses.
constexpr std::int64_t kBlock = TypedRecordFile<EntryRecord>::kScanBlock;

// Mostly plain ASCII names; a quarter of the lines carry one accented name.
EntryRecord benchLine(std::int64_t n)
{
    const char* employees[] = {"Murphy, J",    "O'Brien, Siobhan", "Kowalski, Anna", "Müller, Jürgen",
                               "Byrne, Declan", "Walsh, Mary",      "Nolan, Patrick", "Kelly, Aoife"};
    const char* clients[] = {"Acme Holdings Ltd", "Brennan & Sons",   "Dept. of Finance", "Harbour Stores",
                             "Café Central",      "Northside Motors", "Quinn Dental",     "Riverview Hotel"};
    EntryRecord r;
    r.EntryDate = dateToCurrency(Date{2005 + static_cast<int>(n % 7), 1 + static_cast<int>(n % 12),
                                      1 + static_cast<int>(n % 28)});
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

const bench::EntryFileFixture& entryFile()
{
    static const bench::EntryFileFixture fixture(kRecords, benchLine);
    return fixture;
}

void BM_PlainRead(benchmark::State& state)
{
    for (auto _ : state) {
        if (!bench::plainRead(entryFile().path(), kRecords)) {
            state.SkipWithError("cannot read the entry file");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * kRecords * static_cast<std::int64_t>(EntryRecord::kLength));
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

BENCHMARK(BM_PlainRead)->Apply(scanSettings);
BENCHMARK(BM_DecodeEveryRecord)->Apply(scanSettings);
BENCHMARK(BM_DecodeFreshRecords)->Apply(scanSettings);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    entryFile(); // generated before any timing starts
    bench::RatioReporter reporter("BM_PlainRead");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
