// Two real user accounts sharing one data folder, as offices keep it on a file server: each
// account posts, reports, deletes, marks and restores after the other, and recovers what the
// other left when it was killed part-way, in the three kinds of folder offices set up: a
// group folder without the setgid bit, one with it, and a sticky folder open to everyone.
// Whatever one account leaves beside a data file (append note, journal) must not shut the
// other out of that file, and a change of the data file's group or mode by the admin must
// reach whatever is kept beside it.
//
// Needs root to make the accounts; without it every case is skipped with a line saying so.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "accountsteps.h"
#include "backup/backup.h"
#include "faultlines.h"
#include "records/records.h"
#include "tempdir.h"
#include "twoaccounts.h"

namespace fs = std::filesystem;
using namespace horavia;
using test::Account;
using test::ChildResult;
using test::LineId;
using namespace horavia::test::steps;

namespace {

constexpr mode_t kUserMask = 022; // a Debian account's default

struct FolderKind {
    const char* name;
    mode_t mode;      // the folder's
    bool groupFolder; // belongs to the shared group; else to root and open to everyone
    mode_t dataMode;  // of the data files the admin puts in it
};

void PrintTo(const FolderKind& kind, std::ostream* os)
{
    *os << kind.name;
}

const FolderKind kKinds[] = {
    {"GroupFolder", 0770, true, 0660},
    {"SetgidGroupFolder", 02770, true, 0660},
    {"StickyWorldFolder", 01777, false, 0666},
};

std::vector<Line> unmarked(const std::vector<Line>& lines)
{
    std::vector<Line> out;
    for (const Line& l : lines)
        if (!l.marked)
            out.push_back(l);
    return out;
}

void erase(std::vector<Line>& lines, int writer, int line)
{
    std::erase_if(lines, [&](const Line& l) { return l.writer == writer && l.line == line; });
}

void mark(std::vector<Line>& lines, int writer, int line)
{
    for (Line& l : lines)
        l.marked |= l.writer == writer && l.line == line;
}

std::string readBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The entry file as the disk holds it, read past the program: an open by root would settle
// what the accounts left and hide whatever shuts them out.
std::string onDisk(const fs::path& file)
{
    const std::string bytes = readBytes(file);
    std::vector<Line> lines;
    for (std::size_t at = 0; at + EntryRecord::kLength <= bytes.size(); at += EntryRecord::kLength) {
        const EntryRecord r = decodeEntry(std::string_view(bytes).substr(at, EntryRecord::kLength));
        const LineId id = test::identify(r);
        lines.push_back({id.writer, id.line, r.Marked != 0});
    }
    const std::size_t torn = bytes.size() % EntryRecord::kLength;
    return describe(lines) + (torn ? " +" + std::to_string(torn) + " torn bytes" : "");
}

std::string entries(int writer, int count)
{
    std::string bytes;
    for (int n = 1; n <= count; ++n)
        bytes += encode(test::faultLine(writer, n));
    return bytes;
}

std::string names(int count)
{
    std::string bytes;
    for (int n = 1; n <= count; ++n)
        bytes += encode(NameRecord{"Client " + std::to_string(n), std::int16_t(n)});
    return bytes;
}

// ---- The folder and the two accounts ----

class SharedFolder : public testing::TestWithParam<FolderKind> {
protected:
    void SetUp() override
    {
        std::string why;
        m_accounts = test::sharingAccounts(why);
        if (!m_accounts) {
            if (::geteuid() != 0) {
                std::printf("%s\n", why.c_str());
                GTEST_SKIP() << why;
            }
            FAIL() << why;
        }
        // The accounts must reach the folder: the base is root's, open for traversal.
        ASSERT_FALSE(m_base.path().empty());
        ASSERT_EQ(::chmod(m_base.path().c_str(), 0755), 0);
        m_folder = m_base / "shared";
        fs::create_directory(m_folder);
        ASSERT_EQ(::chown(m_folder.c_str(), 0, GetParam().groupFolder ? m_accounts->shared : 0), 0);
        ASSERT_EQ(::chmod(m_folder.c_str(), GetParam().mode), 0);
    }

    const Account& a() const { return m_accounts->a; }
    const Account& b() const { return m_accounts->b; }
    fs::path file() const { return m_folder / kEntryFile; }

