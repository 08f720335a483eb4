// A whole uninstall under Wine: the installed Uninstall.exe (the real build) confirms, copies itself
// and the script into the temporary folder and starts the copy; the copy shows its window, ends the
// running program, works through the script with the real Win32 layer, names in its closing message
// what it could not remove and leaves the batch file that deletes the copies. Only the program's own path and the start of
// the copy are played by the test (the copy is run in this process), and message boxes are answered
// from a script. What the script does not name must be all that is left.

#include "platform_win32.h"
#include "uninstaller.h"
#include "win32testsupport.h"
#include "uninstallwindow_win32.h"

#include <commctrl.h>

#include <gtest/gtest.h>

using namespace horavia::uninstall;
using namespace horavia::uninstall::test;

namespace {

// The real Win32 layer, except that it runs as the given program file and records the start of
// the working copy instead of starting a second process.
class HarnessPlatform : public Win32Platform {
public:
    std::string program;
    std::string started;
    std::string startedFolder;
    std::wstring firstCaption; // the window's caption when the removal first reads the script

    std::string programPath() override { return program; }
    std::string profileString(const std::string& file, const std::string& section, const std::string& key) override
    {
        HWND window = FindWindowA("HoraviaUninstallWindow", nullptr);
        if (window && firstCaption.empty()) {
            wchar_t title[256] = {};
            GetWindowTextW(window, title, 256);
            firstCaption = title;
        }
        return Win32Platform::profileString(file, section, key);
    }
    bool startProgram(const std::string& file, const std::string& folder) override
    {
        started = file;
        startedFolder = folder;
        return true;
    }
};

struct Shown {
    bool owned;
    std::string text;
    std::string caption;
    UINT flags;
    std::string windowCaption;
    LRESULT progress;
};

class ScriptedBoxes {
public:
    std::vector<Shown> shown;

    MessageBoxFunction function()
    {
        return [this](HWND owner, const std::string& text, const std::string& caption, UINT flags) {
            Shown entry{owner != nullptr, text, caption, flags, {}, -1};
            if (owner) {
                char title[256] = {};
                GetWindowTextA(owner, title, sizeof title);
                entry.windowCaption = title;
                if (HWND bar = FindWindowExA(owner, nullptr, PROGRESS_CLASSA, nullptr))
                    entry.progress = SendMessageA(bar, PBM_GETPOS, 0, 0);
            }
            shown.push_back(entry);
            return (flags & MB_YESNO) ? IDYES : IDOK;
        };
    }
};

} // namespace

