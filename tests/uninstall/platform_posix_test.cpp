// The POSIX system layer for real, inside a temporary folder of each test.

#include "platform_posix.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using horavia::uninstall::PosixPlatform;
using horavia::uninstall::RegistryRoot;
using horavia::uninstall::ShowMode;

namespace {

// Exercises PosixPlatform on real files, links and processes. SetUp makes a folder for each test,
// the helpers take names relative to it, and TearDown deletes it whatever the test left behind.
// Results are checked with std::filesystem or by reading files back rather than through the
// platform's own answers alone. Programs that are started without waiting are followed by polling
// with a limit, so a failure ends the test instead of hanging it.
class PosixPlatformTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process number and a random number together keep test programs that run at the same
        // time out of each other's folders.
        std::random_device random;
        m_root = fs::temp_directory_path() / ("horavia-uninstall-" + std::to_string(getpid()) + "-"
                                              + std::to_string(random()));
        fs::create_directories(m_root);
    }
    void TearDown() override
    {
        // The overloads that take an error code report failure there instead of throwing, so a
        // clean-up that fails does not turn into a test failure.
        std::error_code error;
        // A test may have taken the write right from a folder, and its entries could not be
        // deleted then. The rights are given back first; nofollow keeps the change from passing
        // through a link to a file outside.
        for (auto it = fs::recursive_directory_iterator(m_root, error); !error && it != fs::end(it); it.increment(error))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, error);
        fs::remove_all(m_root, error);
    }
    std::string path(const std::string& name) const { return (m_root / name).string(); }
    void write(const std::string& name, const std::string& text) const
    {
        // Missing parent folders are made on the way, so a test can write "tree/sub/deeper/b.txt"
        // straight away.
        fs::create_directories(fs::path(path(name)).parent_path());
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete when write returns.
        std::ofstream(path(name), std::ios::binary) << text;
    }
    std::string read(const std::string& name) const
    {
        // A file that cannot be opened reads as an empty string, so comparing with a text that is
        // not empty also proves that the file exists.
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path m_root;
    PosixPlatform m_platform;
};

} // namespace

TEST_F(PosixPlatformTest, deleteFolderTreeRemovesLinksButNeverWhatTheyPointTo)
{
    write("outside/keep.txt", "keep");
    write("tree/a.txt", "a");
    write("tree/sub/deeper/b.txt", "b");
    fs::create_directory_symlink(path("outside"), path("tree/sub/linked-folder"));
    fs::create_symlink(path("outside/keep.txt"), path("tree/linked-file"));
    fs::create_symlink(path("nowhere"), path("tree/dangling"));
    // Deleting b.txt needs the write right on its folder, not on the file, so the platform has to
    // restore it first. For root the missing right makes no difference.
    fs::permissions(path("tree/sub/deeper"), fs::perms::owner_write, fs::perm_options::remove);

    m_platform.DeleteFolderTree(path("tree"));

    // symlink_status looks at the entry itself. A plain exists would follow a link and miss one
    // whose target is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path("tree"))));
    EXPECT_EQ(read("outside/keep.txt"), "keep");
}

TEST_F(PosixPlatformTest, deleteFolderTreeGivenALinkRemovesOnlyTheLink)
{
    write("outside/keep.txt", "keep");
    fs::create_directory_symlink(path("outside"), path("install"));
    EXPECT_TRUE(m_platform.folderExists(path("install")));
    // The slash at the end matters: with it the system resolves the path to the folder behind the
    // link, so the platform has to drop it to see the link.
    m_platform.DeleteFolderTree(path("install") + "/");
    EXPECT_FALSE(fs::exists(fs::symlink_status(path("install"))));
    EXPECT_EQ(read("outside/keep.txt"), "keep");
}

TEST_F(PosixPlatformTest, filesAndFolders)
{
    write("full/x.txt", "x");
    fs::create_directory(path("empty"));
    write("file.txt", "f");
    EXPECT_TRUE(m_platform.fileExists(path("file.txt")));
    EXPECT_FALSE(m_platform.fileExists(path("full")));
    EXPECT_FALSE(m_platform.folderExists(path("file.txt")));
    EXPECT_FALSE(m_platform.folderExists(""));
    EXPECT_FALSE(m_platform.fileExists(""));
    EXPECT_FALSE(m_platform.removeFolder(path("full")));
    EXPECT_TRUE(fs::exists(path("full/x.txt")));
    EXPECT_TRUE(m_platform.removeFolder(path("empty")));
    EXPECT_TRUE(m_platform.deleteFile(path("file.txt")));
    EXPECT_FALSE(m_platform.deleteFile(path("file.txt")));
    EXPECT_TRUE(m_platform.copyFile(path("full/x.txt"), path("copy.txt")));
    // The second copy finds its target already there and must still succeed.
    EXPECT_TRUE(m_platform.copyFile(path("full/x.txt"), path("copy.txt")));
    EXPECT_EQ(m_platform.tempPath().back(), '/');
}

