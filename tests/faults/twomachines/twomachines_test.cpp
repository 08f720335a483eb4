// Two machines on one share (sharedmounts.h): first that the rig really behaves like two
// network clients (each remembers names, absent ones too; locks reach the shared folder), then
// the promises across machines: a rewrite killed on one machine is completed by the next open
// on the other, even one that earlier found no journal beside the file, and a line posted
// there is never reported posted and then lost.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "killsteps.h"
#include "records/childprocess.h"
#include "sharedmounts.h"
#include "tempdir.h"
#include "sidefiles.h"

namespace fs = std::filesystem;
using namespace horavia;

namespace {

std::string readBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

bool visible(const fs::path& p)
{
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0;
}

// An open-file-description lock on the whole file, as the record file takes it.
int lockWhole(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

off_t sizeOf(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? st.st_size : -1;
}

} // namespace

// A name one machine found absent stays absent there while its cache trusts that, whatever
// another machine does meanwhile; an open that may create the file reaches the share.
TEST(TwoMachinesRig, aNameOneMachineFoundAbsentStaysAbsentThereUntilItsCacheRunsOut)
{
    test::TempDir dir(test::TempDir::quickBase());
    test::SharedMounts share(dir.path());
    HORAVIA_NEED_SHARED_MOUNTS(share);

    ASSERT_FALSE(visible(share.b() / "note.txt"));
    writeBytes(share.a() / "note.txt", "from A");
    EXPECT_EQ(readBytes(share.real() / "note.txt"), "from A");
    EXPECT_TRUE(visible(share.a() / "note.txt"));
    EXPECT_FALSE(visible(share.b() / "note.txt")) << "machine B does not remember the name as absent";
    errno = 0;
    EXPECT_LT(::open((share.b() / "note.txt").c_str(), O_RDONLY), 0);
    EXPECT_EQ(errno, ENOENT);
    // The listing asks the share; only the name's own answer is remembered.
    bool listed = false;
    for (const auto& entry : fs::directory_iterator(share.b()))
        listed |= entry.path().filename() == "note.txt";
    EXPECT_TRUE(listed);
    // An open with O_CREAT goes to the share, as NFS's and SMB's creates do, and finds A's file.
    const int fd = ::open((share.b() / "note.txt").c_str(), O_RDWR | O_CREAT, 0666);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    char bytes[16] = {};
    EXPECT_EQ(::pread(fd, bytes, sizeof bytes, 0), 6);
    EXPECT_STREQ(bytes, "from A");
    ::close(fd);
    EXPECT_TRUE(visible(share.b() / "note.txt"));

    // With a short negative timeout the same name shows up once it runs out: it is the cache.
    test::TempDir other(test::TempDir::quickBase());
    test::SharedMounts brief(other.path(), test::CacheTimes{60, 1, 60});
    ASSERT_TRUE(brief.unavailable().empty()) << brief.unavailable();
    ASSERT_FALSE(visible(brief.b() / "late.txt"));
    writeBytes(brief.a() / "late.txt", "x");
    EXPECT_FALSE(visible(brief.b() / "late.txt"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_TRUE(visible(brief.b() / "late.txt"));
}

// Locks taken through one mount hold against the other, both ways, and go with the close or
// the death of the process that took them, before anyone can look.
TEST(TwoMachinesRig, locksThroughEitherMountExcludeTheOther)
{
    test::TempDir dir(test::TempDir::quickBase());
    test::SharedMounts share(dir.path());
    HORAVIA_NEED_SHARED_MOUNTS(share);
    writeBytes(share.real() / "time01.hvt", "");

    for (const auto& [first, second] : {std::pair{share.a(), share.b()}, std::pair{share.b(), share.a()}}) {
        const int holder = ::open((first / "time01.hvt").c_str(), O_RDWR);
        const int other = ::open((second / "time01.hvt").c_str(), O_RDWR);
        ASSERT_GE(holder, 0);
        ASSERT_GE(other, 0);
        EXPECT_EQ(lockWhole(holder), 0);
        EXPECT_EQ(lockWhole(other), EAGAIN) << "a lock through " << first << " does not hold through " << second;
        ::close(holder);
        EXPECT_EQ(lockWhole(other), 0) << "the lock outlived the close";
        ::close(other);
    }

    // The record file's own open: "in use" on the other machine.
    RecordFile onA(1);
    ASSERT_EQ(onA.open(share.a() / "time01.hvt"), FileStatus::Ok) << onA.lastError();
    RecordFile onB(1);
    EXPECT_EQ(onB.open(share.b() / "time01.hvt"), FileStatus::InUse) << onB.lastError();
    ASSERT_TRUE(onA.close());
    EXPECT_EQ(onB.open(share.b() / "time01.hvt"), FileStatus::Ok) << onB.lastError();
    ASSERT_TRUE(onB.close());

    // A holder killed through A: the file is free through B at once.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open((share.a() / "time01.hvt").c_str(), O_RDWR);
        const char said = fd >= 0 && lockWhole(fd) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &said, 1);
        ::pause();
        ::_exit(0);
    }
    char said = 0;
    ASSERT_EQ(::read(ready[0], &said, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(said, 'y');
    const int other = ::open((share.b() / "time01.hvt").c_str(), O_RDWR);
    EXPECT_EQ(lockWhole(other), EAGAIN);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(lockWhole(other), 0) << "the killed holder's lock outlived it";
    ::close(other);
}

// What one machine wrote is seen by the other when it opens the file and when it takes the
// lock (close-to-open, and a lock as a coherency point), as on NFS.
TEST(TwoMachinesRig, whatOneMachineWroteTheOtherSeesOnOpeningAndOnLocking)
{
    test::TempDir dir(test::TempDir::quickBase());
    test::SharedMounts share(dir.path());
    HORAVIA_NEED_SHARED_MOUNTS(share);
    writeBytes(share.a() / "f", "one");

    const int onB = ::open((share.b() / "f").c_str(), O_RDWR);
    ASSERT_GE(onB, 0);
    EXPECT_EQ(sizeOf(onB), 3);
    {
        std::ofstream(share.a() / "f", std::ios::binary | std::ios::app) << "two";
    }
    EXPECT_EQ(lockWhole(onB), 0);
    EXPECT_EQ(sizeOf(onB), 6) << "taking the lock did not refresh the size";
    char bytes[8] = {};
    EXPECT_EQ(::pread(onB, bytes, sizeof bytes, 0), 6);
    EXPECT_STREQ(bytes, "onetwo");
    ::close(onB);

    {
        std::ofstream(share.a() / "f", std::ios::binary | std::ios::app) << "3";
    }
    EXPECT_EQ(readBytes(share.b() / "f"), "onetwo3") << "opening did not refresh the file";
}

namespace {

// What the killed worker's steps leave, worked out on a folder of this process's own.
std::string filesAfter(const fs::path& scratch, int steps)
{
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    for (int i = 0; i < steps; ++i)
        EXPECT_TRUE(test::killStep(scratch, i));
    return readBytes(scratch / test::kKillFiles[0]);
}

std::string describe(const std::string& bytes)
{
    const std::size_t n = bytes.size() / EntryRecord::kLength;
    return std::to_string(n) + (n == 1 ? " line" : " lines");
}

// Machine B has been using the entry file (its opens found no journal beside it); then machine
// A posts twice, marks, and is killed deleting the first line, with its journal in place and
// the file partly changed.
void killDeletionOnA(const test::SharedMounts& share, const fs::path& report)
{
    fs::create_directories(share.real() / "data");
    std::vector<EntryRecord> lines;
    ASSERT_EQ(readAllRecords(share.b() / "data" / test::kKillFiles[0], lines), FileStatus::Ok);
    test::ChildProcess worker(test::buildPath(HORAVIA_KILLED_WORKER_EXE),
                              {(share.a() / "data").string(), "4", report.string(), "mid-rewrite"});
    ASSERT_TRUE(worker.started());
    ASSERT_NE(worker.wait(), 0) << "the worker was not killed in its deletion";
    std::ifstream in(report);
    int last = -1;
    for (int k; in >> k;)
        last = k;
    ASSERT_EQ(last, 2) << "the worker did not get through its posts and marking";
}

} // namespace

// How long machine B goes on believing there is no journal beside the file: as long as a
// network client's cache would (the case that matters), or not at all (the same steps on a
// machine that asks the share every time, which shows the test itself sound).
struct Memory {
    const char* name;
    double negativeSeconds;
};
void PrintTo(const Memory& m, std::ostream* out)
{
    *out << m.name;
}

class TwoMachinesRecovery : public testing::TestWithParam<Memory> {
protected:
    test::CacheTimes times() const { return {60, GetParam().negativeSeconds, 60}; }
};

// The next machine to open a file whose rewrite was cut short completes the rewrite, even when
// that machine earlier found no journal beside the file and its cache still says so.
TEST_P(TwoMachinesRecovery, aDeletionKilledOnOneMachineIsCompletedByTheNextOpenOnTheOther)
{
    test::TempDir dir(test::TempDir::quickBase());
    test::SharedMounts share(dir.path(), times());
    HORAVIA_NEED_SHARED_MOUNTS(share);
    const std::string before = filesAfter(dir / "expected", 3);
    const std::string after = filesAfter(dir / "expected", 4);
    killDeletionOnA(share, dir / "report.txt");
    if (HasFatalFailure())
        return;
    const fs::path real = share.real() / "data" / test::kKillFiles[0];
    const std::string left = readBytes(real);
    ASSERT_TRUE(left != before && left != after) << "the kill did not leave the file partly changed";
    { fs::path j = real; j += ".hvj"; std::fprintf(stderr, "DEBUG journal exists %d committed %d size %d\n", (int)fs::exists(j), (int)test::journalCommitted(j), (int)(fs::exists(j)?fs::file_size(j):0)); fs::path jb = share.b() / "data" / test::kKillFiles[0]; jb += ".hvj"; std::fprintf(stderr, "DEBUG via B exists %d committed %d size %d real %s B %s\n", (int)fs::exists(jb), (int)test::journalCommitted(jb), (int)(fs::exists(jb)?fs::file_size(jb):0), j.c_str(), jb.c_str()); }

    RecordFile onB(EntryRecord::kLength);
    ASSERT_EQ(onB.open(share.b() / "data" / test::kKillFiles[0]), FileStatus::Ok) << onB.lastError();
    std::string seen;
    const std::int64_t read = onB.readRange(1, 100, seen);
    ASSERT_TRUE(onB.close());
    EXPECT_TRUE(read >= 0 && seen == after)
        << "machine B read " << describe(seen) << " that are neither the old " << describe(before)
        << " nor the new " << describe(after) << ": the half-changed file";
    const std::string now = readBytes(real);
    EXPECT_TRUE(now == after) << "machine B's open did not complete the deletion killed on machine A: the file holds "
                              << describe(now) << ", the completed deletion leaves " << describe(after);
}

// A line posted on the other machine in that moment is either refused or kept: never reported
// posted and then cut off when the killed deletion is completed.
TEST_P(TwoMachinesRecovery, aLinePostedOnTheOtherMachineAfterAKilledDeletionIsNeverLost)
{
    test::TempDir dir(test::TempDir::quickBase());
    test::SharedMounts share(dir.path(), times());
    HORAVIA_NEED_SHARED_MOUNTS(share);
    const std::string after = filesAfter(dir / "expected", 4);
    killDeletionOnA(share, dir / "report.txt");
    if (HasFatalFailure())
        return;

    const EntryRecord line = test::faultLine(2, 1);
    std::int64_t number = 0;
    const FileStatus posted = appendRecord(share.b() / "data" / test::kKillFiles[0], line, &number);
    // Machine A, or anyone, opens the file next.
    RecordFile onA(EntryRecord::kLength);
    ASSERT_EQ(onA.open(share.a() / "data" / test::kKillFiles[0]), FileStatus::Ok) << onA.lastError();
    ASSERT_TRUE(onA.close());
    const std::string now = readBytes(share.real() / "data" / test::kKillFiles[0]);
    if (posted == FileStatus::Ok)
        EXPECT_TRUE(now == after + encode(line))
            << "machine B was told \"posted as line " << number << "\"; once the file is next opened it holds "
            << describe(now) << ", " << (now.find(encode(line)) == std::string::npos ? "without" : "with")
            << " that line (expected: the " << describe(after) << " the deletion leaves, and the line)";
    else
        EXPECT_TRUE(now == after) << "the post was refused, and the file holds " << describe(now) << ", not the "
                                  << describe(after) << " the completed deletion leaves";
}

INSTANTIATE_TEST_SUITE_P(MachineB, TwoMachinesRecovery,
                         testing::Values(Memory{"stillBelievesThereIsNoJournal", 60},
                                         Memory{"asksTheShareEveryTime", 0}),
                         [](const testing::TestParamInfo<Memory>& info) { return info.param.name; });
