// The toolkit-free halves of the shared form helpers.
#include <gtest/gtest.h>

#include "records/formhelpers.h"
#include "tempdir.h"

#ifdef _WIN32
#include <windows.h>
#endif

using namespace horavia;

// Checks helpers that answer with plain values: a version name, a window position, whether a file
// exists, and lists of menu changes. Inputs are passed in as numbers, paths or a ProgramState, so
// no form has to be shown. The menu tests compare whole lists, which makes the order of the
// changes part of what is checked.
TEST(WindowsVersionName, Table)
{
    const struct {
        int platform, major, minor;
        const char* name;
    } cases[] = {
        {1, 4, 0, "Windows 95"},      {1, 4, 10, "Windows 98"},     {1, 4, 90, "Windows Millennium"},
        {1, 4, 3, ""},                {1, 7, 0, "Windows 95"},      {2, 3, 51, "Windows NT 3.51"},
        {2, 4, 0, "Windows NT 4.0"},  {2, 5, 0, "Windows 2000"},    {2, 5, 1, "Windows XP"},
        {2, 5, 2, "Windows XP"},      {2, 6, 0, "Windows Vista"},   {2, 6, 1, "Windows 7"},
        {2, 6, 2, "Windows 7"},       {2, 6, 3, "Windows 7"},       {2, 10, 0, ""},
        {2, 2, 0, ""},                {0, 3, 10, "Failed"},         {3, 10, 0, "Failed"},
    };
    // The platform number decides first: 0 and 3 give "Failed" whatever follows. Under 1 and 2 a
    // version without a name gives an empty string, as 4.3 does under platform 1.
    for (const auto& c : cases)
        EXPECT_EQ(WindowsVersionName(c.platform, c.major, c.minor), c.name)
            << c.platform << ' ' << c.major << '.' << c.minor;
}

TEST(WindowsVersionName, OfTheRunningSystem)
{
    const std::string name = WindowsVersionName();
    EXPECT_NE(name, "Failed");
#ifndef _WIN32
    // Not asserted on Windows, where a version outside the table, such as 10.0, gives an empty
    // name.
    EXPECT_FALSE(name.empty()); // the system's own name for the about box
#endif
}

TEST(CentrePosition, SlightlyAboveAndLeftOfCentre)
{
    const Position p = CentrePosition(15360, 11520, 4800, 3600);
    EXPECT_EQ(p.left, 15360 / 2 - 4800 / 2 - 50);
    EXPECT_EQ(p.top, 11520 / 2 - 3600 / 2 - 600);
    // A window larger than the screen goes to negative coordinates; nothing clamps it.
    const Position big = CentrePosition(9600, 7200, 12000, 9000);
    // 9600 / 2 - 12000 / 2 - 50 = -1250, and for the top 7200 / 2 - 9000 / 2 - 600 = -1500.
    EXPECT_EQ(big.left, -1250);
    EXPECT_EQ(big.top, -1500);
}

TEST(FileExists, OnlyExistingFilesCount)
{
    test::TempDir dir;
    dir.writeFile("timesheets.zip", "PK");
    dir.writeFile(".hidden.dat", "x");
#ifdef _WIN32
    // A leading dot does not hide a file on Windows, so the attributes are set there to test the
    // same case.
    SetFileAttributesW((dir / ".hidden.dat").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
#endif
    std::filesystem::create_directory(dir / "folder");

    EXPECT_TRUE(FileExists(dir / "timesheets.zip"));
    EXPECT_TRUE(FileExists(dir / ".hidden.dat"));
    EXPECT_FALSE(FileExists(dir / "folder"));
    EXPECT_FALSE(FileExists(dir / "missing.zip"));
    EXPECT_FALSE(FileExists(dir / "missing" / "timesheets.zip"));
    EXPECT_FALSE(FileExists(""));
    // Comes last because the bare name below is found only relative to the current directory.
    dir.enter();
    EXPECT_TRUE(FileExists("timesheets.zip"));
}

namespace {

// Gives every name the same flag and keeps the order given, so a missing, extra or misplaced entry
// fails the comparison.
std::vector<MenuChange> all(bool enabled, std::initializer_list<const char*> names)
{
    std::vector<MenuChange> out;
    for (const char* n : names)
        out.push_back({n, enabled});
    return out;
}

} // namespace

TEST(Menus, LockDisablesInOrderButKeepsTheActiveFormsRefresh)
{
    ProgramState state;
    state.ActiveEntryForm = EntryFormKind::None;
    EXPECT_EQ(LockMenus(state), all(false, {"MenuReports", "MenuRefresh", "mnuInvoiceRefresh", "mnuBackup",
                                            "mnuRestore", "mnuPostTimeSheet", "mnuPostInvoice"}));
    // The active form's refresh is left out of the list, not listed as enabled: MenuRefresh for a
    // timesheet, mnuInvoiceRefresh for an invoice.
    state.ActiveEntryForm = EntryFormKind::Timesheet;
    EXPECT_EQ(LockMenus(state), all(false, {"MenuReports", "mnuInvoiceRefresh", "mnuBackup", "mnuRestore",
                                            "mnuPostTimeSheet", "mnuPostInvoice"}));
    state.ActiveEntryForm = EntryFormKind::Invoice;
    EXPECT_EQ(LockMenus(state), all(false, {"MenuReports", "MenuRefresh", "mnuBackup", "mnuRestore",
                                            "mnuPostTimeSheet", "mnuPostInvoice"}));
}

TEST(Menus, UnlockEnablesInOrderAndLeavesReportsOffWhenPersonalised)
{
    ProgramState state;
    state.ActiveEntryForm = EntryFormKind::Timesheet; // makes no difference here
    // MnuHelp is enabled here although the lock lists above do not contain it.
    EXPECT_EQ(UnlockMenus(state), all(true, {"MenuReports", "MenuRefresh", "mnuInvoiceRefresh", "MnuHelp",
                                             "mnuBackup", "mnuRestore", "mnuPostTimeSheet", "mnuPostInvoice"}));
    state.PersonalisedEmployee = "Murphy, J";
    // MenuReports is absent, not listed as disabled, so a preceding lock stays in force for it.
    EXPECT_EQ(UnlockMenus(state), all(true, {"MenuRefresh", "mnuInvoiceRefresh", "MnuHelp", "mnuBackup",
                                             "mnuRestore", "mnuPostTimeSheet", "mnuPostInvoice"}));
}
