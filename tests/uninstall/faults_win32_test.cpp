// What a careful reviewer tried against the uninstaller under Wine: names that turn into "..\" in the
// code page, scripts naming folders of the user's or of another profile, a copy that cannot be made, a
// read-only script, a script naming the working copy as the program to end, a temporary folder named
// like a variable, and the working copy left behind by the clean-up batch. Each run goes through the
// real Win32 layer; the last ones start the real Uninstall.exe and answer its message boxes.

#include "platform_win32.h"
#include "uninstaller.h"
#include "uninstallwindow_win32.h"
#include "win32testsupport.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace horavia::uninstall;
using namespace horavia::uninstall::test;

namespace {

std::string knownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    std::string result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path) {
        char narrow[MAX_PATH] = {};
        WideCharToMultiByte(CP_ACP, 0, path, -1, narrow, MAX_PATH, nullptr, nullptr);
        result = narrow;
    }
    CoTaskMemFree(path);
    return result;
}

// The real Win32 layer running as the given program file; the start of the working copy is recorded.
class InstalledPlatform : public Win32Platform {
public:
    std::string program;
    std::string started;
    std::string programPath() override { return program; }
    bool startProgram(const std::string& path, const std::string& folder) override
    {
        started = path;
        (void)folder;
        return true;
    }
};

struct Boxes {
    std::vector<std::string> texts;
    MessageBoxFunction function()
    {
        return [this](HWND, const std::string& text, const std::string&, UINT flags) {
            texts.push_back(text);
            return (flags & MB_YESNO) ? IDYES : IDOK;
        };
    }
};

// An installation with the real Uninstall.exe, a file to remove and its script.
struct Installation {
    TempFolder root;
    std::string folder = root / "Example App";
    std::string script = folder + "\\Uninstall.ini";

    explicit Installation(DWORD scriptAttributes = FILE_ATTRIBUTE_NORMAL)
    {
        makeFolder(folder);
        EXPECT_TRUE(CopyFileA(hostPath(UNINSTALL_EXE).c_str(), (folder + "\\Uninstall.exe").c_str(), FALSE));
        writeFile(folder + "\\readme.txt", "readme");
        writeFile(script,
                  "[General]\r\nInstallDir=" + folder + "\r\n[Messages]\r\n0=Example Uninstall\r\n1=Remove Example?\r\n"
                      "2=Example was removed.\r\n[Files]\r\n1=" + folder + "\\readme.txt\r\n",
                  scriptAttributes);
    }
};

// Presses Yes (or OK) in every message box shown, until `done` holds or the time is up.
template <typename Done> bool answerBoxesUntil(Done done, int seconds)
{
    for (int i = 0; i < seconds * 20; ++i) {
        if (done())
            return true;
        HWND box = nullptr;
        while ((box = FindWindowExA(nullptr, box, "#32770", nullptr)) != nullptr) {
            if (!IsWindowVisible(box))
                continue;
            PostMessageA(box, WM_COMMAND, GetDlgItem(box, IDYES) ? IDYES : IDOK, 0);
        }
        Sleep(50);
    }
    return done();
}

} // namespace

