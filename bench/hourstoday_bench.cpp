// The hours-today window on a 1,000,000-line entry file: opening it (active employees plus
// today's totals) and one date step, each beside the plain scan of the same file.
#include <optional>
#include <string>

#include "benchsupport.h"
#include "hourstoday/hourstoday.h"
#include "records/clock.h"

namespace {

using namespace horavia;
using namespace horavia::bench;

// A day the generated file has lines on, in its last year.
class BenchClock final : public Clock {
public:
    Date today() const override { return Date{2011, 6, 14}; }
};

// Nothing is asked of the user: the start-up entry file is used.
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

ProgramState stateForBench()
{
    ProgramState state;
    const std::u8string path = entryFile().u8string();
    state.EntryFileName = std::string(path.begin(), path.end());
    return state;
}

bool opened(benchmark::State& state, const HoursTodaySession& session, const SilentModal& modal)
{
    if (modal.messages != 0 || session.employees().empty() || session.recordCount() != kRecords) {
        state.SkipWithError("the window did not read the file");
        return false;
    }
    return true;
}

void BM_HoursTodayOpening(benchmark::State& state)
{
    const ProgramState programState = stateForBench();
    const BenchClock clock;
    for (auto _ : state) {
        SilentModal modal;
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
    session.open(programState, modal, clock);
    if (!opened(state, session, modal))
        return;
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

BENCHMARK(BM_PlainRead)->Apply(scanSettings);
BENCHMARK(BM_HoursTodayOpening)->Apply(scanSettings);
BENCHMARK(BM_HoursTodayDateStep)->Apply(scanSettings);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks(argc, argv);
}
