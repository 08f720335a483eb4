// Test helper: one machine posting `lines` timesheet lines through the posting code, in
// batches of thirteen. When the entry file is in use the posting stops with its message, and
// the helper clicks "Post Timesheet" again a moment later, as the user is told to.
//   poster <data folder> <entry file> <writer> <lines> <seconds allowed>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "faultlines.h"
#include "records/itemtext.h"
#include "records/programstate.h"
#include "scriptedmodal.h"
#include "timesheet/posting.h"

using namespace horavia;

int main(int argc, char* argv[])
{
    if (argc < 6)
        return 1;
    std::filesystem::current_path(argv[1]);
    ProgramState state;
    state.SavedDataPath = argv[1];
    state.EntryFileName = argv[2];
    const int writer = std::atoi(argv[3]);
    const int lines = std::atoi(argv[4]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[5]));
    std::minstd_rand random(static_cast<unsigned>(writer));

    long inUse = 0;
    int next = 1;
    while (next <= lines) {
        EntryBatch batch;
        const int first = next;
        while (batch.count() < kBatchSlots && next <= lines) {
            const EntryRecord r = test::faultLine(writer, next++);
            batch.add(BatchLine{r.EmployeeNo, r.ClientNo, r.CategoryNo, r.JobNo, r.Hours, r.Rate, r.Charge},
                      PanelRow{ItemText(r.ClientName, r.ClientNo), {}, {}, r.Comment, {}});
        }
        const auto recordFor = [&](int n) { return test::faultLine(writer, first + n - 1); };
        for (;;) {
            test::ScriptedModal modal;
            const PostOutcome outcome = PostBatch(batch, state, modal, recordFor);
            if (outcome == PostOutcome::Posted)
                break;
            if (outcome != PostOutcome::Stopped || modal.texts().size() != 1 ||
                modal.texts().front().rfind("File being used by another user. Try again in a few moments", 0) != 0) {
                std::fprintf(stderr, "writer %d: posting failed\n", writer);
                return 2;
            }
            ++inUse;
            if (std::chrono::steady_clock::now() > deadline) {
                std::fprintf(stderr, "writer %d: out of time at line %d\n", writer, first);
                return 3;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100 + random() % 400));
        }
    }
    std::printf("writer %d: %d lines, %ld postings stopped by \"in use\"\n", writer, lines, inUse);
    return 0;
}
