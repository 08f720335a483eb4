/*
 * Checks the daily automatic backup: whether a start of the program makes one, what it removes,
 * and what it reports. Each test sets up a data folder and a backup folder, turns the feature on
 * by saving settings into the data folder, and calls RunAutoBackup with a day of its own choosing,
 * so nothing depends on the clock. The settings file is the shared state: it holds the last day
 * made, and starts that run together compete for it. A day is noted only after its backup has
 * succeeded, so a failed start leaves the day open for the next.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "backup/autobackup.h"
#include "backup/backup.h"
#include "fileholder.h"
#include "records/recordfile.h"
#include "tempdir.h"
#include "zipfixture.h"

namespace fs = std::filesystem;
using namespace horavia;

namespace {

class AutoBackup : public ::testing::Test {
protected:
    test::TempDir root;
    fs::path data = root / "data";
    fs::path backups = root / "backups";

    void SetUp() override
    {
        fs::create_directory(data);
        fs::create_directory(backups);
        std::ofstream(data / "employ.dat", std::ios::binary) << std::string(40, 'e');
        std::ofstream(data / "time01.hvt", std::ios::binary) << std::string(460, 't');
    }
    // Saves through the same call the program uses. An ASSERT in here ends only this helper, not
    // the test that called it, so a failed save shows up first with its own message and then as
    // later mismatches.
    void turnOn(int keep = DefaultAutoBackupKeep)
    {
        AutoBackupSettings s;
        s.enabled = true;
        s.folder = backups.string();
        s.keep = keep;
        std::string error;
        ASSERT_EQ(SaveAutoBackupSettings(data, s, error), FileStatus::Ok) << error;
    }
    // Lists everything in the backup folder, not just automatic archives, so a stray or
    // half-written file also breaks the comparisons.
    std::vector<std::string> made() const { return test::filesIn(backups); }
    static std::string read(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

} // namespace

TEST(AutoBackupNames, OnlyThisFeaturesOwnArchivesAreRecognised)
{
    // Month and day are padded to two digits, so the names always carry eight digits and sort by
    // date as plain text.
    EXPECT_EQ(AutoBackupArchiveName(Date{2026, 1, 9}), "timesheets-auto-20260109.zip");
    for (const char* name : {"timesheets-auto-20260109.zip"})
        EXPECT_TRUE(IsAutoBackupArchiveName(name)) << name;
    // Near misses in each part of the name: seven digits, a letter among the digits, and extra
    // text before, after or in the middle. None of these may count as an automatic archive, since
    // old ones get deleted.
    for (const char* name : {"timesheets.zip", "timesheets-auto-2026019.zip", "timesheets-auto-20260109.zip.bak",
                             "timesheets-auto-2026010x.zip", "timesheets-before-restore-20260109.zip",
                             "my-timesheets-auto-20260109.zip", "timesheets-auto-20260109-2.zip"})
        EXPECT_FALSE(IsAutoBackupArchiveName(name)) << name;
}

TEST(AutoBackupNames, SettingsRoundTripAndKeepTheirDay)
{
    AutoBackupSettings s;
    s.enabled = true;
    s.folder = "/srv/Büro backups";
    s.keep = 30;
    s.lastMade = Date{2026, 12, 18};
    const std::string bytes = encode(s);
    // The encoded form has a fixed length whatever the folder's name, here one with a space and a
    // letter outside ASCII.
    ASSERT_EQ(bytes.size(), AutoBackupSettings::kLength);
    const AutoBackupSettings back = decodeAutoBackupSettings(bytes);
    EXPECT_TRUE(back.enabled);
    EXPECT_EQ(back.folder, s.folder);
    EXPECT_EQ(back.keep, 30);
    EXPECT_EQ(back.lastMade, s.lastMade);
    // Never made yet: no day.
    EXPECT_EQ(decodeAutoBackupSettings(encode(AutoBackupSettings{})).lastMade, Date{});
}

TEST_F(AutoBackup, NothingHappensUntilItIsTurnedOnAndNoFileIsMadeForIt)
{
    EXPECT_EQ(RunAutoBackup(data, Date{2026, 12, 18}).outcome, AutoBackupOutcome::Off);
    EXPECT_FALSE(fs::exists(data / AutoBackupSettingsName));
    AutoBackupSettings s;
    std::string error;
    // Having no settings file is the normal first state, not an error: reading gives Ok with the
    // defaults. The 14 below is written out so that a changed default is noticed.
    ASSERT_EQ(ReadAutoBackupSettings(data, s, error), FileStatus::Ok);
    EXPECT_FALSE(s.enabled);
    EXPECT_EQ(s.keep, 14);
    EXPECT_TRUE(made().empty());
}

TEST_F(AutoBackup, TheFirstStartOfADayMakesARestorableBackupAndLaterStartsDoNot)
{
    turnOn();
    const AutoBackupReport first = RunAutoBackup(data, Date{2026, 12, 18});
    ASSERT_EQ(first.outcome, AutoBackupOutcome::Made) << first.message;
    EXPECT_EQ(first.archive, backups / "timesheets-auto-20261218.zip");
    EXPECT_EQ(made(), std::vector<std::string>{"timesheets-auto-20261218.zip"});
    // The settings file is no data of the office: not in the backup.
    const fs::path check = root / "check";
    fs::create_directory(check);
    ASSERT_EQ(RestoreDataFiles(first.archive, check), ZipResult::Ok);
    EXPECT_EQ(test::filesIn(check), (std::vector<std::string>{"employ.dat", "time01.hvt"}));
    EXPECT_EQ(read(check / "time01.hvt"), read(data / "time01.hvt"));

    // The data grows after the archive was made, so a second backup on the same day would give
    // different bytes. The comparison further down therefore shows that the archive was not
    // rewritten, which the file name alone couldn't.
    const std::string archived = read(first.archive);
    std::ofstream(data / "time01.hvt", std::ios::app | std::ios::binary) << std::string(230, 'n');
    EXPECT_EQ(RunAutoBackup(data, Date{2026, 12, 18}).outcome, AutoBackupOutcome::AlreadyMade);
    // A machine whose clock is a day behind does not make one either.
    EXPECT_EQ(RunAutoBackup(data, Date{2026, 12, 17}).outcome, AutoBackupOutcome::AlreadyMade);
    EXPECT_EQ(made(), std::vector<std::string>{"timesheets-auto-20261218.zip"});
    EXPECT_EQ(read(first.archive), archived);
    EXPECT_EQ(RunAutoBackup(data, Date{2026, 12, 19}).outcome, AutoBackupOutcome::Made);
    EXPECT_EQ(made().size(), 2u);
}

// Another machine holds the settings while it decides: this start makes nothing and says
// nothing; once it lets go, the day is still to be made by whoever starts next.
TEST_F(AutoBackup, AStartWhileAnotherMachineDecidesMakesNone)
{
    turnOn();
    // No waiting for the held file, so the start gives up at once. The call returns the former
    // wait, which is put back below because other tests use the same setting.
    const auto wait = setOpenWait(std::chrono::milliseconds(0));
    {
        test::FileHolder other(data / AutoBackupSettingsName);
        ASSERT_TRUE(other.holding());
        const AutoBackupReport r = RunAutoBackup(data, Date{2026, 12, 18});
        EXPECT_EQ(r.outcome, AutoBackupOutcome::Busy);
        EXPECT_TRUE(r.message.empty());
        EXPECT_TRUE(made().empty());
    }
    setOpenWait(wait);
    EXPECT_EQ(RunAutoBackup(data, Date{2026, 12, 18}).outcome, AutoBackupOutcome::Made);
}

// Several starts at the same moment (each its own open of the settings, as separate machines
// are): exactly one makes the day's backup.
TEST_F(AutoBackup, StartsAtTheSameMomentMakeOneBackup)
{
    turnOn();
    // Atomic because the four threads count at the same time.
    std::atomic<int> madeCount{0}, otherCount{0};
    std::vector<std::thread> starts;
    for (int i = 0; i < 4; ++i)
        starts.emplace_back([&] {
            const AutoBackupOutcome o = RunAutoBackup(data, Date{2026, 12, 18}).outcome;
            (o == AutoBackupOutcome::Made ? madeCount : otherCount) += 1;
            // The losing starts may find the file held or the day already noted, depending on
            // timing. Failed or Off would be wrong in either case.
            EXPECT_TRUE(o == AutoBackupOutcome::Made || o == AutoBackupOutcome::AlreadyMade ||
                        o == AutoBackupOutcome::Busy);
        });
    for (std::thread& t : starts)
        t.join();
    EXPECT_EQ(madeCount, 1);
    EXPECT_EQ(otherCount, 3);
    EXPECT_EQ(made(), std::vector<std::string>{"timesheets-auto-20261218.zip"});
}

TEST_F(AutoBackup, TheFifteenthDayRemovesTheOldestAndNothingElse)
{
    turnOn();
    // Three files that are not automatic archives, one of them with the same beginning but no
    // date. They must neither be removed nor count towards the 14 kept.
    for (const char* name : {"timesheets.zip", "timesheets-before-restore-20261201.zip", "timesheets-auto-notes.zip"})
        std::ofstream(backups / name) << "the user's";
    for (int day = 1; day <= 14; ++day)
        ASSERT_EQ(RunAutoBackup(data, Date{2026, 12, day}).outcome, AutoBackupOutcome::Made) << day;
    EXPECT_EQ(made().size(), 14u + 3u);
    const AutoBackupReport fifteenth = RunAutoBackup(data, Date{2026, 12, 15});
    ASSERT_EQ(fifteenth.outcome, AutoBackupOutcome::Made);
    // With 14 kept, the archive of the 15th pushes out that of the 1st, so the folder holds 14
    // automatic archives and the 3 other files again.
    EXPECT_EQ(fifteenth.removed, std::vector<fs::path>{backups / "timesheets-auto-20261201.zip"});
    const auto names = made();
    EXPECT_EQ(names.size(), 14u + 3u);
    EXPECT_EQ(std::count(names.begin(), names.end(), "timesheets-auto-20261201.zip"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "timesheets-auto-20261215.zip"), 1);
    // Across a month's end the order is still by date.
    for (int day = 16; day <= 31; ++day)
        RunAutoBackup(data, Date{2026, 12, day});
    ASSERT_EQ(RunAutoBackup(data, Date{2027, 1, 1}).outcome, AutoBackupOutcome::Made);
    EXPECT_TRUE(fs::exists(backups / "timesheets-auto-20270101.zip"));
    // On 1 January the 14 newest are 19 to 31 December, which is 13, and 1 January itself. 18
    // December is therefore the latest one gone and 19 December the oldest one left.
    EXPECT_FALSE(fs::exists(backups / "timesheets-auto-20261218.zip"));
    EXPECT_TRUE(fs::exists(backups / "timesheets-auto-20261219.zip"));
    EXPECT_TRUE(fs::exists(backups / "timesheets.zip"));
}

// A missing folder, or one that will not take the archive: told, no half archive, no day
// noted, so the next start tries again.
TEST_F(AutoBackup, AFailureIsToldAndTheNextStartTriesAgain)
{
    turnOn();
    // Works only because the folder is still empty; fs::remove doesn't delete a folder with
    // contents.
    fs::remove(backups);
    const AutoBackupReport missing = RunAutoBackup(data, Date{2026, 12, 18});
    EXPECT_EQ(missing.outcome, AutoBackupOutcome::Failed);
    EXPECT_NE(missing.message.find(backups.string()), std::string::npos) << missing.message;
    EXPECT_NE(missing.message.find("tried again"), std::string::npos) << missing.message;

    fs::create_directory(backups);
    fs::create_directory(backups / "timesheets-auto-20261218.zip"); // in the archive's way, as a full disk is
    const AutoBackupReport refused = RunAutoBackup(data, Date{2026, 12, 18});
    EXPECT_EQ(refused.outcome, AutoBackupOutcome::Failed);
    EXPECT_NE(refused.message.find("could not be written"), std::string::npos) << refused.message;

    fs::remove(backups / "timesheets-auto-20261218.zip");
    // The same day as both failures, so neither of them can have noted it as made.
    EXPECT_EQ(RunAutoBackup(data, Date{2026, 12, 18}).outcome, AutoBackupOutcome::Made);
    EXPECT_EQ(made(), std::vector<std::string>{"timesheets-auto-20261218.zip"});
}

// Saving the user's choice keeps the day another machine noted meanwhile.
TEST_F(AutoBackup, SavingTheSettingsKeepsTheDayMark)
{
    turnOn();
    ASSERT_EQ(RunAutoBackup(data, Date{2026, 12, 18}).outcome, AutoBackupOutcome::Made);
    AutoBackupSettings s;
    std::string error;
    ASSERT_EQ(ReadAutoBackupSettings(data, s, error), FileStatus::Ok);
    s.keep = 5;
    // Stands for settings that were read before the backup was noted. Saving must take the user's
    // choices from here but the day from the file, or the next start would make a second backup
    // for 18 December.
    s.lastMade = {};
    ASSERT_EQ(SaveAutoBackupSettings(data, s, error), FileStatus::Ok);
    EXPECT_EQ(RunAutoBackup(data, Date{2026, 12, 18}).outcome, AutoBackupOutcome::AlreadyMade);
    ASSERT_EQ(ReadAutoBackupSettings(data, s, error), FileStatus::Ok);
    EXPECT_EQ(s.keep, 5);
    EXPECT_EQ(s.lastMade, (Date{2026, 12, 18}));
}
