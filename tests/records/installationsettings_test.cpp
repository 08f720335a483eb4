// Settings of one installation sharing "horavia.ini": a change touches its own line only.

#include <gtest/gtest.h>

#include "records/installationsettings.h"
#include "tempdir.h"

using namespace horavia;

// Checks how a single setting is changed in ini text and kept in a folder's "horavia.ini". The
// first test works on strings alone, comparing the whole text before and after. The second goes
// through the disk, where each write must keep what the previous one stored.
TEST(InstallationSettings, OneKeyChangesAndTheOthersStay)
{
    const struct {
        const char* before;
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    } cases[] = {
        {"", "Reports", "ExportFolder", "/home/ann/Exports", "[Reports]\nExportFolder=/home/ann/Exports\n"},
        {"[Reports]\nExactNameOnly=1\n", "Reports", "ExportFolder", "C:\\Users\\Zoë",
         "[Reports]\nExactNameOnly=1\nExportFolder=C:\\Users\\Zoë\n"},
        {"[Reports]\r\nExactNameOnly = 0 \r\nExportFolder=/old\r\n", "Reports", "ExactNameOnly", "1",
         "[Reports]\nExactNameOnly=1\nExportFolder=/old\n"},
        {"[Reports]\nExactNameOnly=1\n\n[Other]\nA=b\n", "Reports", "ExportFolder", "/x",
         "[Reports]\nExactNameOnly=1\nExportFolder=/x\n\n[Other]\nA=b\n"},
        {"[Other]\nA=b\n", "Reports", "ExportFolder", "/x", "[Other]\nA=b\n[Reports]\nExportFolder=/x\n"},
        {"", "Reports", "ExportFolder", "two\nlines", "[Reports]\nExportFolder=two lines\n"},
    };
    // A new key goes after the last setting of its section, ahead of the blank line before
    // [Other]; a missing section is added at the end. CRLF endings come out as LF, and a line
    // break inside a value becomes a space, since it would otherwise split the setting in two.
    for (const auto& c : cases)
        EXPECT_EQ(withInstallationSetting(c.before, c.section, c.key, c.value), c.after) << c.before;
}

TEST(InstallationSettings, StoredAndReadBack)
{
    test::TempDir dir;
    // Nothing has been written yet, so the read yields no value.
    EXPECT_FALSE(readInstallationSetting(dir.path(), "ExportFolder"));
    ASSERT_EQ(writeInstallationSetting(dir.path(), "Reports", "ExportFolder", "/data/exports ü"), FileStatus::Ok);
    ASSERT_EQ(writeInstallationSetting(dir.path(), "Reports", "ExactNameOnly", "1"), FileStatus::Ok);
    EXPECT_EQ(readInstallationSetting(dir.path(), "ExportFolder"), "/data/exports ü");
    EXPECT_EQ(readInstallationSetting(dir.path(), "ExactNameOnly"), "1");
    // No ".new" file may remain beside the settings after successful writes.
    EXPECT_FALSE(std::filesystem::exists(dir / "horavia.ini.new"));

    std::string error;
    // The missing folder is not created: the write fails and fills in the error text.
    EXPECT_EQ(writeInstallationSetting(dir / "missing", "Reports", "ExportFolder", "/x", &error), FileStatus::Failed);
    EXPECT_FALSE(error.empty());
}
