// The forced tree deletion on POSIX for real: inputs it must refuse leave every file beside and above
// them in place, a folder swapped for a link half-way is not followed, and an install folder still goes.

#include "platform_posix.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include <unistd.h>

namespace fs = std::filesystem;
using horavia::uninstall::PosixPlatform;

namespace {

// Sets an environment variable for the life of the object.
class EnvironmentOverride {
public:
    EnvironmentOverride(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old, m_had = true;
        setenv(name, value.c_str(), 1);
    }
    ~EnvironmentOverride() { m_had ? setenv(m_name, m_old.c_str(), 1) : unsetenv(m_name); }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

class FolderTreeTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::random_device random;
        m_root =
            fs::temp_directory_path() / ("horavia-tree-" + std::to_string(getpid()) + "-" + std::to_string(random()));
        for (const char* file :
             {"above.txt", "scratch/beside.txt", "scratch/app/file.txt", "scratch/app/sub/deep.txt",
              "home/user/Documents/letter.txt", "home/user/notes.txt", "tmp/work.txt", "outside/keep.txt"})
            write(file);
        fs::create_directories(m_root / "work");
        fs::create_directory_symlink(m_root / "scratch", m_root / "lk");
        fs::create_directory_symlink(m_root / "outside", m_root / "home/user/Desktop"); // kept elsewhere
        m_before = fs::current_path();
        fs::current_path(m_root / "scratch" / "app");
    }
    void TearDown() override
    {
        fs::current_path(m_before);
        std::error_code error;
        fs::remove_all(m_root, error);
    }
    void write(const std::string& name) const
    {
        fs::create_directories((m_root / name).parent_path());
        std::ofstream(m_root / name) << name;
    }
    std::string path(const std::string& name) const { return (m_root / name).string(); }
    // Every entry below the root, links listed but not followed.
    std::vector<std::string> listing() const
    {
        std::vector<std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(m_root))
            entries.push_back(fs::relative(entry.path(), m_root).string());
        std::sort(entries.begin(), entries.end());
        return entries;
    }

    fs::path m_root;
    fs::path m_before;
    PosixPlatform m_platform;
};

} // namespace

TEST_F(FolderTreeTest, refusedInputsLeaveEveryFileInPlace)
{
    EnvironmentOverride home("HOME", path("home/user"));
    EnvironmentOverride temp("TMPDIR", path("tmp"));
    const std::vector<std::string> all = listing();
    const std::string refused[] = {
        "/",
        "//",
        "",
        "..",
        ".",
        "sub",      // relative to the working folder
        "../app",   // relative, through ".."
        "lk/app/.", // a link reached through "/."
        path("lk/app/."),
        path("scratch/app/."),
        path("scratch/app/sub/.."),
        path("scratch/app/../app"),
        path("home/user"), // the home folder
        path("home/user/"),
        path("home/user/Documents"),
        path("home/user/Desktop"), // a link, but a well-known folder all the same
        path("home"), // a folder that holds the home folder
        m_root.string(),
        path("tmp"), // the temporary folder
        path("lk/../scratch"),
    };
    for (const std::string& input : refused) {
        m_platform.DeleteFolderTree(input);
        EXPECT_EQ(listing(), all) << "input: \"" << input << "\"";
    }
}

TEST_F(FolderTreeTest, installFolderIsRemovedAndWhatIsBesideItStays)
{
    fs::current_path(m_root / "work");
    m_platform.DeleteFolderTree(path("scratch//app/"));
    EXPECT_FALSE(fs::exists(path("scratch/app")));
    EXPECT_TRUE(fs::exists(path("scratch/beside.txt")));
    EXPECT_TRUE(fs::exists(path("above.txt")));
    // Folders inside well-known ones stay removable.
    EnvironmentOverride home("HOME", path("home/user"));
    m_platform.DeleteFolderTree(path("home/user/Documents/../Documents")); // refused: ".."
    EXPECT_TRUE(fs::exists(path("home/user/Documents/letter.txt")));
    write("home/user/Documents/Example/x.txt");
    m_platform.DeleteFolderTree(path("home/user/Documents/Example"));
    EXPECT_FALSE(fs::exists(path("home/user/Documents/Example")));
    EXPECT_TRUE(fs::exists(path("home/user/Documents/letter.txt")));
}

TEST_F(FolderTreeTest, folderSwappedForALinkDuringTheDeletionIsNotFollowed)
{
    fs::current_path(m_root / "work");
    write("tree/a/inside.txt");
    write("tree/b.txt");
    bool swapped = false;
    m_platform.setTreeEntryHook([&](const std::string& entry) {
        if (entry != path("tree/a"))
            return;
        // Listed as a folder; replaced by a link to the outside folder before it is opened.
        fs::rename(path("tree/a"), path("moved"));
        fs::create_directory_symlink(path("outside"), path("tree/a"));
        swapped = true;
    });
    m_platform.DeleteFolderTree(path("tree"));
    EXPECT_TRUE(swapped);
    EXPECT_FALSE(fs::exists(fs::symlink_status(path("tree"))));
    EXPECT_TRUE(fs::exists(path("outside/keep.txt")));
    EXPECT_TRUE(fs::exists(path("moved/inside.txt")));
}
