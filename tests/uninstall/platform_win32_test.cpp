// The Win32 system layer for real, under Wine: registry, INI files, folder trees, folders, started
// and ended programs. Registry keys live under a name of each run's own in HKEY_CURRENT_USER.

#include "actions.h"
#include "platform_win32.h"
#include "win32testsupport.h"

#include <gtest/gtest.h>

using namespace horavia::uninstall;
using namespace horavia::uninstall::test;

namespace {

// Drives Win32Platform against the real registry, file system and process list, partly by direct
// calls and partly through runEntry with script entries whose fields are separated by question
// marks. In these tests an entry yields Changed when it did its work, Done when it found nothing
// it could remove, and Skipped when its form is not accepted. The effect is then checked with
// separate helpers or system calls. Files live in m_folder; registry keys share one base name for
// each test, which TearDown deletes.
class Win32PlatformTest : public testing::Test {
protected:
    void TearDown() override
    {
        // The base stays empty in tests that use no registry. The command must not run then, as it
        // would name HKCU itself.
        if (!m_registryBase.empty())
            run("reg delete \"HKCU\\" + m_registryBase + "\" /f");
    }
    // Creates HKCU\<base>\<key> with `reg add`, optionally with a value.
    void regAdd(const std::string& key, const std::string& value = {})
    {
        // The base is chosen at the first call and kept, so later calls add to the same tree and a
        // single delete clears it.
        if (m_registryBase.empty())
            m_registryBase = "Software\\" + uniqueName("HoraviaUninstallTest");
        std::string command = "reg add \"HKCU\\" + m_registryBase + "\\" + key + "\" /f";
        // The value name goes into the command without quotes, so it must not contain spaces; the
        // key may.
        if (!value.empty())
            command += " /v " + value + " /t REG_SZ /d data";
        // A failed assertion leaves this helper but not the test that called it, which goes on
        // with the failure recorded.
        ASSERT_EQ(run(command), 0) << command;
    }
    // Call regAdd first: before that the base is empty and the result starts with a backslash.
    std::string key(const std::string& below) const { return m_registryBase + "\\" + below; }
    void SetUp() override { m_platform.setComponentHelper(hostPath(UNINSTALL_EXE)); }

    TempFolder m_folder;
    Win32Platform m_platform;
    std::string m_registryBase;
};

std::string sleeperPath()
{
    return hostPath(SLEEPER_EXE);
}

} // namespace

TEST_F(Win32PlatformTest, registryValueIsDeletedAndOthersStay)
{
    regAdd("Example", "Gone");
    regAdd("Example", "Keep");
    // The key is given with a backslash in front here and without one further down; both forms are
    // accepted.
    EXPECT_EQ(runEntry(m_platform, Section::RegistryValues, "HKEY_CURRENT_USER?\\" + key("Example") + "?Gone"),
              EntryOutcome::Changed);
    EXPECT_FALSE(valueExists(HKEY_CURRENT_USER, key("Example"), "Gone"));
    EXPECT_TRUE(valueExists(HKEY_CURRENT_USER, key("Example"), "Keep"));
    EXPECT_FALSE(m_platform.deleteRegistryValue(RegistryRoot::CurrentUser, key("Example"), "Gone"));
    EXPECT_FALSE(m_platform.deleteRegistryValue(RegistryRoot::CurrentUser, key("Missing"), "Keep"));
    // Trying to delete a value must not create the key it was looked for in.
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, key("Missing")));
    // An empty value name is a short entry: the key's default value is never touched.
    EXPECT_EQ(runEntry(m_platform, Section::RegistryValues, "HKEY_CURRENT_USER?" + key("Example") + "?"),
              EntryOutcome::Skipped);
}