TEST_F(PosixPlatformTest, iniKeyInAnotherCaseIsRemovedAndNothingElse)
{
    const std::string text = "; example\r\n[Example]\r\nKeep = yes\r\nInstallPath=/opt/example\r\n\r\n[Other]\r\n"
                             "InstallPath=stays\r\n";
    write("app.ini", text);
    EXPECT_FALSE(m_platform.deleteIniKey(path("app.ini"), "Example", "Missing"));
    EXPECT_FALSE(m_platform.deleteIniKey(path("missing.ini"), "Example", "InstallPath"));
    // Neither miss may rewrite the file, not even with equal settings in another layout.
    EXPECT_EQ(read("app.ini"), text);
    EXPECT_TRUE(m_platform.deleteIniKey(path("app.ini"), "example", "INSTALLPATH"));
    EXPECT_EQ(read("app.ini"), "; example\r\n[Example]\r\nKeep = yes\r\n\r\n[Other]\r\nInstallPath=stays\r\n");
}

TEST_F(PosixPlatformTest, windowsOnlyEntriesHaveNoEffect)
{
    write("font.ttf", "f");
    EXPECT_FALSE(m_platform.removeFont(path("font.ttf")));
    EXPECT_FALSE(m_platform.unregisterServer(path("font.ttf")));
    EXPECT_FALSE(m_platform.unregisterTypeLibrary(path("font.ttf")));
    EXPECT_FALSE(m_platform.deleteRegistryKey(RegistryRoot::CurrentUser, "Software\\Example"));
    EXPECT_FALSE(m_platform.deleteRegistryValue(RegistryRoot::CurrentUser, "Software\\Example", "x"));
    EXPECT_TRUE(fs::exists(path("font.ttf")));
}

TEST_F(PosixPlatformTest, runAndWaitWaitsAndShellOpenStartsInTheFolder)
{
    // The script writes its first two arguments to the folder it runs in. The place of out.txt
    // thus shows the working folder, and its text shows how the command line was split: "a b" in
    // quotes stays one argument and gives "a b|c".
    write("bin/tool.sh", "#!/bin/sh\necho \"$1|$2\" > \"$(pwd)/out.txt\"\n");
    fs::permissions(path("bin/tool.sh"), fs::perms::owner_exec, fs::perm_options::add);
    EXPECT_TRUE(m_platform.runAndWait("\"" + path("bin/tool.sh") + "\" \"a b\" c", path("bin") + "/", ShowMode::Hide));
    EXPECT_EQ(read("bin/out.txt"), "a b|c\n");
    EXPECT_FALSE(m_platform.runAndWait("\"" + path("bin/none") + "\" x", path("bin"), ShowMode::Normal));

    // Without this the output of the first run would satisfy the wait below.
    fs::remove(path("bin/out.txt"));
    EXPECT_TRUE(m_platform.shellOpen("tool.sh", "x y", path("bin"), ShowMode::Normal));
    for (int i = 0; i < 100 && !fs::exists(path("bin/out.txt")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The shell creates out.txt before echo fills it, so the file can be seen while still empty.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(read("bin/out.txt"), "x|y\n");
}

TEST_F(PosixPlatformTest, processIsFoundByFileNameInAnyCaseAndEnded)
{
    // A copy of sleep under a name of this test's own, started by the test.
    const std::string name = "HvSleeper" + std::to_string(getpid());
    fs::copy_file("/bin/sleep", path(name));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl(path(name).c_str(), name.c_str(), "30", static_cast<char*>(nullptr));
        // If exec fails, the child must end here; returning would run the rest of the tests a
        // second time in the copy. _exit also skips the parent's exit handlers and buffers.
        _exit(127);
    }
    long found = -1;
    std::string lowered = name;
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Until exec has happened the child still runs under the test program's name, so the search is
    // repeated, for about 2 seconds at most.
    for (int i = 0; i < 100 && found == -1; ++i) {
        found = m_platform.FindProcessByExe("C:\\Elsewhere\\" + lowered);
        if (found == -1)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(found, child);
    EXPECT_EQ(m_platform.FindProcessByExe(""), -1);
    EXPECT_EQ(m_platform.FindProcessByExe("/nowhere/NoSuchProgram" + std::to_string(getpid())), -1);
    m_platform.EndProcess(child);
    int status = 0;
    // Waiting also collects the ended child. The status must show a signal, since a child that
    // slept to its end or failed to start would have exited normally.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
}

TEST_F(PosixPlatformTest, cleanUpBatchDeletesItsFilesInTheWorkingFolder)
{
    write("work/QVUninstall.exe", "x");
    write("work/QVUninstall.ini", "x");
    write("work/QVCommand.bat", "del /q QVUninstall.exe\r\ndel /q QVUninstall.ini\r\ndel /q QVCommand.bat\r\n");
    write("work/other.txt", "stays");
    const fs::path before = fs::current_path();
    // The batch names its files without a folder, so the working folder at the start decides which
    // ones go. It is put back right after, before TearDown deletes this one.
    fs::current_path(path("work"));
    EXPECT_TRUE(m_platform.startHidden("\"" + path("work/QVCommand.bat") + "\""));
    fs::current_path(before);
    // The batch deletes itself in its last line, so its disappearance marks the end of the work.
    for (int i = 0; i < 100 && fs::exists(path("work/QVCommand.bat")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(fs::exists(path("work/QVUninstall.exe")));
    EXPECT_FALSE(fs::exists(path("work/QVUninstall.ini")));
    EXPECT_FALSE(fs::exists(path("work/QVCommand.bat")));
    EXPECT_TRUE(fs::exists(path("work/other.txt")));
}
