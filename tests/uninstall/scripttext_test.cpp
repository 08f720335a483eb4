/*
 * Pins down the text rules the uninstall script is read by: line-break marks in messages, fields
 * split at question marks, rounding of progress, names of window modes and registry roots, and the
 * parts of a path. Each case calls one plain function with literal input, so no platform or dialog
 * is involved. The cases share no state and can run in any order.
 */
#include "actions.h"
#include "scripttext.h"

#include <gtest/gtest.h>

using namespace horavia::uninstall;

TEST(ScriptText, expandMessageTurnsBothCasesIntoLineBreaks)
{
    EXPECT_EQ(ExpandMessage("a%nb%Nc"), "a\nb\nc");
    EXPECT_EQ(ExpandMessage("100%"), "100%");
    // The first percent sign has no n behind it and stays; the second one forms the break.
    EXPECT_EQ(ExpandMessage("%%n"), "%\n");
    EXPECT_EQ(ExpandMessage("%x"), "%x");
}

TEST(ScriptText, splitFieldsDropsOnlyATrailingEmptyField)
{
    const struct {
        const char* value;
        std::vector<std::string> fields;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a?b?c?d", {"a", "b", "c", "d"}},
        {"path??Hide?Yes", {"path", "", "Hide", "Yes"}},
        {"path?params?mode?", {"path", "params", "mode"}},
        {"a??", {"a", ""}},
        {"?", {""}},
        {"?b", {"", "b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitFields(c.value), c.fields) << c.value;
}

TEST(ScriptText, progressRoundsHalvesToEven)
{
    // The percentage is index / (count - 1), so 1 of 4 gives 33; a single entry counts as 100.
    EXPECT_EQ(progressPercent(0, 1), 100);
    EXPECT_EQ(progressPercent(1, 4), 33);
    EXPECT_EQ(progressPercent(2, 4), 67);
    EXPECT_EQ(progressPercent(1, 9), 12);
    EXPECT_EQ(progressPercent(3, 9), 38);
    EXPECT_EQ(progressPercent(5, 9), 62);
    EXPECT_EQ(progressPercent(1, 201), 0);
    EXPECT_EQ(progressPercent(3, 201), 2);
}

TEST(ScriptText, windowModesAndRootsAreComparedExactly)
{
    EXPECT_EQ(showModeOf("Maximize"), ShowMode::Maximize);
    EXPECT_EQ(showModeOf("Minimize"), ShowMode::Minimize);
    EXPECT_EQ(showModeOf("Hide"), ShowMode::Hide);
    EXPECT_EQ(showModeOf("hide"), ShowMode::Normal);
    EXPECT_EQ(showModeOf(""), ShowMode::Normal);
    RegistryRoot root;
    EXPECT_TRUE(registryRootOf("HKEY_LOCAL_MACHINE", root));
    EXPECT_EQ(root, RegistryRoot::LocalMachine);
    EXPECT_FALSE(registryRootOf("HKCU", root));
    EXPECT_FALSE(registryRootOf("hkey_current_user", root));
    EXPECT_FALSE(registryRootOf("HKEY_CURRENT_CONFIG", root));
}

TEST(ScriptText, pathParts)
{
    EXPECT_EQ(folderOf("C:\\App\\x.exe"), "C:\\App");
    EXPECT_EQ(fileNameOf("C:\\App\\x.exe"), "x.exe");
    EXPECT_EQ(folderOf("x.exe"), "");
    EXPECT_EQ(fileNameOf("/opt/app/x"), "x");
}
