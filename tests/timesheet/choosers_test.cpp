/*
 * Tests how the four chooser lists are filled from record files in the current directory, and how
 * the jobs and one employee's rate are read again later. The fixture enters a fresh folder and
 * appends known records. Record numbers follow the order of writing, and the expected items carry
 * those numbers wherever sorting puts them.
 */
#include <gtest/gtest.h>

#include "fileholder.h"
#include "records/itemtext.h"
#include "records/recordfile.h"
#include "tempdir.h"
#include "timesheet/choosers.h"

using namespace horavia;

namespace {

void writeNames(const std::filesystem::path& file, const std::vector<std::string>& names)
{
    // A failed ASSERT leaves only this helper; the caller carries on.
    for (const auto& n : names)
        ASSERT_EQ(appendRecord(file, NameRecord{n, 0}), FileStatus::Ok);
}

void writeEmployees(const std::filesystem::path& file, const std::vector<std::pair<std::string, double>>& people)
{
    for (const auto& [name, rate] : people)
        ASSERT_EQ(appendRecord(file, EmployeeRecord{name, Currency::fromDouble(rate), 0}), FileStatus::Ok);
}

class ChoosersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The files below are named without a folder, so this must come before the first write.
        dir.enter();
        writeNames("clients.dat", {"zeta plc", "Acme Ltd", "beta"});
        writeNames("category.dat", {"Tax", "audit"});
        writeEmployees("employ.dat", {{"Murphy", 45}, {"  Byrne ", 37.5}, {"byrne", 20}});
        writeNames("jobnames.dat", {"VAT J/F", "Accts y/e"});
    }
    test::TempDir dir;
    ProgramState state;
};

} // namespace

TEST_F(ChoosersTest, ItemsSortedIgnoringCaseWithNoJobFirst)
{
    const LoadedChoosers loaded = LoadChoosers(state);
    ASSERT_EQ(loaded.status, FileStatus::Ok);
    EXPECT_EQ(loaded.items.clients,
              (std::vector<std::string>{ItemText("Acme Ltd", 2), ItemText("beta", 3), ItemText("zeta plc", 1)}));
    EXPECT_EQ(loaded.items.categories, (std::vector<std::string>{ItemText("audit", 2), ItemText("Tax", 1)}));
    // The padded name is shown trimmed. The two names that differ only in case are expected in
    // record order, 2 before 3.
    EXPECT_EQ(loaded.items.employees,
              (std::vector<std::string>{ItemText("Byrne", 2), ItemText("byrne", 3), ItemText("Murphy", 1)}));
    EXPECT_EQ(loaded.items.jobs,
              (std::vector<std::string>{" N/A", ItemText("Accts y/e", 2), ItemText("VAT J/F", 1)}));
    EXPECT_EQ(ItemNumber(loaded.items.jobs.front()), 0);
}

TEST_F(ChoosersTest, APersonalisedMachineSeesOnlyItsEmployeeByExactName)
{
    // Padded to 30 characters: trailing spaces do not spoil the match, but case does, so record 3,
    // "byrne", is left out.
    state.PersonalisedEmployee = "Byrne" + std::string(25, ' ');
    EXPECT_EQ(LoadChoosers(state).items.employees, (std::vector<std::string>{ItemText("Byrne", 2)}));

    state.PersonalisedEmployee = "Nobody";
    const LoadedChoosers loaded = LoadChoosers(state);
    EXPECT_TRUE(loaded.items.employees.empty());
    EXPECT_EQ(loaded.items.clients.size(), 3u);
}

TEST(Choosers, AnEmptyDataFolderGetsFourEmptyListFiles)
{
    test::TempDir dir;
    dir.enter();
    const LoadedChoosers loaded = LoadChoosers(ProgramState{});
    EXPECT_EQ(loaded.status, FileStatus::Ok);
    EXPECT_EQ(loaded.items.jobs, std::vector<std::string>{" N/A"});
    // Loading creates the missing files, each zero bytes long.
    for (const char* f : {"clients.dat", "category.dat", "employ.dat", "jobnames.dat"}) {
        ASSERT_TRUE(std::filesystem::exists(dir / f)) << f;
        EXPECT_EQ(std::filesystem::file_size(dir / f), 0u) << f;
    }
}

TEST_F(ChoosersTest, AListHeldByAnotherMachineStopsTheFillingAsInUse)
{
    // The holder is a local, so it lets go before the fixture's folder is removed.
    test::FileHolder holder(dir / "employ.dat");
    ASSERT_TRUE(holder.holding());
    const LoadedChoosers loaded = LoadChoosers(state);
    EXPECT_EQ(loaded.status, FileStatus::InUse);
    EXPECT_EQ(loaded.items.clients.size(), 3u); // read before the held file
    // Not even the " N/A" item is there, since filling stopped at employ.dat.
    EXPECT_TRUE(loaded.items.jobs.empty());
}

TEST_F(ChoosersTest, RefreshJobsAndTheRateReadAtChoosing)
{
    writeNames("jobnames.dat", {"Audit 2024"});
    // Two jobs from SetUp, the one just added and " N/A" make four.
    EXPECT_EQ(RefreshJobs()->size(), 4u);
    EXPECT_EQ(readEmployeeRate(2).rate, Currency::fromDouble(37.5));
    // There are only three employees. A number past the end is Failed, distinct from the InUse
    // expected below.
    EXPECT_EQ(readEmployeeRate(9).status, FileStatus::Failed);

    test::FileHolder holder(dir / "jobnames.dat");
    ASSERT_TRUE(holder.holding());
    EXPECT_FALSE(RefreshJobs().has_value()); // the chooser keeps what it shows
    test::FileHolder employees(dir / "employ.dat");
    EXPECT_EQ(readEmployeeRate(1).status, FileStatus::InUse);
}
