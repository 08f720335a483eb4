#include <gtest/gtest.h>

#include "mainwin/mainwin.h"
#include "tempdir.h"

using namespace horavia;

TEST(MainCaption, ReleaseCaptionHasEightSpacesBeforeTheVersion)
{
    EXPECT_EQ(VersionText(2011, 0, 0), "       v2011.0.0");
    EXPECT_EQ(programVersionText(), VersionText(2011, 0, 0)) << "the build's own version";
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
    dir.writeFile(kSettingsFile, "ExactNameOnly=yes\n");
    EXPECT_FALSE(loadExactNameOnly(dir.path()));
    EXPECT_FALSE(storeExactNameOnly(dir / "missing", true));
}

TEST(ExactNameOnlySetting, AStoreThatCannotTakeTheNameFailsAndLeavesNothingBeside)
{
    // A folder where the settings file belongs: the file written beside cannot be renamed.
    test::TempDir dir;
    std::filesystem::create_directory(dir / kSettingsFile);
    EXPECT_FALSE(storeExactNameOnly(dir.path(), true));
    EXPECT_FALSE(std::filesystem::exists(dir / (std::string(kSettingsFile) + ".new")));
    EXPECT_FALSE(loadExactNameOnly(dir.path()));

    std::filesystem::remove(dir / kSettingsFile);
    EXPECT_TRUE(storeExactNameOnly(dir.path(), true));
    EXPECT_TRUE(loadExactNameOnly(dir.path()));
    EXPECT_FALSE(std::filesystem::exists(dir / (std::string(kSettingsFile) + ".new")));
}
