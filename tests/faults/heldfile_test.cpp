// Another machine holding a file for a moment: an action started meanwhile waits for it and
// goes through without an "in use" message (the list rebuild holds all four lists at once,
// and an entry form starting then must not end the program); held for longer than the
// wait, the user is told "in use" as before. The holder is a separate process.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "faultscope.h"
#include "fileholder.h"
#include "mainwin/aboutbox.h"
#include "mainwin/listrebuild.h"
#include "records/recordfile.h"
#include "records/records.h"
#include "reports/reportrun.h"
#include "scriptedmodal.h"
#include "tempdir.h"
#include "timesheet/choosers.h"
#include "timesheet/posting.h"

using namespace horavia;
using namespace std::chrono_literals;

namespace {

EntryRecord line(const char* client, const char* comment)
{
    EntryRecord r;
    r.EntryDate = Currency::fromWhole(20240615);
    r.EmployeeNo = 1;
    r.EmployeeName = "Murphy";
    r.ClientNo = 1;
    r.ClientName = client;
    r.CategoryNo = 1;
    r.CategoryName = "Audit";
    r.Comment = comment;
    r.Hours = Currency::fromWhole(1);
    r.JobName = " N/A";
    return r;
}

// One action of a machine, run against the data folder (the current directory): what it
// gave, and every message it showed.
struct Action {
    const char* name;
    const char* file; // the file the other machine holds
    std::function<FileStatus(test::ScriptedModal&)> run;
};

FileStatus postTwoLines(test::ScriptedModal& modal)
{
    ProgramState state;
    state.EntryFileName = "time01.hvt";
    EntryBatch batch;
    batch.add({}, {"Acme", "Audit", " N/A", "first", "1"});
    batch.add({}, {"Beta", "Audit", " N/A", "second", "1"});
    const PostOutcome outcome = PostBatch(batch, state, modal, [&batch](int n) {
        return line(batch.row(n).first.c_str(), batch.row(n).comment.c_str());
    });
    return outcome == PostOutcome::Posted ? FileStatus::Ok
           : modal.messages.empty()       ? FileStatus::Failed
                                          : FileStatus::InUse;
}

std::vector<Action> actions()
{
    return {
        {"On Screen report", "time01.hvt",
         [](test::ScriptedModal&) {
             ReportGrid grid;
             const ReportRunResult run = RunOnScreenReport("time01.hvt", ReportSelection{}, grid);
             return run.status == FileStatus::Ok && run.totals.listed == 1 ? FileStatus::Ok : run.status;
         }},
        {"posting", "time01.hvt", postTwoLines},
        {"entry form start", "clients.dat", [](test::ScriptedModal&) { return LoadChoosers(ProgramState{}).status; }},
        {"list rebuild", "category.dat",
         [](test::ScriptedModal& modal) {
             ProgramState state;
             const RebuildOutcome outcome = RunListRebuild(state, modal, ".");
             return outcome.complete() ? FileStatus::Ok : FileStatus::InUse;
         }},
    };
}

class HeldFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.enter();
        dir.writeFile("time01.hvt", encode(line("Acme", "posted before")));
    }
    test::TempDir dir;
};

} // namespace

TEST_F(HeldFile, AnActionStartedWhileAnotherMachineHoldsItsFileForASecondGoesThrough)
{
    const test::OpenWaitScope wait(kOpenWait);
    for (const Action& action : actions()) {
        SCOPED_TRACE(action.name);
        test::ScriptedModal modal;
        test::FileHolder holder(action.file);
        ASSERT_TRUE(holder.holding());
        std::thread letGo([&holder] {
            std::this_thread::sleep_for(1s);
            holder.release();
        });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(action.run(modal), FileStatus::Ok);
        EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms); // it did wait for the holder
        letGo.join();
        for (const MessageRequest& m : modal.messages)
            EXPECT_EQ(m.text.find("being used"), std::string::npos) << m.text;
    }
}

TEST_F(HeldFile, HeldLongerThanTheWaitTheUserIsToldItIsInUse)
{
    const test::OpenWaitScope wait(300ms);
    for (const Action& action : actions()) {
        SCOPED_TRACE(action.name);
        test::ScriptedModal modal;
        test::FileHolder holder(action.file);
        ASSERT_TRUE(holder.holding());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(action.run(modal), FileStatus::InUse);
        EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    }
    // The posting says so in its own words, and wrote nothing.
    test::ScriptedModal modal;
    test::FileHolder holder("time01.hvt");
    ASSERT_EQ(postTwoLines(modal), FileStatus::InUse);
    ASSERT_EQ(modal.texts().size(), 1u);
    EXPECT_EQ(modal.texts()[0].rfind("File being used by another user. Try again in a few moments", 0), 0u);
    holder.release();
    EXPECT_EQ(std::filesystem::file_size("time01.hvt"), EntryRecord::kLength);
}