    // What the admin puts in: six lines, a client list, both the shared group's.
    void seed()
    {
        std::ofstream(file(), std::ios::binary) << entries(9, 6);
        std::ofstream(m_folder / kListFile, std::ios::binary) << names(5);
        for (const fs::path& p : {file(), m_folder / kListFile}) {
            ASSERT_EQ(::chown(p.c_str(), 0, m_accounts->shared), 0);
            ASSERT_EQ(::chmod(p.c_str(), GetParam().dataMode), 0);
        }
        m_expected.clear();
        for (int n = 1; n <= 6; ++n)
            m_expected.push_back({9, n});
    }

    // A backup of four other lines and the client list, readable by everyone.
    fs::path makeArchive()
    {
        const fs::path source = m_base / "backup";
        fs::create_directory(source);
        std::ofstream(source / kEntryFile, std::ios::binary) << entries(8, 4);
        std::ofstream(source / kListFile, std::ios::binary) << names(7);
        const fs::path archive = m_base / "timesheets.zip";
        EXPECT_EQ(BackupDataFiles(archive, source), ZipResult::Ok);
        EXPECT_EQ(::chmod(archive.c_str(), 0644), 0);
        return archive;
    }

    // `who` does `work` in a child; the result tells who did what when it fails.
    testing::AssertionResult did(const Account& who, const std::string& what,
                                 const std::function<ChildResult()>& work, std::string* text = nullptr)
    {
        const test::ChildEnd end = test::runAs(who, m_accounts->shared, kUserMask, work);
        if (text)
            *text = end.result.text;
        if (end.signal)
            return testing::AssertionFailure() << who.name << " " << what << ": killed by signal " << end.signal;
        if (!end.result.ok)
            return testing::AssertionFailure() << who.name << " " << what << ": " << end.result.text;
        return testing::AssertionSuccess();
    }

    // `who` runs the report and sees every unmarked line the file should hold.
    testing::AssertionResult reportsAll(const Account& who, const std::string& when)
    {
        std::string seen;
        if (testing::AssertionResult r = did(who, "reporting " + when, [&] { return report(m_folder); }, &seen); !r)
            return r;
        const std::string wanted = describe(unmarked(m_expected));
        if (seen != wanted)
            return testing::AssertionFailure()
                   << who.name << " reporting " << when << " saw \"" << seen << "\", not \"" << wanted << "\"";
        return testing::AssertionSuccess();
    }

    // `who` is killed at `at` in kill step `step`; what it left is in place.
    testing::AssertionResult killed(const Account& who, int step, KillAt at)
    {
        const test::ChildEnd end =
            test::runAs(who, m_accounts->shared, kUserMask, [&] { return killedIn(m_folder, step, at); });
        if (end.signal != SIGKILL)
            return testing::AssertionFailure() << who.name << " was not killed in step " << step << ": "
                                               << end.result.text;
        const fs::path left = m_folder / (std::string(kEntryFile) + (at == KillAt::JournalInPlace ? ".hvj" : ".hva"));
        if (!fs::exists(left))
            return testing::AssertionFailure() << who.name << " was killed without " << left.filename() << " in place";
        return testing::AssertionSuccess();
    }

    void expectOnDisk() { EXPECT_EQ(onDisk(file()), describe(m_expected)); }