TEST_F(Win32PlatformTest, registryKeyIsDeletedWithNestedSubkeys)
{
    // RegDeleteKey refuses a key that has subkeys, so the platform must work from the deepest
    // level up. The four levels here need more than one step of that.
    regAdd("Example\\Sub1\\Deep\\Deeper", "v");
    regAdd("Example\\Sub1\\Other");
    regAdd("Example\\Sub2", "v");
    regAdd("Example", "top");
    regAdd("Sibling", "v");
    EXPECT_EQ(runEntry(m_platform, Section::RegistryKeys, "HKEY_CURRENT_USER?\\" + key("Example")),
              EntryOutcome::Changed);
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, key("Example")));
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, key("Sibling")));
    // The key is already gone, which counts as Done and not as an error.
    EXPECT_EQ(runEntry(m_platform, Section::RegistryKeys, "HKEY_CURRENT_USER?" + key("Example")), EntryOutcome::Done);
    // The root must be written out in full: the short name HKCU is not recognised, and Sibling
    // survives.
    EXPECT_EQ(runEntry(m_platform, Section::RegistryKeys, "HKCU?" + key("Sibling")), EntryOutcome::Skipped);
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, key("Sibling")));
}

TEST_F(Win32PlatformTest, iniKeyInAnotherCaseIsRemovedAndNothingElseChanges)
{
    const std::string ini = m_folder / "app.ini";
    const std::string text = "; Example settings\r\n[Example]\r\nKeep = yes\r\n  InstallPath = C:\\Example  \r\n"
                             "\r\nlast=1\r\n[Other]\r\nInstallPath=stays\r\n";
    writeFile(ini, text);
    EXPECT_EQ(runEntry(m_platform, Section::INIValues, ini + "?Example?Missing"), EntryOutcome::Done);
    EXPECT_EQ(runEntry(m_platform, Section::INIValues, ini + "?Nowhere?InstallPath"), EntryOutcome::Done);
    // A miss leaves the file as it was, byte for byte.
    EXPECT_EQ(readFile(ini), text);
    EXPECT_EQ(runEntry(m_platform, Section::INIValues, ini + "?example?INSTALLPATH"), EntryOutcome::Changed);
    // The whole line goes, with its indentation, blanks and line end, while the empty line after
    // it stays. The system's own writer could not pass this check, since it reformats the file.
    EXPECT_EQ(readFile(ini), "; Example settings\r\n[Example]\r\nKeep = yes\r\n\r\nlast=1\r\n[Other]\r\n"
                             "InstallPath=stays\r\n");
    EXPECT_EQ(m_platform.profileString(ini, "Example", "InstallPath"), "");
    EXPECT_EQ(m_platform.profileString(ini, "Other", "InstallPath"), "stays");
}