TEST(UninstallFullRun, removesExactlyWhatTheScriptNames)
{
    TempFolder root;
    const std::string install = root / "Example App";
    const std::string menu = root / "Start Menu Example";
    const std::string work = root / "work";
    const std::string mainName = uniqueName("Example") + ".exe";
    const std::string registry = "Software\\" + uniqueName("HoraviaUninstallRun");
    for (const std::string& folder : {install, install + "\\data", menu, work})
        makeFolder(folder);

    ASSERT_TRUE(CopyFileA(hostPath(UNINSTALL_EXE).c_str(), (install + "\\Uninstall.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(hostPath(SLEEPER_EXE).c_str(), (install + "\\" + mainName).c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(hostPath(SLEEPER_EXE).c_str(), (install + "\\Example Tool.exe").c_str(), FALSE));
    // Two components: one unregisters itself by removing its key, the other faults (and runs first).
    ASSERT_TRUE(CopyFileA(hostPath(TEST_COMPONENT).c_str(), (install + "\\Example.ocx").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(hostPath(TEST_COMPONENT).c_str(), (install + "\\fault.ocx").c_str(), FALSE));
    writeFile(install + "\\readme.txt", "readme");
    writeFile(install + "\\data\\hidden.dat", "data", FILE_ATTRIBUTE_HIDDEN);
    writeFile(install + "\\user-notes.txt", "the user's own");
    writeFile(menu + "\\Example.lnk", "link");
    const std::string sharedIni = "; shared\r\n[Example]\r\nPath = C:\\Example\r\nKeep=1\r\n[Other]\r\nPath=x\r\n";
    writeFile(root / "shared.ini", sharedIni);
    ASSERT_EQ(run("reg add \"HKCU\\" + registry + "\\Example App\\Settings\\Window\" /v Left /d 10 /f"), 0);
    ASSERT_EQ(run("reg add \"HKCU\\" + registry + "\\Example App\" /v Version /d 1 /f"), 0);
    ASSERT_EQ(run("reg add \"HKCU\\" + registry + "\\Shared\" /v Example /d 1 /f"), 0);
    ASSERT_EQ(run("reg add \"HKCU\\" + registry + "\\Shared\" /v Other /d 1 /f"), 0);
    ASSERT_EQ(run("reg add \"HKCU\\" + registry + "\\Component\" /f"), 0);
    SetEnvironmentVariableA("HV_TEST_COMPONENT_KEY", (registry + "\\Component").c_str());

    writeFile(install + "\\Uninstall.ini",
              "[General]\r\nMainExecutable=" + install + "\\" + mainName + "\r\nInstallDir=" + install
                  + "\r\nProgramGroupDir=" + menu + "\r\nUninstallForce=0\r\nUninstallRestart=0\r\nUninstallURL=\r\n"
                  + "[Messages]\r\n0=Example Uninstall\r\n1=Remove Example?%nIt cannot be undone.\r\n"
                    "2=Example was removed.\r\n3=Visit us?\r\n4=Example is running.%NEnd it?\r\n5=Restart?\r\n"
                  + "[ExecBeforeUninstall]\r\n1=" + install + "\\Example Tool.exe?write " + root
                  / "before.txt" + "?Hide?Yes\r\n"
                  + "[ActiveX]\r\n1=" + install + "\\Example.ocx\r\n2=" + install + "\\fault.ocx\r\n"
                  + "[RegistryValues]\r\n1=HKEY_CURRENT_USER?" + registry + "\\Shared?Example\r\n"
                  + "[RegistryKeys]\r\n1=HKEY_CURRENT_USER?" + registry + "\\Example App\r\n2=HKEY_CURRENT_USER?\\"
                  + registry + "\\Example App\\Settings\r\n"
                  + "[INIValues]\r\n1=" + root / "shared.ini" + "?example?PATH\r\n"
                  + "[Files]\r\n0=" + install + "\\Example.ocx\r\n00=" + install + "\\fault.ocx\r\n1=" + install
                  + "\\" + mainName + "\r\n2=" + install + "\\Example Tool.exe\r\n3="
                  + install + "\\readme.txt\r\n4=" + install + "\\data\\hidden.dat\r\n5=" + menu
                  + "\\Example.lnk\r\n6=" + install + "\\Uninstall.exe\r\n7=" + install + "\\Uninstall.ini\r\n"
                  + "[Folders]\r\n1=" + install + "\r\n2=" + install + "\\data\r\n3=" + menu + "\r\n");

    // The installed program is running.
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION running;
    std::string line = "\"" + install + "\\" + mainName + "\" sleep 60000";
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                               &startup, &running));
    Sleep(300);

    TemporaryFolderOverride temporary(work + "\\");
    ScriptedBoxes boxes;
    HarnessPlatform installed;
    installed.program = install + "\\Uninstall.exe";
    EXPECT_EQ(runUninstallProgram(installed, GetModuleHandleA(nullptr), boxes.function()), 0);

    // The installed program only confirmed, copied and started its copy.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(installed.started, work + "\\QVUninstall.exe");
    EXPECT_EQ(installed.startedFolder, work);
    EXPECT_EQ(readFile(work + "\\QVUninstall.exe"), readFile(hostPath(UNINSTALL_EXE)));
    EXPECT_EQ(readFile(work + "\\QVUninstall.ini"), readFile(install + "\\Uninstall.ini"));

    // The copy runs in the temporary folder, its working folder.
    char previous[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, previous);
    SetCurrentDirectoryA(work.c_str());
    HarnessPlatform copy;
    copy.program = installed.started;
    EXPECT_EQ(runUninstallProgram(copy, GetModuleHandleA(nullptr), boxes.function()), 0);
    SetCurrentDirectoryA(previous);

    // Until the script is read the window names the program; the faulting component ended only its own
    // entry: the files after it went, and the final message and the batch file followed.
    EXPECT_EQ(copy.firstCaption, L"Uninstall \u2014 Quillon Uninstaller");
    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_FALSE(boxes.shown[0].owned);
    EXPECT_EQ(boxes.shown[0].text, "Remove Example?\nIt cannot be undone.");
    EXPECT_EQ(boxes.shown[0].caption, "Example Uninstall");
    EXPECT_EQ(boxes.shown[0].flags, UINT(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
    EXPECT_FALSE(boxes.shown[1].owned);
    EXPECT_EQ(boxes.shown[1].text, "Example is running.\nEnd it?");
    EXPECT_EQ(boxes.shown[1].flags, UINT(MB_YESNO | MB_ICONWARNING));
    // The user's own file keeps the installation folder, and the closing message says so rather than
    // claiming the removal.
    EXPECT_TRUE(boxes.shown[2].owned);
    EXPECT_EQ(boxes.shown[2].text, leftBehindText({{install, FailureReason::NotEmpty}}));
    EXPECT_EQ(boxes.shown[2].flags, UINT(MB_OK | MB_ICONWARNING));
    EXPECT_EQ(boxes.shown[2].windowCaption, "Example Uninstall");
    EXPECT_EQ(boxes.shown[2].progress, 100);

    // The running program was ended with exit code 4.
    EXPECT_EQ(WaitForSingleObject(running.hProcess, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(running.hProcess, &code);
    EXPECT_EQ(code, 4u);
    if (code == STILL_ACTIVE)
        TerminateProcess(running.hProcess, 1);
    CloseHandle(running.hThread);
    CloseHandle(running.hProcess);

    // The batch file deletes the copies and itself.
    for (int i = 0; i < 200 && !listTree(work).empty(); ++i)
        Sleep(50);
    EXPECT_EQ(listTree(work), std::vector<std::string>{});

    EXPECT_EQ(listTree(root.path()), (std::vector<std::string>{"Example App\\", "Example App\\user-notes.txt",
                                                               "before.txt", "shared.ini", "work\\"}));
    EXPECT_EQ(readFile(root / "shared.ini"), "; shared\r\n[Example]\r\nKeep=1\r\n[Other]\r\nPath=x\r\n");
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, registry + "\\Example App"));
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, registry + "\\Component"));
    SetEnvironmentVariableA("HV_TEST_COMPONENT_KEY", nullptr);
    EXPECT_FALSE(valueExists(HKEY_CURRENT_USER, registry + "\\Shared", "Example"));
    EXPECT_TRUE(valueExists(HKEY_CURRENT_USER, registry + "\\Shared", "Other"));
    run("reg delete \"HKCU\\" + registry + "\" /f");
}

TEST(UninstallFullRun, temporaryFolderTooLongStopsTheRunWithItsMessage)
{
    TempFolder root;
    const std::string install = root / "Example App";
    makeFolder(install);
    ASSERT_TRUE(CopyFileA(hostPath(UNINSTALL_EXE).c_str(), (install + "\\Uninstall.exe").c_str(), FALSE));
    writeFile(install + "\\Uninstall.ini", "[Messages]\r\n0=Example Uninstall\r\n1=Remove Example?\r\n");

    TemporaryFolderOverride temporary(root.path() + "\\" + std::string(260, 't'));
    ScriptedBoxes boxes;
    HarnessPlatform installed;
    installed.program = install + "\\Uninstall.exe";
    EXPECT_EQ(runUninstallProgram(installed, GetModuleHandleA(nullptr), boxes.function()), 0);

    ASSERT_EQ(boxes.shown.size(), 1u); // no confirmation: nothing can be done
    EXPECT_EQ(boxes.shown[0].text, kTempPathTooLong);
    EXPECT_EQ(boxes.shown[0].caption, "Uninstall");
    EXPECT_EQ(boxes.shown[0].flags, UINT(MB_OK | MB_ICONERROR));
    EXPECT_TRUE(installed.started.empty());
    EXPECT_FALSE(exists("\\QVUninstall.exe"));
    EXPECT_EQ(listTree(root.path()), (std::vector<std::string>{"Example App\\", "Example App\\Uninstall.exe",
                                                               "Example App\\Uninstall.ini"}));
}
