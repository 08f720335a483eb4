// An open that finds its file held waits a little, with growing pauses, before it reports
// "in use": the holder, another machine, usually lets go within milliseconds.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "faultscope.h"
#include "fileholder.h"
#include "records/recordfile.h"
#include "records/records.h"
#include "tempdir.h"

using namespace horavia;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Records when each try was made and answers from a script (the last answer repeats).
struct ScriptedTries {
    std::vector<FileStatus> answers;
    std::vector<Clock::time_point> at;
    FileStatus operator()()
    {
        at.push_back(Clock::now());
        return answers[std::min(at.size(), answers.size()) - 1];
    }
};

class WaitLog {
public:
    WaitLog()
    {
        setOpenWaitObserver([this](bool waiting) { calls.push_back(waiting); });
    }
    ~WaitLog() { setOpenWaitObserver({}); }
    std::vector<bool> calls;
};

} // namespace

TEST(OpenWait, TriesAgainWithGrowingPausesUntilTheWaitIsOver)
{
    const test::OpenWaitScope wait(400ms);
    WaitLog log;
    ScriptedTries tries{{FileStatus::InUse}, {}};
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(retryWhileInUse(std::ref(tries)), FileStatus::InUse);
    const auto took = Clock::now() - start;
    EXPECT_GE(took, 400ms);
    EXPECT_LT(took, 1500ms); // stopped at the end of the wait (a loaded machine may wake it late)
    // 10, 20, 40, 80, 160 ms, then what is left: a handful of tries, not a busy loop.
    ASSERT_GE(tries.at.size(), 5u);
    EXPECT_LE(tries.at.size(), 8u);
    for (std::size_t i = 2; i + 1 < tries.at.size(); ++i)
        EXPECT_GE(tries.at[i] - tries.at[i - 1], tries.at[i - 1] - tries.at[i - 2] - 5ms) << "pause " << i;
    EXPECT_EQ(log.calls, (std::vector<bool>{true, false}));
}

TEST(OpenWait, StopsAtTheFirstAnswerThatIsNotInUse)
{
    const test::OpenWaitScope wait(3s);
    struct Case {
        std::vector<FileStatus> answers;
        std::size_t tries;
        FileStatus result;
        std::vector<bool> told; // the hourglass only once a pause has gone by in vain
    };
    const Case cases[] = {
        {{FileStatus::Ok}, 1, FileStatus::Ok, {}},
        {{FileStatus::Failed}, 1, FileStatus::Failed, {}}, // a failure is no reason to wait
        {{FileStatus::InUse, FileStatus::Ok}, 2, FileStatus::Ok, {}},
        {{FileStatus::InUse, FileStatus::InUse, FileStatus::InUse, FileStatus::Ok}, 4, FileStatus::Ok, {true, false}},
        {{FileStatus::InUse, FileStatus::InUse, FileStatus::Failed}, 3, FileStatus::Failed, {true, false}},
    };
    for (const Case& c : cases) {
        WaitLog log;
        ScriptedTries tries{c.answers, {}};
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(retryWhileInUse(std::ref(tries)), c.result);
        EXPECT_LT(Clock::now() - start, 500ms);
        EXPECT_EQ(tries.at.size(), c.tries);
        EXPECT_EQ(log.calls, c.told);
    }
}

TEST(OpenWait, ZeroTriesOnce)
{
    const test::OpenWaitScope wait(0ms);
    ScriptedTries tries{{FileStatus::InUse, FileStatus::Ok}, {}};
    EXPECT_EQ(retryWhileInUse(std::ref(tries)), FileStatus::InUse);
    EXPECT_EQ(tries.at.size(), 1u);
}

// The open itself: a file held by another process (the lock refused after the open on POSIX
// systems, the open refused on Windows) is had as soon as the holder lets go, and one still
// held at the end of the wait is "in use" as before.
TEST(OpenWait, AnOpenGetsTheFileOnceAnotherProcessLetsGo)
{
    test::TempDir dir;
    const test::OpenWaitScope wait(3s);
    {
        test::FileHolder holder(dir / "clients.dat");
        ASSERT_TRUE(holder.holding());
        std::thread letGo([&holder] {
            std::this_thread::sleep_for(300ms);
            holder.release();
        });
        RecordFile f(NameRecord::kLength);
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(f.open(dir / "clients.dat"), FileStatus::Ok) << f.lastError();
        EXPECT_GE(Clock::now() - start, 250ms);
        letGo.join();
    }
    const test::OpenWaitScope shorter(200ms);
    test::FileHolder holder(dir / "clients.dat");
    ASSERT_TRUE(holder.holding());
    RecordFile f(NameRecord::kLength);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(f.open(dir / "clients.dat"), FileStatus::InUse);
    EXPECT_GE(Clock::now() - start, 200ms);
    EXPECT_FALSE(f.isOpen());
}
