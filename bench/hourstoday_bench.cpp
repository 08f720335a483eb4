// The hours-today window on a year's entry file of 1,000,000 lines: opening it (active
// employees plus today's totals) and one date step, each beside a plain read of the same file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>

#include "benchsupport.h"
#include "hourstoday/hourstoday.h"
#include "records/clock.h"
#include "records/records.h"

namespace {

using namespace horavia;

constexpr std::int64_t kRecords = 1'000'000;
constexpr int kEmployees = 50;
const Date kToday{2011, 12, 15};

// Day d (0-based) of 2011.
Date dayOf2011(int d)
{
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Whole months are taken off d until the rest falls inside one: d = 31 leaves 0 in the second
    // month, giving 1 February. d must be 0 to 364, or the loop runs past the table.
    int month = 0;
    while (d >= lengths[month])
        d -= lengths[month++];
    return Date{2011, month + 1, d + 1};
}

// Lines posted from 1 January up to today, in date order, by fifty employees (a few with
// accented names).
const bench::GeneratedFile& yearFile()
{
    static const bench::GeneratedFile file("time01.hvt", kRecords, [](std::int64_t n) {
        constexpr int kDays = 348; // 1 January to 15 December
        EntryRecord r = bench::sampleEntry(n);
        // Multiplying before dividing spreads the lines evenly in date order, about 2,874 a day: n
        // = 500,001 gives day 174, which is 24 June.
        r.EntryDate = dateToCurrency(dayOf2011(static_cast<int>((n - 1) * kDays / kRecords)));
        r.EmployeeNo = static_cast<std::int16_t>(1 + n % kEmployees);
        // The remainder in the name keeps the fifty names distinct. Remainders 3, 10, 17 and so on
        // up to 45 give the accented ones, seven in all.
        r.EmployeeName = (n % kEmployees % 7 == 3 ? "Müller " : "Murphy ") + std::to_string(n % kEmployees);
        return r;
    });
    return file;
}

class BenchClock final : public Clock {
public:
    Date today() const override { return kToday; }
};

// Nothing is asked of the user: the start-up entry file is used.
class SilentModal final : public ModalService {
public:
    // Counts the messages raised; the benchmarks treat even one as a failure to read the file.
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

ProgramState stateForBench()
{
    ProgramState state;
    // The path goes over as UTF-8 bytes, copied one by one because char8_t text does not convert
    // to std::string by itself.
    const std::u8string path = yearFile().path().u8string();
    state.EntryFileName = std::string(path.begin(), path.end());
    return state;
}

// Keeps a failed or partial opening from being timed as a fast one: no message, all fifty
// employees and the full record count are required.
bool opened(benchmark::State& state, const HoursTodaySession& session, const SilentModal& modal)
{
    if (modal.messages != 0 || session.employees().size() != static_cast<std::size_t>(kEmployees) ||
        session.recordCount() != kRecords) {
        state.SkipWithError("the window did not read the file");
        return false;
    }
    return true;
}

void BM_PlainRead(benchmark::State& state)
{
    bench::plainRead(state, yearFile().path(), EntryRecord::kLength, kRecords);
}

void BM_HoursTodayOpening(benchmark::State& state)
{
    const ProgramState programState = stateForBench();
    const BenchClock clock;
    for (auto _ : state) {
        SilentModal modal;
        // A new session per iteration, so the whole opening is measured each time.
        HoursTodaySession session;
        session.open(programState, modal, clock);
        if (!opened(state, session, modal))
            return;
        benchmark::DoNotOptimize(session.hours().data());
    }
}

void BM_HoursTodayDateStep(benchmark::State& state)
{
    const ProgramState programState = stateForBench();
    const BenchClock clock;
    SilentModal modal;
    HoursTodaySession session;
    // Opened outside the loop, so that the steps alone are timed.
    session.open(programState, modal, clock);
    if (!opened(state, session, modal))
        return;
    // Steps alternate, so the session stays close to its starting date however many iterations
    // run.
    bool back = true;
    for (auto _ : state) {
        if (back)
            session.stepBack(modal);
        else
            session.stepForward(modal);
        back = !back;
        benchmark::DoNotOptimize(session.hours().data());
    }
    if (modal.messages != 0)
        state.SkipWithError("a step could not read the file");
}

BENCHMARK(BM_PlainRead)->Apply(bench::scanSettings);
BENCHMARK(BM_HoursTodayOpening)->Apply(bench::scanSettings);
BENCHMARK(BM_HoursTodayDateStep)->Apply(bench::scanSettings);

} // namespace

int main(int argc, char** argv)
{
    // The baseline name must equal the benchmark function's name, or no ratios are printed.
    return bench::runBenchmarks(argc, argv, "BM_PlainRead", [] { yearFile(); });
}
