// The forced tree deletion under Wine: inputs it must refuse, run for real on a scratch drive mapped in
// the prefix, leave every file beside and above them; the system's own folders are probed without
// risk (the first entry opened would end the probe); a folder swapped for a link is not followed.

#include "platform_win32.h"
#include "win32testsupport.h"

#include <shlobj.h>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace horavia::uninstall;
using namespace horavia::uninstall::test;

namespace {

std::string shellFolder(int id)
{
    char path[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

} // namespace

TEST(FolderTreeWin32, refusedInputsOnAMappedDriveLeaveEveryFileInPlace)
{
    TempFolder scratch;
    for (const char* folder : {"app", "app\\sub", "tmp", "outside"})
        makeFolder(scratch / folder);
    for (const char* file : {"beside.txt", "app\\file.txt", "app\\sub\\deep.txt", "tmp\\work.txt", "outside\\keep.txt"})
        writeFile(scratch / file, file);
    const bool linked = makeFolderLink(scratch / "link", scratch / "app");

    const char letter = freeDriveLetter();
    ASSERT_NE(letter, 0);
    ASSERT_TRUE(mapDrive(letter, scratch.path()));
    const std::string drive(1, letter);
    ASSERT_EQ(readFile(drive + ":\\beside.txt"), "beside.txt");

    char previous[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, previous);
    SetCurrentDirectoryA((drive + ":\\app\\sub").c_str());
    const std::vector<std::string> all = listTree(scratch.path());
    {
        TemporaryFolderOverride temp(drive + ":\\tmp\\");
        Win32Platform platform;
        const std::string refused[] = {
            drive + ":",
            drive + ":\\",
            drive + ":/",
            drive + ":\\\\",
            "..",
            ".",
            "sub\\..",
            "deep",         // relative to the working folder
            drive + ":app", // relative to the drive's working folder
            "\\app",        // relative to the working drive
            drive + ":\\app\\.",
            drive + ":\\app\\sub\\..",
            drive + ":\\app.",    // the system would drop the dot
            drive + ":\\link\\.", // a link reached through "\."
            "link\\.",
            drive + ":\\tmp", // the temporary folder
            drive + ":\\tmp\\",
            "\\\\?\\" + drive + ":\\app",
        };
        for (const std::string& input : refused) {
            platform.DeleteFolderTree(input);
            EXPECT_EQ(listTree(scratch.path()), all) << "input: \"" << input << "\"";
        }
        SetCurrentDirectoryA(previous);
        // A normal install folder on that drive still goes, and only it.
        platform.DeleteFolderTree(drive + ":\\app");
        EXPECT_FALSE(exists(scratch / "app"));
        EXPECT_EQ(readFile(scratch / "beside.txt"), "beside.txt");
        EXPECT_EQ(readFile(scratch / "tmp\\work.txt"), "tmp\\work.txt");
    }
    unmapDrive(letter);
    if (linked)
        removeFolderLink(scratch / "link");
    EXPECT_TRUE(linked) << "no link could be made, so \"link\\.\" was not tried through a link";
}

TEST(FolderTreeWin32, systemFoldersAndTheirParentsAreRefusedBeforeAnythingIsOpened)
{
    Win32Platform platform;
    std::string opened;
    platform.setTreeEntryHook([&](const std::string& entry) {
        opened = entry;
        throw std::runtime_error("probe ended"); // nothing below the folder is touched
    });
    std::vector<std::string> folders;
    for (const int id : {CSIDL_WINDOWS, CSIDL_SYSTEM, CSIDL_PROGRAM_FILES, CSIDL_PROFILE, CSIDL_DESKTOPDIRECTORY,
                         CSIDL_PERSONAL, CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS})
        folders.push_back(shellFolder(id));
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    folders.push_back(temp);
    const std::string profile = shellFolder(CSIDL_PROFILE);
    folders.push_back(profile.substr(0, profile.find_last_of('\\'))); // the folder of all profiles
    folders.push_back("C:\\");
    folders.push_back("c:/windows/");
    for (const std::string& folder : folders) {
        ASSERT_FALSE(folder.empty());
        EXPECT_NO_THROW(platform.DeleteFolderTree(folder)) << folder << " was entered at " << opened;
        EXPECT_TRUE(exists(folder)) << folder;
    }

    // A folder inside them stays removable.
    TempFolder inside;
    makeFolder(inside / "app");
    writeFile(inside / "app\\file.txt", "x");
    platform.setTreeEntryHook({});
    platform.DeleteFolderTree(inside / "app");
    EXPECT_FALSE(exists(inside / "app"));
}

TEST(FolderTreeWin32, folderSwappedForALinkDuringTheDeletionIsNotFollowed)
{
    TempFolder root;
    makeFolder(root / "outside");
    writeFile(root / "outside\\keep.txt", "keep");
    makeFolder(root / "tree");
    makeFolder(root / "tree\\a");
    writeFile(root / "tree\\a\\inside.txt", "inside");
    writeFile(root / "tree\\b.txt", "b");
    bool swapped = false;
    Win32Platform platform;
    platform.setTreeEntryHook([&](const std::string& entry) {
        if (entry != root / "tree\\a")
            return;
        // Listed as a folder; replaced by a link to the outside folder before it is opened.
        swapped = MoveFileA((root / "tree\\a").c_str(), (root / "moved").c_str()) &&
                  makeFolderLink(root / "tree\\a", root / "outside");
    });
    platform.DeleteFolderTree(root / "tree");
    ASSERT_TRUE(swapped);
    EXPECT_EQ(readFile(root / "outside\\keep.txt"), "keep");
    EXPECT_EQ(readFile(root / "moved\\inside.txt"), "inside");
    EXPECT_FALSE(exists(root / "tree\\b.txt"));
    removeFolderLink(root / "tree\\a");
}