TEST(UninstallerFaults, nameThatBecomesDotDotInTheCodePageNeverLeadsOutOfTheTree)
{
    TempFolder root;
    makeFolder(root / "victim");
    writeFile(root / "victim\\keep.txt", "keep");
    const std::string install = root / "install";
    makeFolder(install);
    makeFolder(install + "\\sub");
    // Full-width dots and backslash: the code page's best fit for them is "..\..\victim".
    const std::wstring planted = std::wstring(install.begin(), install.end()) + L"\\sub\\\xFF0E\xFF0E\xFF3C\xFF0E\xFF0E\xFF3C" L"victim";
    ASSERT_TRUE(CreateDirectoryW(planted.c_str(), nullptr));
    HANDLE file = CreateFileW((planted + L"\\inside.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);

    Win32Platform platform;
    platform.DeleteFolderTree(install);

    EXPECT_EQ(readFile(root / "victim\\keep.txt"), "keep");
    EXPECT_EQ(GetFileAttributesW(planted.c_str()), INVALID_FILE_ATTRIBUTES) << "the planted folder is inside: it goes";
    EXPECT_FALSE(exists(install));
}

TEST(UninstallerFaults, knownFoldersOfEveryProfileAndEveryProfileRootAreKept)
{
    const std::string profiles = knownFolder(FOLDERID_UserProfiles);
    ASSERT_FALSE(profiles.empty());
    const std::string other = profiles + "\\" + uniqueName("OtherUser");
    for (const std::string& folder : {other, other + "\\Downloads", other + "\\Downloads\\App"})
        makeFolder(folder);
    writeFile(other + "\\Downloads\\App\\app.txt", "app");
    writeFile(other + "\\Downloads\\theirs.txt", "theirs");
    writeFile(other + "\\ntuser.dat", "profile");

    std::vector<std::string> folders = {other, other + "\\Downloads"};
    for (const KNOWNFOLDERID* id : {&FOLDERID_Downloads, &FOLDERID_Pictures, &FOLDERID_Music, &FOLDERID_Videos,
                                    &FOLDERID_Favorites, &FOLDERID_SavedGames, &FOLDERID_Public}) {
        const std::string folder = knownFolder(*id);
        ASSERT_FALSE(folder.empty());
        makeFolder(folder);
        if (!exists(folder + "\\keep.txt"))
            writeFile(folder + "\\keep.txt", "keep"); // something to enter, so an entry would show
        folders.push_back(folder);
    }

    Win32Platform platform;
    std::string opened;
    platform.setTreeEntryHook([&](const std::string& entry) {
        opened = entry;
        throw std::runtime_error("probe ended"); // nothing below the folder is touched
    });
    for (const std::string& folder : folders) {
        EXPECT_NO_THROW(platform.DeleteFolderTree(folder)) << folder << " was entered at " << opened;
        EXPECT_TRUE(exists(folder)) << folder;
    }

    // A folder an installation made inside another profile's Downloads is still removable.
    platform.setTreeEntryHook({});
    platform.DeleteFolderTree(other + "\\Downloads\\App");
    EXPECT_FALSE(exists(other + "\\Downloads\\App"));
    EXPECT_EQ(readFile(other + "\\Downloads\\theirs.txt"), "theirs");
    run("cmd /c rmdir /s /q \"" + other + "\"");
}

TEST(UninstallerFaults, copyThatCannotBeMadeIsReportedAndNothingStarts)
{
    Installation installation;
    TempFolder work;
    makeFolder(work / "QVUninstall.exe"); // a folder where the copy must go
    TemporaryFolderOverride temporary(work.path() + "\\");
    Boxes boxes;
    InstalledPlatform installed;
    installed.program = installation.folder + "\\Uninstall.exe";
    EXPECT_EQ(runUninstallProgram(installed, GetModuleHandleA(nullptr), boxes.function()), 0);

    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[0], "Remove Example?");
    EXPECT_EQ(boxes.texts[1], std::string(kCopyFailedStart) + work.path() + "\\" + kCopyFailedEnd);
    EXPECT_TRUE(installed.started.empty());
    EXPECT_EQ(readFile(installation.folder + "\\readme.txt"), "readme");
}

TEST(UninstallerFaults, readOnlyScriptMakesCopiesTheNextRunCanReplace)
{
    Installation installation(FILE_ATTRIBUTE_READONLY);
    TempFolder work;
    // A read-only copy an earlier run left behind.
    writeFile(work / "QVUninstall.ini", "[Messages]\r\n0=old\r\n", FILE_ATTRIBUTE_READONLY);
    TemporaryFolderOverride temporary(work.path() + "\\");
    Boxes boxes;
    InstalledPlatform installed;
    installed.program = installation.folder + "\\Uninstall.exe";
    EXPECT_EQ(runUninstallProgram(installed, GetModuleHandleA(nullptr), boxes.function()), 0);

    ASSERT_EQ(boxes.texts.size(), 1u) << boxes.texts.back();
    EXPECT_EQ(installed.started, work / "QVUninstall.exe");
    EXPECT_EQ(readFile(work / "QVUninstall.ini"), readFile(installation.script));
    EXPECT_EQ(GetFileAttributesA((work / "QVUninstall.ini").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(GetFileAttributesA(installation.script.c_str()) & FILE_ATTRIBUTE_READONLY,
              DWORD(FILE_ATTRIBUTE_READONLY)) << "the installed script itself is left as it is";
}

TEST(UninstallerFaults, scriptNamingTheUninstallerItselfNeverEndsIt)
{
    char own[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, own, MAX_PATH);
    const std::string name = std::string(own).substr(std::string(own).find_last_of('\\') + 1);
    Win32Platform platform;
    EXPECT_EQ(platform.FindProcessByExe("C:\\Somewhere\\" + name), -1);
    platform.EndProcess(static_cast<long>(GetCurrentProcessId()));
    SUCCEED() << "still running";
}

// The whole uninstall as a user starts it: the real Uninstall.exe, its real working copy started
// from the temporary folder, and the clean-up batch. Nothing may stay in the temporary folder.
class RealRun : public testing::TestWithParam<const char*> {};

TEST_P(RealRun, workingCopyRunsAndNothingStaysInTheTemporaryFolder)
{
    Installation installation(FILE_ATTRIBUTE_READONLY);
    TempFolder scratch;
    const std::string work = scratch / GetParam();
    makeFolder(work);
    TemporaryFolderOverride temporary(work + "\\");

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    const std::string program = installation.folder + "\\Uninstall.exe";
    std::string line = "\"" + program + "\"";
    ASSERT_TRUE(CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               installation.folder.c_str(), &startup, &process));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    const bool removed = answerBoxesUntil([&] { return !exists(installation.folder + "\\readme.txt"); }, 60);
    EXPECT_TRUE(removed) << "the working copy in \"" << work << "\" never ran";
    const bool cleaned = answerBoxesUntil([&] { return removed && listTree(work).empty(); }, 90);
    EXPECT_TRUE(cleaned);
    for (const std::string& left : listTree(work))
        ADD_FAILURE() << "left in the temporary folder: " << left;
    // A second uninstall finds nothing in its way.
    EXPECT_TRUE(exists(installation.folder + "\\Uninstall.exe"));
}

INSTANTIATE_TEST_SUITE_P(TemporaryFolders, RealRun, testing::Values("work", "%OS%"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return info.index == 0 ? std::string("plain") : std::string("namedLikeAVariable");
                         });
