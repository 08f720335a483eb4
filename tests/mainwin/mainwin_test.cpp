/*
 * Exercises the helpers behind the main frame without opening a window: the version caption, the
 * exact-name option kept in the settings file, and the search for a bundled help page. The
 * settings tests go through the store and load pair, then put files or folders in place by hand to
 * fix what the reader accepts and how a failed write ends. Whatever touches the disk works in a
 * temporary folder of its own, so no test depends on another having run.
 */
#include <gtest/gtest.h>

#include "mainwin/aboutbox.h"
#include "mainwin/mainwin.h"
#include "records/formhelpers.h"
#include "records/installationsettings.h"
#include "tempdir.h"

using namespace horavia;

TEST(MainCaption, ReleaseCaptionHasEightSpacesBeforeTheVersion)
{
    EXPECT_EQ(VersionText(2011, 0, 0), "       v2011.0.0");
    EXPECT_EQ(programVersionText(), VersionText(2011, 0, 0)) << "the build's own version";
    // The version text brings seven blanks of its own and the caption adds one after the name,
    // which makes eight.
    EXPECT_EQ(MainCaption(programVersionText()), "Horavia        v2011.0.0");
    EXPECT_EQ(VersionText(3, 12, 7), "       v3.12.7");
}

TEST(ExactNameOnlySetting, StoredPerInstallationAndOffWhenMissingOrUnreadable)
{
    test::TempDir dir;
    EXPECT_FALSE(loadExactNameOnly(dir.path()));
    ASSERT_TRUE(storeExactNameOnly(dir.path(), true));
    EXPECT_TRUE(loadExactNameOnly(dir.path()));
    ASSERT_TRUE(storeExactNameOnly(dir.path(), false));
    EXPECT_FALSE(loadExactNameOnly(dir.path()));

    dir.writeFile(kSettingsFile, "[Reports]\r\nExactNameOnly = 1 \r\n");
    EXPECT_TRUE(loadExactNameOnly(dir.path())) << "hand-edited files with CRLF and blanks";
    // A file that holds the key, but neither the section heading nor a 1, reads as off rather than
    // as an error.
    dir.writeFile(kSettingsFile, "ExactNameOnly=yes\n");
    EXPECT_FALSE(loadExactNameOnly(dir.path()));
    // The folder was never created: storing reports this through its result and does not create
    // the folder.
    EXPECT_FALSE(storeExactNameOnly(dir / "missing", true));
}

TEST(ExactNameOnlySetting, StoringItKeepsTheOtherSettingsOfTheFile)
{
    // The export's last folder shares the file: switching the option must not forget it.
    test::TempDir dir;
    dir.writeFile(kSettingsFile, "[Reports]\nExportFolder=/home/ann/Exports\n");
    ASSERT_TRUE(storeExactNameOnly(dir.path(), true));
    EXPECT_TRUE(loadExactNameOnly(dir.path()));
    EXPECT_EQ(readInstallationSetting(dir.path(), "ExportFolder"), "/home/ann/Exports");
}

TEST(ExactNameOnlySetting, AStoreThatCannotTakeTheNameFailsAndLeavesNothingBeside)
{
    // A folder where the settings file belongs: the file written beside cannot be renamed.
    test::TempDir dir;
    std::filesystem::create_directory(dir / kSettingsFile);
    EXPECT_FALSE(storeExactNameOnly(dir.path(), true));
    EXPECT_FALSE(std::filesystem::exists(dir / (std::string(kSettingsFile) + ".new")));
    EXPECT_FALSE(loadExactNameOnly(dir.path()));

    // With the obstacle gone the same folder works again, so the failed attempt left nothing that
    // blocks the next one.
    std::filesystem::remove(dir / kSettingsFile);
    EXPECT_TRUE(storeExactNameOnly(dir.path(), true));
    EXPECT_TRUE(loadExactNameOnly(dir.path()));
    EXPECT_FALSE(std::filesystem::exists(dir / (std::string(kSettingsFile) + ".new")));
}

TEST(BundledPages, FoundBesideTheProgramOrInTheInstallsShareFolder)
{
    // An install tree: <prefix>/bin holds the program, <prefix>/share/horavia its pages.
    struct Case {
        const char* what;
        bool beside, installed;
        const char* expected; // relative to the prefix; nullptr when reported missing
    } cases[] = {
        {"build folder or unpacked copy", true, false, "bin/help.html"},
        {"system-wide install", false, true, "share/horavia/help.html"},
        {"both: the copy beside the program wins", true, true, "bin/help.html"},
        {"neither", false, false, nullptr},
    };
    for (const Case& c : cases) {
        // A new prefix for each case, so a page written for an earlier case cannot satisfy a later
        // one.
        test::TempDir prefix;
        std::filesystem::create_directories(prefix / "bin");
        std::filesystem::create_directories(prefix / "share/horavia");
        if (c.beside)
            prefix.writeFile("bin/help.html", "<html></html>");
        if (c.installed)
            prefix.writeFile("share/horavia/help.html", "<html></html>");
        ProgramState state;
        state.ProgramFolder = prefix / "bin";
        const BundledPage found = FindBundledPage(state, kGuidePage);
        if (c.expected) {
            EXPECT_EQ(found.path, prefix / c.expected) << c.what;
            EXPECT_EQ(found.missingText, "") << c.what;
        } else {
            EXPECT_EQ(found.missingText, "'help.html' was not found in the program folder (" +
                                             displayPath(prefix / "bin") + ") nor in " +
                                             displayPath((prefix / "share" / "horavia").lexically_normal()) + ".")
                << c.what;
        }
    }
}
