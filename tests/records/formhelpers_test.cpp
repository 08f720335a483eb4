#include <gtest/gtest.h>

#include "records/formhelpers.h"
#include "tempdir.h"

using namespace horavia;

TEST(WindowsVersionName, VersionTable)
{
    const struct {
        int platform, major, minor;
        const char* name;
    } rows[] = {
        {1, 4, 0, "Windows 95"},      {1, 4, 10, "Windows 98"},    {1, 4, 90, "Windows Millennium"},
        {1, 4, 3, ""},                {2, 3, 51, "Windows NT 3.51"}, {2, 4, 0, "Windows NT 4.0"},
        {2, 5, 0, "Windows 2000"},    {2, 5, 1, "Windows XP"},     {2, 5, 2, "Windows XP"},
        {2, 6, 0, "Windows Vista"},   {2, 6, 1, "Windows 7"},      {2, 6, 2, "Windows 7"},
        {2, 10, 0, ""},               {0, 6, 0, "Failed"},         {3, 5, 0, "Failed"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(WindowsVersionName(r.platform, r.major, r.minor), r.name)
            << r.platform << " " << r.major << "." << r.minor;
    // The running system never passes for Vista, so the administrator-rights test cannot fire here.
    EXPECT_NE(WindowsVersionName(), "Windows Vista");
}

TEST(FileExists, OnlyExistingFilesCountAndFailuresAreMissing)
{
    test::TempDir dir;
    dir.writeFile(".hidden.zip", "");
    dir.writeFile("timesheets.zip", "x");
    EXPECT_TRUE(FileExists(dir / "timesheets.zip"));
    EXPECT_TRUE(FileExists(dir / ".hidden.zip"));
    EXPECT_FALSE(FileExists(dir / "missing.zip"));
    EXPECT_FALSE(FileExists(dir.path()));
    EXPECT_FALSE(FileExists(dir / "timesheets.zip" / "inside"));
    EXPECT_FALSE(FileExists(""));
}

TEST(MenuRules, LockAndUnlockInTheirOrder)
{
    ProgramState state;
    state.ActiveEntryForm = EntryFormKind::Invoice;
    const std::vector<MenuChange> lock = {{"MenuReports", false}, {"MenuRefresh", false}, {"mnuBackup", false},
                                          {"mnuRestore", false},  {"mnuPostTimeSheet", false},
                                          {"mnuPostInvoice", false}};
    EXPECT_EQ(LockMenus(state), lock);

    state.PersonalisedEmployee = "Murphy, J";
    const std::vector<MenuChange> unlock = {{"MenuRefresh", true}, {"mnuInvoiceRefresh", true}, {"MnuHelp", true},
                                            {"mnuBackup", true},   {"mnuRestore", true},        {"mnuPostTimeSheet", true},
                                            {"mnuPostInvoice", true}};
    EXPECT_EQ(UnlockMenus(state), unlock);
}