    const test::TwoAccounts* m_accounts = nullptr;
    test::TempDir m_base{test::TempDir::quickBase()};
    fs::path m_folder;
    std::vector<Line> m_expected;
};

TEST_P(SharedFolder, EachPostsAfterTheOtherAndReportsTheOthersLines)
{
    seed();
    ASSERT_TRUE(did(a(), "posting first", [&] { return post(m_folder, 1, 1); }));
    m_expected.push_back({1, 1});
    ASSERT_TRUE(reportsAll(b(), "after the other's post"));
    ASSERT_TRUE(did(b(), "posting after the other", [&] { return post(m_folder, 2, 1); }));
    m_expected.push_back({2, 1});
    ASSERT_TRUE(reportsAll(a(), "after the other's post"));
    ASSERT_TRUE(did(a(), "posting after the other", [&] { return post(m_folder, 1, 2); }));
    ASSERT_TRUE(did(b(), "posting after the other", [&] { return post(m_folder, 2, 2); }));
    m_expected.push_back({1, 2});
    m_expected.push_back({2, 2});
    expectOnDisk();
}

TEST_P(SharedFolder, EachDeletesALineAfterTheOthersPostAndDeletion)
{
    seed();
    ASSERT_TRUE(did(a(), "posting first", [&] { return post(m_folder, 1, 1); }));
    m_expected.push_back({1, 1});
    ASSERT_TRUE(did(b(), "deleting after the other's post", [&] { return deleteLine(m_folder, 9, 2); }));
    erase(m_expected, 9, 2);
    ASSERT_TRUE(did(a(), "deleting after the other's deletion", [&] { return deleteLine(m_folder, 1, 1); }));
    erase(m_expected, 1, 1);
    ASSERT_TRUE(did(b(), "posting after the other's deletion", [&] { return post(m_folder, 2, 1); }));
    m_expected.push_back({2, 1});
    ASSERT_TRUE(did(a(), "deleting after the other's post", [&] { return deleteLine(m_folder, 2, 1); }));
    erase(m_expected, 2, 1);
    ASSERT_TRUE(reportsAll(b(), "after the other's deletion"));
    expectOnDisk();
}

TEST_P(SharedFolder, EachMarksALineAfterTheOthersPostAndMarking)
{
    seed();
    ASSERT_TRUE(did(a(), "posting first", [&] { return post(m_folder, 1, 1); }));
    m_expected.push_back({1, 1});
    ASSERT_TRUE(did(b(), "marking after the other's post", [&] { return markLine(m_folder, 1, 1); }));
    mark(m_expected, 1, 1);
    ASSERT_TRUE(did(a(), "marking after the other's marking", [&] { return markLine(m_folder, 9, 3); }));
    mark(m_expected, 9, 3);
    ASSERT_TRUE(did(b(), "posting after the other's marking", [&] { return post(m_folder, 2, 1); }));
    m_expected.push_back({2, 1});
    ASSERT_TRUE(did(a(), "marking after the other's post", [&] { return markLine(m_folder, 2, 1); }));
    mark(m_expected, 2, 1);
    ASSERT_TRUE(reportsAll(b(), "after the other's marking"));
    expectOnDisk();
}

TEST_P(SharedFolder, EachRestoresABackupAfterTheOthersPostAndRestore)
{
    seed();
    const fs::path archive = makeArchive();
    const auto restored = [&] {
        m_expected.clear();
        for (int n = 1; n <= 4; ++n)
            m_expected.push_back({8, n});
    };
    ASSERT_TRUE(did(a(), "posting first", [&] { return post(m_folder, 1, 1); }));
    // A restore that fails part-way must still leave each file old or new, whole.
    const auto leftOnDisk = [&] {
        return "; left on disk: " + onDisk(file()) + ", " + std::to_string(readBytes(m_folder / kListFile).size() / 32) +
               " clients";
    };
    ASSERT_TRUE(did(b(), "restoring after the other's post", [&] { return restore(archive, m_folder); }))
        << leftOnDisk();
    restored();
    ASSERT_TRUE(reportsAll(a(), "after the other's restore"));
    ASSERT_TRUE(did(a(), "posting after the other's restore", [&] { return post(m_folder, 1, 2); }));
    ASSERT_TRUE(did(a(), "restoring after its own post", [&] { return restore(archive, m_folder); })) << leftOnDisk();
    ASSERT_TRUE(did(b(), "restoring after the other's restore", [&] { return restore(archive, m_folder); }))
        << leftOnDisk();
    ASSERT_TRUE(did(a(), "posting after the other's restore", [&] { return post(m_folder, 1, 3); }));
    restored();
    m_expected.push_back({1, 3});
    ASSERT_TRUE(reportsAll(b(), "after the other's post"));
    expectOnDisk();
    EXPECT_EQ(readBytes(m_folder / kListFile), names(7));
}

// The kill suite's steps 3 (delete the first line) and 2 (mark every line), each killed with
// its journal complete and the file not yet changed: the other account's next open finishes it.
TEST_P(SharedFolder, EachRecoversAfterTheOtherIsKilledMidRewrite)
{
    seed();
    ASSERT_TRUE(did(a(), "posting first", [&] { return post(m_folder, 1, 1); }));
    m_expected.push_back({1, 1});
    ASSERT_TRUE(killed(a(), 3, KillAt::JournalInPlace));
    expectOnDisk(); // not changed yet
    erase(m_expected, 9, 1);
    ASSERT_TRUE(reportsAll(b(), "after the other was killed deleting"));
    ASSERT_TRUE(did(b(), "posting after the other was killed deleting", [&] { return post(m_folder, 2, 1); }));
    m_expected.push_back({2, 1});
    ASSERT_TRUE(killed(b(), 2, KillAt::JournalInPlace));
    for (Line& l : m_expected)
        l.marked = true;
    ASSERT_TRUE(reportsAll(a(), "after the other was killed marking"));
    ASSERT_TRUE(did(a(), "posting after the other was killed marking", [&] { return post(m_folder, 1, 2); }));
    m_expected.push_back({1, 2});
    ASSERT_TRUE(did(b(), "deleting after recovering", [&] { return deleteLine(m_folder, 1, 2); }));
    erase(m_expected, 1, 2);
    expectOnDisk();
}

// The kill suite's posting steps (a line of writer 1), killed once the note is written down
// and the line written, before its flush: the line is whole, and the other's open keeps it.
TEST_P(SharedFolder, EachRecoversAfterTheOtherIsKilledMidPost)
{
    seed();
    ASSERT_TRUE(killed(a(), 0, KillAt::NoteInPlace));
    m_expected.push_back({1, 1});
    ASSERT_TRUE(reportsAll(b(), "after the other was killed posting"));
    ASSERT_TRUE(did(b(), "posting after the other was killed posting", [&] { return post(m_folder, 2, 1); }));
    m_expected.push_back({2, 1});
    ASSERT_TRUE(killed(b(), 1, KillAt::NoteInPlace));
    m_expected.push_back({1, 2});
    ASSERT_TRUE(reportsAll(a(), "after the other was killed posting"));
    ASSERT_TRUE(did(a(), "deleting after the other was killed posting", [&] { return deleteLine(m_folder, 2, 1); }));
    erase(m_expected, 2, 1);
    ASSERT_TRUE(did(b(), "posting after the other's deletion", [&] { return post(m_folder, 2, 2); }));
    m_expected.push_back({2, 2});
    expectOnDisk();
}

// A makes the entry file by posting to it (0644 under its mask); B may not write it until the
// admin gives the file to the shared group, or to everyone in the open folder. From then on
// B's posts go in, though A made what is kept beside the file while it was A's alone.
TEST_P(SharedFolder, AModeChangeByTheAdminLetsTheOtherPost)
{
    ASSERT_TRUE(did(a(), "posting first", [&] { return post(m_folder, 1, 1); }));
    m_expected.push_back({1, 1});
    struct stat st {};
    ASSERT_EQ(::stat(file().c_str(), &st), 0);
    ASSERT_EQ(st.st_mode & 07777, 0644u);
    ASSERT_FALSE(did(b(), "posting before the change", [&] { return post(m_folder, 2, 1); }))
        << "the other account could post to a file it may not write";

    if (GetParam().groupFolder) {
        ASSERT_EQ(::chown(file().c_str(), static_cast<uid_t>(-1), m_accounts->shared), 0);
        ASSERT_EQ(::chmod(file().c_str(), 0664), 0);
        ASSERT_TRUE(did(b(), "posting after the admin's change", [&] { return post(m_folder, 2, 1); }));
    } else {
        ASSERT_EQ(::chmod(file().c_str(), 0666), 0);
        // In a sticky folder no one but A may replace what A keeps beside the file, so B may
        // be refused until A's next use brings that to the file's mode; but only with a
        // message naming it, and B can still read the file meanwhile.
        std::string said;
        if (!did(b(), "posting after the admin's change", [&] { return post(m_folder, 2, 1); }, &said)) {
            EXPECT_NE(said.find(std::string(kEntryFile) + ".hv"), std::string::npos) << said;
            ASSERT_TRUE(reportsAll(b(), "while its posts are refused"));
            ASSERT_TRUE(did(a(), "posting after the admin's change", [&] { return post(m_folder, 1, 3); }));
            m_expected.push_back({1, 3});
            ASSERT_TRUE(did(b(), "posting after the other's next post", [&] { return post(m_folder, 2, 1); }));
        }
    }
    m_expected.push_back({2, 1});
    ASSERT_TRUE(reportsAll(b(), "after its post"));
    ASSERT_TRUE(did(a(), "posting after the other", [&] { return post(m_folder, 1, 2); }));
    m_expected.push_back({1, 2});
    ASSERT_TRUE(did(b(), "deleting after the other's post", [&] { return deleteLine(m_folder, 1, 1); }));
    erase(m_expected, 1, 1);
    expectOnDisk();
}

INSTANTIATE_TEST_SUITE_P(TwoAccounts, SharedFolder, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<FolderKind>& info) { return std::string(info.param.name); });

} // namespace