TEST_F(Win32PlatformTest, deleteFolderTreeRemovesReadOnlyHiddenAndSystemFiles)
{
    const std::string tree = m_folder / "Example";
    makeFolder(tree);
    makeFolder(tree + "\\sub");
    makeFolder(tree + "\\sub\\deeper");
    writeFile(tree + "\\plain.txt", "x");
    // Windows refuses to delete a read-only file, so the attribute has to be cleared first. Hidden
    // and system files must turn up in the search as well.
    writeFile(tree + "\\readonly.txt", "x", FILE_ATTRIBUTE_READONLY);
    writeFile(tree + "\\sub\\hidden.txt", "x", FILE_ATTRIBUTE_HIDDEN);
    writeFile(tree + "\\sub\\deeper\\all.dat", "x",
              FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    writeFile(m_folder / "beside.txt", "stays");
    // Had the attribute not been set, the test would pass without proving anything.
    ASSERT_TRUE(GetFileAttributesA((tree + "\\readonly.txt").c_str()) & FILE_ATTRIBUTE_READONLY);

    m_platform.DeleteFolderTree(tree + "\\");
    EXPECT_FALSE(exists(tree));
    // The listing shows both that the tree is gone and that the file next to it was left alone.
    EXPECT_EQ(listTree(m_folder.path()), std::vector<std::string>{"beside.txt"});
}

TEST_F(Win32PlatformTest, deleteFolderTreeNeverFollowsALinkOutOfTheTree)
{
    const std::string outside = m_folder / "outside";
    const std::string tree = m_folder / "tree";
    makeFolder(outside);
    writeFile(outside + "\\keep.txt", "keep");
    makeFolder(tree);
    makeFolder(tree + "\\sub");
    writeFile(tree + "\\a.txt", "a");
    writeFile(tree + "\\sub\\b.txt", "b");
    if (!makeFolderLink(tree + "\\sub\\link", outside))
        GTEST_SKIP() << "this system cannot make a folder link here";
    ASSERT_TRUE(GetFileAttributesA((tree + "\\sub\\link").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
    // The file outside can be reached through the link, so a deletion that followed the link would
    // destroy it and the check below would notice.
    ASSERT_EQ(readFile(tree + "\\sub\\link\\keep.txt"), "keep");

    m_platform.DeleteFolderTree(tree);

    EXPECT_EQ(readFile(outside + "\\keep.txt"), "keep");
    EXPECT_FALSE(exists(tree + "\\a.txt"));
    EXPECT_FALSE(exists(tree + "\\sub\\b.txt"));
    // Windows removes the link itself; Wine cannot remove a link to a folder that holds files, so
    // there the link and the folders holding it stay.
    const std::vector<std::string> left = listTree(m_folder.path());
    EXPECT_TRUE(left == (std::vector<std::string>{"outside\\", "outside\\keep.txt"})
                || left
                    == (std::vector<std::string>{"outside\\", "outside\\keep.txt", "tree\\", "tree\\sub\\",
                                                 "tree\\sub\\link\\"}))
        << testing::PrintToString(left);
    // The link may still be there under Wine. It is taken away by itself, while m_folder still
    // exists.
    removeFolderLink(tree + "\\sub\\link");
}

TEST_F(Win32PlatformTest, foldersEntryKeepsAFolderThatHoldsFiles)
{
    const std::string full = m_folder / "full";
    const std::string empty = m_folder / "empty";
    makeFolder(full);
    makeFolder(empty);
    writeFile(full + "\\file.txt", "x");
    // A folder that still holds files is an expected case: the entry reports Done and the folder
    // stays.
    EXPECT_EQ(runEntry(m_platform, Section::Folders, full), EntryOutcome::Done);
    EXPECT_TRUE(exists(full + "\\file.txt"));
    EXPECT_EQ(runEntry(m_platform, Section::Folders, empty), EntryOutcome::Changed);
    EXPECT_FALSE(exists(empty));
    EXPECT_EQ(runEntry(m_platform, Section::Files, full + "\\file.txt"), EntryOutcome::Changed);
    EXPECT_EQ(runEntry(m_platform, Section::Files, full + "\\file.txt"), EntryOutcome::Done);
    EXPECT_EQ(runEntry(m_platform, Section::Files, full), EntryOutcome::Done); // a folder is no file
    EXPECT_TRUE(exists(full));
}

TEST_F(Win32PlatformTest, processIsFoundByFileNameInAnyCaseAndEndedWithCodeFour)
{
    const std::string name = uniqueName("HvSleeper") + ".exe";
    // The copy has a name no other process uses, so the search cannot hit a sleeper started by
    // another test.
    const std::string program = m_folder / name;
    ASSERT_TRUE(CopyFileA(sleeperPath().c_str(), program.c_str(), FALSE));
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    // CreateProcessA takes a writable command line, hence a string of its own and data() instead
    // of a literal.
    std::string line = "\"" + program + "\" sleep 60000";
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                               &startup, &process));
    std::string lowered = name;
    CharLowerBuffA(lowered.data(), static_cast<DWORD>(lowered.size()));
    long found = -1;
    // The new process may take a moment to appear in the process list; the search gives up after
    // 100 tries, about 5 seconds.
    for (int i = 0; i < 100 && found == -1; ++i) {
        // The folder is wrong and the letters are lowered, so a match rests on the file name
        // alone, whatever its case.
        found = m_platform.FindProcessByExe("C:\\Somewhere Else\\" + lowered);
        if (found == -1)
            Sleep(50);
    }
    EXPECT_EQ(found, static_cast<long>(process.dwProcessId));
    EXPECT_EQ(m_platform.FindProcessByExe(m_folder / uniqueName("NotRunning") + ".exe"), -1);

    m_platform.EndProcess(found);
    // The timeout of 0 only asks for the present state: EndProcess must have waited for the end
    // itself.
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 0), WAIT_OBJECT_0) << "ended before EndProcess returned";
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    EXPECT_EQ(code, 4u);
    // A process that survived is ended here, so that a failed check leaves no sleeper behind.
    if (code == STILL_ACTIVE)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

