// Which paths the forced tree deletion may take, decided on the text alone.

#include "treepath.h"

#include <gtest/gtest.h>

using namespace horavia::uninstall;

// An accepted path comes back with backslashes, repeated separators merged and the trailing one
// gone, while the drive letter keeps its case. Refused are drive and share roots, paths that are
// not absolute, dot components, and characters such as a colon or an asterisk inside a name.
TEST(TreePath, windowsPathsAreUnifiedOrRefused)
{
    const struct {
        const char* input;
        const char* result; // "" = refused
    } cases[] = {
        {"C:\\Program Files\\Example", "C:\\Program Files\\Example"},
        {"c:/Program Files//Example\\", "c:\\Program Files\\Example"},
        {"\\\\server\\share\\Example", "\\\\server\\share\\Example"},
        {"//server/share/Example/", "\\\\server\\share\\Example"},
        {"Q:", ""},
        {"Q:\\", ""},
        {"Q:/", ""},
        {"Q:\\\\", ""},
        {"Q:Example", ""}, // relative to the drive's current folder
        {"\\Example", ""}, // relative to the current drive
        {"Example", ""},
        {"..", ""},
        {".", ""},
        {"", ""},
        {"Q:\\Example\\.", ""},
        {"Q:\\Example\\..", ""},
        {"Q:\\Example\\..\\Other", ""},
        {"Q:\\.\\Example", ""},
        {"Q:\\Windows.", ""}, // the system would drop the dot
        {"Q:\\Windows \\", ""},
        {"Q:\\Example\\...", ""},
        {"Q:\\Example:stream", ""},
        {"Q:\\Exa*ple", ""},
        {"\\\\server\\share", ""},
        {"\\\\server\\share\\", ""},
        {"\\\\server", ""},
        {"\\\\?\\C:\\Example", ""},
        {"\\\\.\\C:\\Example", ""},
        {"\\\\server\\..\\Example", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(removableTreePath(c.input, PathStyle::Windows), c.result) << "input: " << c.input;
}

// A doubled slash at the start merges into one here, whereas in the Windows style it opens a share
// name. The root itself is refused, and a dot component is refused rather than resolved, even in
// "/opt/./example".
TEST(TreePath, posixPathsAreUnifiedOrRefused)
{
    const struct {
        const char* input;
        const char* result;
    } cases[] = {
        {"/opt/example", "/opt/example"},
        {"//opt///example/", "/opt/example"},
        {"/", ""},
        {"//", ""},
        {"", ""},
        {"opt/example", ""},
        {"..", ""},
        {"/opt/example/.", ""},
        {"/opt/example/..", ""},
        {"/opt/./example", ""},
        {"lk/install/.", ""},
        {"/opt/example\\..", "/opt/example\\.."}, // a backslash is an ordinary character here
    };
    for (const auto& c : cases)
        EXPECT_EQ(removableTreePath(c.input, PathStyle::Posix), c.result) << "input: " << c.input;
}

// The list starts with the unified path and climbs one component at a time. The last entry is the
// root and is the one that keeps its trailing separator: "C:\\", or "\\\\srv\\home\\" for a share,
// because the server alone is not a folder.
TEST(TreePath, ancestorsRunUpToTheRoot)
{
    EXPECT_EQ(pathAndAncestors("C:\\Users\\me\\", PathStyle::Windows),
              (std::vector<std::string>{"C:\\Users\\me", "C:\\Users", "C:\\"}));
    EXPECT_EQ(pathAndAncestors("\\\\srv\\home\\me", PathStyle::Windows),
              (std::vector<std::string>{"\\\\srv\\home\\me", "\\\\srv\\home\\"}));
    EXPECT_EQ(pathAndAncestors("/home/me", PathStyle::Posix), (std::vector<std::string>{"/home/me", "/home", "/"}));
    // A path that is not absolute has no root to climb to and yields an empty list.
    EXPECT_TRUE(pathAndAncestors("relative", PathStyle::Posix).empty());
}
