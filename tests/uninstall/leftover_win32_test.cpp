// An uninstall under Wine whose script names what cannot be removed: a file another process holds
// open, a registry key whose security forbids deleting it, and a folder that still holds a file the
// script does not name. The closing message names each of them with why, instead of the script's
// claim of a removal; a removal that leaves nothing keeps the script's own message.

#include "platform_win32.h"
#include "recordingplatform.h"
#include "uninstaller.h"
#include "win32testsupport.h"

#include <aclapi.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace horavia::uninstall;
using namespace horavia::uninstall::test;
using testing::HasSubstr;

namespace {

// The real Win32 layer running as the working copy in a temporary folder of the test's own.
class WorkingCopyPlatform : public Win32Platform {
public:
    std::string work;
    std::string programPath() override { return work + "QVUninstall.exe"; }
    std::string tempPath() override { return work; }
    bool startHidden(const std::string&) override { return true; } // the clean-up batch is not the point here
};

// Denies everyone the right to delete the key (and so the key itself cannot go), as a key set up by
// another administrator or locked by policy would.
bool forbidDeleting(const std::string& key)
{
    HKEY handle;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, WRITE_DAC | READ_CONTROL, &handle) != ERROR_SUCCESS)
        return false;
    EXPLICIT_ACCESS_A deny = {};
    char everyone[] = "EVERYONE";
    BuildExplicitAccessWithNameA(&deny, everyone, DELETE, DENY_ACCESS, NO_INHERITANCE);
    PACL acl = nullptr;
    bool done = SetEntriesInAclA(1, &deny, nullptr, &acl) == ERROR_SUCCESS
        && SetSecurityInfo(handle, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr, acl, nullptr)
            == ERROR_SUCCESS;
    LocalFree(acl);
    RegCloseKey(handle);
    return done;
}

void allowDeleting(const std::string& key)
{
    HKEY handle;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, WRITE_DAC, &handle) != ERROR_SUCCESS)
        return;
    SetSecurityInfo(handle, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION,
                    nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(handle);
}

struct Installed {
    TempFolder root;
    std::string install = root / "Example App";
    std::string work = root / "work\\";
    std::string registry = "Software\\" + uniqueName("HoraviaLeftover");
    ScriptedUi ui;

    Installed()
    {
        makeFolder(install);
        makeFolder(install + "\\data");
        makeFolder(work);
        writeFile(install + "\\main.dat", "data");
        writeFile(install + "\\readme.txt", "readme");
        writeFile(install + "\\data\\kept.dat", "data");
        EXPECT_EQ(run("reg add \"HKCU\\" + registry + "\\Example\\Settings\" /v Left /d 10 /f"), 0);
    }
    ~Installed() { run("reg delete \"HKCU\\" + registry + "\" /f"); }

    void uninstall(bool userFileInData)
    {
        if (!userFileInData)
            DeleteFileA((install + "\\data\\kept.dat").c_str());
        writeFile(work + "QVUninstall.ini",
                  "[General]\r\nInstallDir=" + install + "\r\n[Messages]\r\n0=Example Uninstall\r\n"
                      "2=Example was removed.\r\n[RegistryKeys]\r\n1=HKEY_CURRENT_USER?" + registry
                      + "\\Example\r\n[Files]\r\n1=" + install + "\\main.dat\r\n2=" + install
                      + "\\readme.txt\r\n[Folders]\r\n1=" + install + "\r\n2=" + install + "\\data\r\n");
        WorkingCopyPlatform platform;
        platform.work = work;
        Uninstaller uninstaller(platform, ui);
        const StartUp startUp = uninstaller.startUp();
        ASSERT_TRUE(startUp.showWindow);
        uninstaller.runRemoval(startUp.prefix);
    }
};

} // namespace

TEST(UninstallLeftovers, aCompleteRemovalKeepsTheScriptsMessage)
{
    Installed removal;
    removal.uninstall(false);
    ASSERT_EQ(removal.ui.shown.size(), 1u);
    EXPECT_EQ(removal.ui.shown[0].text, "Example was removed.");
    EXPECT_EQ(removal.ui.shown[0].icon, UninstallUi::Icon::Information);
    EXPECT_FALSE(exists(removal.install));
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, removal.registry + "\\Example"));
}

TEST(UninstallLeftovers, whatCouldNotBeRemovedIsNamedInTheClosingMessage)
{
    Installed removal;
    // Another process holds main.dat open, shared with no one.
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION holder;
    std::string line = "\"" + hostPath(SLEEPER_EXE) + "\" hold \"" + removal.install + "\\main.dat\" sleep 60000";
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                               &startup, &holder));
    bool held = false;
    for (int i = 0; i < 200 && !held; ++i) {
        HANDLE probe = CreateFileA((removal.install + "\\main.dat").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        held = probe == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION;
        if (probe != INVALID_HANDLE_VALUE)
            CloseHandle(probe);
        if (!held)
            Sleep(50);
    }
    ASSERT_TRUE(held);
    const std::string lockedKey = removal.registry + "\\Example\\Settings";
    ASSERT_TRUE(forbidDeleting(lockedKey));

    removal.uninstall(true);

    TerminateProcess(holder.hProcess, 0);
    WaitForSingleObject(holder.hProcess, 5000);
    CloseHandle(holder.hThread);
    CloseHandle(holder.hProcess);
    allowDeleting(lockedKey);

    ASSERT_EQ(removal.ui.shown.size(), 1u);
    const std::string& text = removal.ui.shown[0].text;
    EXPECT_EQ(removal.ui.shown[0].icon, UninstallUi::Icon::Warning);
    EXPECT_EQ(text.find("Example was removed."), std::string::npos);
    EXPECT_THAT(text, HasSubstr("4 items could not be removed:\n"));
    EXPECT_THAT(text, HasSubstr("HKEY_CURRENT_USER\\" + removal.registry + "\\Example (access denied)\n"));
    EXPECT_THAT(text, HasSubstr(removal.install + "\\main.dat (in use)\n"));
    EXPECT_THAT(text, HasSubstr(removal.install + "\\data (not empty)\n"));
    EXPECT_THAT(text, HasSubstr(removal.install + " (not empty)\n"));
    // What could go went: the other file and the key's values.
    EXPECT_FALSE(exists(removal.install + "\\readme.txt"));
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, removal.registry + "\\Example"));
}
