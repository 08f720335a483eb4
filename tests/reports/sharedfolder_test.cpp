// A data folder shared by two users through one group, as an office sets it up on a file
// server: a deletion or marking by one user must leave the file theirs to use, so it must
// keep its owner, group, access rights and inode (a file made anew would belong to the
// deleter and shut the others out for good).
#include <gtest/gtest.h>

#ifdef __linux__

#include <functional>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "entryfiles.h"
#include "records/recordfile.h"
#include "reports/marking.h"
#include "reports/reportdelete.h"
#include "sidefiles.h"
#include "tempdir.h"

using namespace horavia;
using horavia::test::entry;

namespace {

// Ids no account or group on this machine has, so the test acts as nobody real.
std::vector<uid_t> unusedUserIds(int howMany)
{
    std::vector<uid_t> ids;
    for (uid_t id = 61000; static_cast<int>(ids.size()) < howMany && id < 65000; ++id)
        if (!::getpwuid(id))
            ids.push_back(id);
    return ids;
}

gid_t unusedGroupId()
{
    for (gid_t id = 61000; id < 65000; ++id)
        if (!::getgrgid(id))
            return id;
    return 0;
}

// Runs `work` in a child process that is user `uid` with `gid` as its only group and the
// usual shared-folder umask; the child's exit code is 0 when `work` returned true.
int runAs(uid_t uid, gid_t gid, const std::function<bool()>& work)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::umask(002);
        const bool switched = ::setgroups(1, &gid) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0;
        ::_exit(!switched ? 2 : work() ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

struct FileOwnership {
    uid_t owner;
    gid_t group;
    mode_t mode;
    ino_t inode;
    bool operator==(const FileOwnership&) const = default;
};

FileOwnership identityOf(const std::filesystem::path& p)
{
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return {st.st_uid, st.st_gid, st.st_mode & 07777, st.st_ino};
}

} // namespace

TEST(SharedFolder, ADeletionAndAMarkingByOneUserLeaveTheFileToTheOthers)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as two users needs root";
    const std::vector<uid_t> users = unusedUserIds(2);
    const gid_t group = unusedGroupId();
    ASSERT_EQ(users.size(), 2u);
    ASSERT_NE(group, 0u);
    const uid_t userA = users[0], userB = users[1];

    // The folder belongs to the group and is writable by it, without the setgid bit that
    // would hand new files the folder's group by itself.
    test::TempDir base;
    const std::filesystem::path folder = base / "shared";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    ASSERT_EQ(::chown(folder.c_str(), 0, group), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0775), 0);
    const std::filesystem::path file = folder / "time01.hvt";

    // User A creates the entry file by posting four lines.
    ASSERT_EQ(runAs(userA, group,
                    [&] {
                        for (int i = 1; i <= 4; ++i)
                            if (appendRecord(file, entry(20050100 + i, 1, i, 45 * i)) != FileStatus::Ok)
                                return false;
                        return true;
                    }),
              0);
    const FileOwnership made = identityOf(file);
    EXPECT_EQ(made.owner, userA);
    EXPECT_EQ(made.group, group);
    EXPECT_EQ(made.mode, 0664u);

    // User B deletes the second line, then marks what is left.
    ASSERT_EQ(runAs(userB, group,
                    [&] {
                        return deleteEntryRecord(file, 2, [](const EntryRecord&) { return true; }).status ==
                               DeleteStatus::Deleted;
                    }),
              0);
    EXPECT_EQ(identityOf(file), made);
    ASSERT_EQ(runAs(userB, group,
                    [&] {
                        std::vector<EntryRecord> lines;
                        if (readAllRecords(file, lines) != FileStatus::Ok)
                            return false;
                        ReportGrid grid;
                        grid.beginReport();
                        for (std::size_t i = 0; i < lines.size(); ++i)
                            grid.addEntry(lines[i], static_cast<int>(i) + 1);
                        return markEntries(file, grid).status == MarkStatus::Marked;
                    }),
              0);
    EXPECT_EQ(identityOf(file), made);
    std::vector<std::filesystem::path> beside;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (!test::isSideFile(e.path()))
            beside.push_back(e.path());
    EXPECT_EQ(beside, std::vector<std::filesystem::path>{file});
    // The journal and the note stay, with nothing left to redo, in the data file's group and mode.
    std::filesystem::path journal = file;
    journal += ".hvj";
    EXPECT_FALSE(test::journalCommitted(journal));
    for (const char* side : {".hvj", ".hva"}) {
        std::filesystem::path p = file;
        p += side;
        const FileOwnership got = identityOf(p);
        EXPECT_EQ(got.group, group) << side;
        EXPECT_EQ(got.mode, 0664u) << side;
    }

    // User A can still open the file and post to it.
    ASSERT_EQ(runAs(userA, group, [&] { return appendRecord(file, entry(20050105, 1, 5, 225)) == FileStatus::Ok; }), 0);
    EXPECT_EQ(identityOf(file), made);
    std::vector<EntryRecord> lines;
    ASSERT_EQ(readAllRecords(file, lines), FileStatus::Ok);
    ASSERT_EQ(lines.size(), 4u);
    const std::vector<int> marked{lines[0].Marked, lines[1].Marked, lines[2].Marked, lines[3].Marked};
    EXPECT_EQ(marked, (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ(lines[1].EntryDate, entry(20050103, 1, 3, 135).EntryDate); // the second line went
}

#endif
