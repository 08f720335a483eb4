// A process posting, marking, deleting and rewriting whole files, ended at a random moment
// (SIGKILL here, TerminateProcess on Windows, as the task manager or a crash would): once
// the files are next opened, they are what the steps it reported done left, or what the step
// it was in would have left; a line it reported posted is never missing, and nothing is
// left beside the files.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "killsteps.h"
#include "records/childprocess.h"
#include "sidefiles.h"
#include "tempdir.h"
#ifdef HORAVIA_SHARED_MOUNTS
#include "sharedmounts.h"
#endif

namespace fs = std::filesystem;
using namespace horavia;

namespace {

#ifdef _WIN32
// Starting a process under Wine takes a good part of a second.
constexpr int kKills = 25;
#else
constexpr int kKills = 50;
#endif
constexpr int kStepsAsked = 100000; // never reached: the worker is always killed first

using Folder = std::map<std::string, std::string>;

std::string readBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Folder snapshot(const fs::path& folder)
{
    Folder out;
    for (const char* name : test::kKillFiles)
        out[name] = fs::exists(folder / name) ? readBytes(folder / name) : std::string();
    return out;
}

// Steps the report file names as done: whole lines only, a kill may cut the last one short.
int reportedSteps(const fs::path& report)
{
    std::ifstream in(report, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int steps = 0;
    for (char c : text)
        steps += c == '\n';
    return steps;
}

// What the folder holds after each number of steps, worked out in this process as needed.
class ExpectedStates {
public:
    explicit ExpectedStates(const fs::path& scratch) : m_scratch(scratch)
    {
        fs::create_directories(scratch);
        m_states.push_back(snapshot(scratch));
    }
    const Folder& after(int steps)
    {
        while (static_cast<int>(m_states.size()) <= steps) {
            EXPECT_TRUE(test::killStep(m_scratch, static_cast<int>(m_states.size()) - 1));
            m_states.push_back(snapshot(m_scratch));
        }
        return m_states[static_cast<std::size_t>(steps)];
    }

private:
    fs::path m_scratch;
    std::vector<Folder> m_states;
};

} // namespace

// Where the next user opens the files: on the killed worker's own machine, or on another
// machine of the same share (two mounts over one folder, see sharedmounts.h).
enum class NextUser { SameMachine, OtherMachine };
void PrintTo(NextUser where, std::ostream* out)
{
    *out << (where == NextUser::SameMachine ? "the same machine" : "another machine");
}

class KilledWorker : public testing::TestWithParam<NextUser> {};

TEST_P(KilledWorker, FilesAreWhatTheReportedStepsLeftOrTheNextStepWouldHave)
{
    test::TempDir dir(test::TempDir::quickBase());
    fs::path data = dir / "data";
    fs::path workerData = data, nextData = data; // the folder as each machine sees it
#ifdef HORAVIA_SHARED_MOUNTS
    std::optional<test::SharedMounts> share;
    if (GetParam() == NextUser::OtherMachine) {
        share.emplace(dir / "share");
        HORAVIA_NEED_SHARED_MOUNTS(*share);
        data = share->real() / "data";
        workerData = share->a() / "data";
        nextData = share->b() / "data";
    }
#endif
    const fs::path report = dir / "report.txt";
    ExpectedStates expected(dir / "expected");
    std::mt19937 random(20261215);
    int asReported = 0, oneFurther = 0, mostSteps = 0, journalsLeft = 0;
    std::map<int, int> killedIn; // step kind (0 and 1 post, 2 mark, 3 delete, 4 rewrite) -> kills
    for (int trial = 0; trial < kKills; ++trial) {
        fs::remove_all(data);
        fs::create_directories(data);
        fs::remove(report);
        test::ChildProcess worker(test::buildPath(HORAVIA_KILLED_WORKER_EXE),
                                  {workerData.string(), std::to_string(kStepsAsked), report.string()});
        ASSERT_TRUE(worker.started());
        // Once a few steps are through (however long the start took), a random moment later.
        const int through = 1 + trial % 9;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (reportedSteps(report) < through) {
            ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "trial " << trial << ": the worker did not start";
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        worker.kill();
        const int reported = reportedSteps(report);
        mostSteps = std::max(mostSteps, reported);

        killedIn[reported % 5] += 1;
        for (const auto& entry : fs::directory_iterator(nextData))
            journalsLeft += entry.path().extension() == ".hvj" && test::journalCommitted(entry.path());
        // The next user opens the files: a rewrite the kill cut short is finished or dropped.
        for (const char* name : test::kKillFiles) {
            RecordFile f(1);
            ASSERT_EQ(f.open(nextData / name), FileStatus::Ok) << f.lastError() << ", trial " << trial;
            ASSERT_TRUE(f.close());
        }
        for (const auto& entry : fs::directory_iterator(nextData)) {
            // The journal and the note stay beside their file.
            std::string name = entry.path().filename().string();
            if (test::isSideFile(entry.path()))
                name.resize(name.size() - 4);
            ASSERT_TRUE(name == test::kKillFiles[0] || name == test::kKillFiles[1])
                << entry.path().filename() << " left beside the files, trial " << trial;
        }
        const Folder now = snapshot(nextData);
        const bool isReported = now == expected.after(reported);
        const bool isNext = now == expected.after(reported + 1);
        ASSERT_TRUE(isReported || isNext) << "trial " << trial << ": killed after " << reported
                                          << " steps reported done, the files are neither what they left nor "
                                             "what the next step would have left ("
                                          << now.at(test::kKillFiles[0]).size() << " and "
                                          << now.at(test::kKillFiles[1]).size() << " bytes)";
        (isReported ? asReported : oneFurther) += 1;
    }
    std::printf("%d kills after 1 to %d steps (%d in a post, %d in a marking, %d in a deletion, %d in a whole "
                "rewrite); %d left a journal that the next open redid; %d left the files as the reported steps did, "
                "%d one step further (killed between a step's change and its report); none torn, no line reported "
                "posted missing\n",
                kKills, mostSteps, killedIn[0] + killedIn[1], killedIn[2], killedIn[3], killedIn[4], journalsLeft,
                asReported, oneFurther);
}

#ifdef HORAVIA_SHARED_MOUNTS
INSTANTIATE_TEST_SUITE_P(NextUser, KilledWorker, testing::Values(NextUser::SameMachine, NextUser::OtherMachine),
                         [](const testing::TestParamInfo<NextUser>& info) {
                             return info.param == NextUser::SameMachine ? "onTheSameMachine" : "onAnotherMachine";
                         });
#else
INSTANTIATE_TEST_SUITE_P(NextUser, KilledWorker, testing::Values(NextUser::SameMachine),
                         [](const testing::TestParamInfo<NextUser>&) { return "onTheSameMachine"; });
#endif
