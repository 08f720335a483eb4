// Test helper: posts `count` timesheet lines to an entry file through the posting code, one
// batch of one line each, posting again whenever the file was in use. Line n carries
// "post n" as its comment and n as its charge, so the test can find every one.
//   post_lines <file> <count>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "records/modal.h"
#include "records/programstate.h"
#include "records/records.h"
#include "timesheet/posting.h"

using namespace horavia;

namespace {

// Posting reports an in-use file with a message; here that only means "post again".
class QuietModal final : public ModalService {
public:
    MsgAnswer message(const MessageRequest&) override { return MsgAnswer::Ok; }
    std::optional<std::string> openFile(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<std::string> saveFile(const FileDialogRequest&) override { return std::nullopt; }
    std::unique_ptr<PrintTarget> printerSetup(bool) override { return nullptr; }
    void beginBusy() override {}
    void endBusy() override {}
    void pumpEvents() override {}
};

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3)
        return 1;
    ProgramState state;
    state.EntryFileName = argv[1];
    const int count = std::atoi(argv[2]);
    QuietModal modal;
    long retries = 0;
    for (int n = 1; n <= count; ++n) {
        EntryRecord record;
        record.EntryDate = dateToCurrency(Date{2024, 12, 13});
        record.EmployeeName = "Poster";
        record.Comment = "post " + std::to_string(n);
        record.Charge = Currency::fromWhole(n);
        record.JobName = " N/A";
        for (;;) {
            EntryBatch batch;
            batch.add(BatchLine{}, PanelRow{"Poster", "", "", "", ""});
            const PostOutcome outcome = PostBatch(batch, state, modal, [&record](int) { return record; });
            if (outcome == PostOutcome::Posted)
                break;
            if (outcome != PostOutcome::Stopped)
                return 2;
            ++retries;
        }
    }
    std::printf("%d lines posted, %ld retries\n", count, retries);
    return 0;
}