TEST_F(Win32PlatformTest, execEntriesRunWaitedAndNotWaited)
{
    // The blank in the folder name checks that the program's path reaches the system as one piece,
    // although the entry has no quotes.
    const std::string folder = m_folder / "Tool Folder";
    makeFolder(folder);
    const std::string program = folder + "\\tool.exe";
    ASSERT_TRUE(CopyFileA(sleeperPath().c_str(), program.c_str(), FALSE));

    // Waited: the program has finished, in its own folder, when the entry returns.
    EXPECT_EQ(runEntry(m_platform, Section::ExecBeforeUninstall, program + "?sleep 300 write waited.txt?Hide?Yes"),
              EntryOutcome::Changed);
    // The tool writes its working folder into the file, so the text proves where it ran. There is
    // no polling, because the entry must not return before the tool has ended.
    EXPECT_EQ(readFile(folder + "\\waited.txt"), folder);

    // Not waited: started through the shell in its folder.
    EXPECT_EQ(runEntry(m_platform, Section::ExecAfterUninstall, program + "?write started.txt?Hide?No"),
              EntryOutcome::Changed);
    for (int i = 0; i < 200 && !exists(folder + "\\started.txt"); ++i)
        Sleep(50);
    // The file can exist before its text is written, so the tool gets a little longer before the
    // file is read.
    Sleep(200);
    EXPECT_EQ(readFile(folder + "\\started.txt"), folder);

    // The short form without a fourth field is skipped.
    EXPECT_EQ(runEntry(m_platform, Section::ExecAfterUninstall, program + "?write skipped.txt?Hide?"),
              EntryOutcome::Skipped);
    // This gives a tool started by mistake time to write its file; checking at once could miss it.
    Sleep(300);
    EXPECT_FALSE(exists(folder + "\\skipped.txt"));
}

TEST_F(Win32PlatformTest, windowsOnlyEntriesLeaveMissingOrForeignFilesAlone)
{
    const std::string text = m_folder / "not-a-library.txt";
    writeFile(text, "text");
    EXPECT_EQ(runEntry(m_platform, Section::Fonts, m_folder / "missing.ttf"), EntryOutcome::Done);
    // A file that is no font, control or type library gives Done, not Changed, and keeps its text.
    EXPECT_EQ(runEntry(m_platform, Section::Fonts, text), EntryOutcome::Done);
    EXPECT_EQ(runEntry(m_platform, Section::ActiveX, text), EntryOutcome::Done);
    EXPECT_EQ(runEntry(m_platform, Section::TypeLibrary, text), EntryOutcome::Done);
    EXPECT_EQ(readFile(text), "text");
}

TEST_F(Win32PlatformTest, tempPathEndsWithBackslash)
{
    const std::string temp = m_platform.tempPath();
    // back() on an empty string is undefined, so the test has to stop here if there is no path.
    ASSERT_FALSE(temp.empty());
    // With the backslash in place a file name can be appended directly, and folderExists must
    // accept the path in that form.
    EXPECT_EQ(temp.back(), '\\');
    EXPECT_TRUE(m_platform.folderExists(temp));
}
