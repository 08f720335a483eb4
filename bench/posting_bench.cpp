// Posting as the entry forms do: a full batch of 13 lines (one open, one append of all the
// lines with its note, one close) beside a batch of one line, each flushed to disk before it
// counts as posted. The batch should cost at most about twice the single line: the flushes,
// not the bytes, are what a posting waits for. For comparison, the 13 lines posted the way
// earlier versions did (an open, append and close each) and written without any flush.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "benchsupport.h"
#include "records/modal.h"
#include "records/recordfile.h"
#include "records/records.h"
#include "timesheet/posting.h"

namespace {

using namespace horavia;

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

// Answers nothing and shows nothing: a posting that asks anything has failed.
class SilentModal final : public ModalService {
public:
    int messages = 0;
    MsgAnswer message(const MessageRequest&) override
    {
        ++messages;
        return MsgAnswer::Ok;
    }
    std::optional<std::string> openFile(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<std::string> saveFile(const FileDialogRequest&) override { return std::nullopt; }
    std::unique_ptr<PrintTarget> printerSetup(bool) override { return nullptr; }
    void beginBusy() override {}
    void endBusy() override {}
    void pumpEvents() override {}
};

void perLine(benchmark::State& state, int lines)
{
    state.counters["per line"] = benchmark::Counter(static_cast<double>(state.iterations() * lines),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void postBatches(benchmark::State& state, int lines)
{
    ProgramState program;
    program.EntryFileName = (folder() / ("posted" + std::to_string(lines) + ".hvt")).string();
    SilentModal modal;
    const EntryRecord line = bench::sampleEntry(1);
    for (auto _ : state) {
        EntryBatch batch;
        for (int i = 0; i < lines; ++i)
            batch.add({}, {"Acme Holdings Ltd", "Audit", " N/A", "Year-end accounts", "1"});
        if (PostBatch(batch, program, modal, [&line](int) { return line; }) != PostOutcome::Posted ||
            modal.messages != 0) {
            state.SkipWithError("the batch was not posted");
            return;
        }
    }
    perLine(state, lines);
}

void BM_PostOneLine(benchmark::State& state)
{
    postBatches(state, 1);
}

void BM_PostBatchOf13(benchmark::State& state)
{
    postBatches(state, kBatchSlots);
}

void BM_BatchOf13LineByLine(benchmark::State& state)
{
    const EntryRecord line = bench::sampleEntry(1);
    const std::filesystem::path file = folder() / "linebyline.hvt";
    for (auto _ : state) {
        for (int i = 0; i < kBatchSlots; ++i) {
            if (appendRecord(file, line) != FileStatus::Ok) {
                state.SkipWithError("a line was not posted");
                return;
            }
        }
    }
    perLine(state, kBatchSlots);
}

void BM_BatchOf13WithoutFlush(benchmark::State& state)
{
    const std::string line = encode(bench::sampleEntry(1));
    const std::filesystem::path file = folder() / "plain.hvt";
    for (auto _ : state) {
        for (int i = 0; i < kBatchSlots; ++i) {
            std::FILE* f = std::fopen(file.string().c_str(), "ab");
            std::fwrite(line.data(), 1, line.size(), f);
            std::fclose(f);
        }
    }
    perLine(state, kBatchSlots);
}

BENCHMARK(BM_PostOneLine)->Apply(settings);
BENCHMARK(BM_PostBatchOf13)->Apply(settings);
BENCHMARK(BM_BatchOf13LineByLine)->Apply(settings);
BENCHMARK(BM_BatchOf13WithoutFlush)->Apply(settings);

} // namespace

int main(int argc, char** argv)
{
    return bench::runBenchmarks(argc, argv, "BM_PostOneLine", [] { folder(); });
}
