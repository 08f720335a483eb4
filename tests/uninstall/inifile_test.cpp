// The portable INI reader and key remover on their own. Their agreement with the system's profile
// functions is checked under Wine by inifile_agreement_test.

#include "inifile.h"

#include <gtest/gtest.h>

using horavia::uninstall::IniFile;

// Gives IniFile short texts from memory and pins what it reads, lists and removes, without
// touching a file. Reading and listing are checked by value, removal by comparing the full bytes,
// so a changed line ending or blank would show.
TEST(IniFile, readsTrimmedValuesCaseInsensitively)
{
    IniFile ini("; comment\r\n[ General ]\r\n  Key  =  some value  \r\nQuoted=\"a b\"\r\nSingle='c'\r\n"
                "Half=\"open\r\nBare\r\nEmpty=\r\n[Other]\r\nKey=other\r\n[general]\r\nLate=x\r\n");
    EXPECT_EQ(ini.readString("General", "key"), "some value");
    EXPECT_EQ(ini.readString("GENERAL", "KEY"), "some value");
    EXPECT_EQ(ini.readString("General", "Quoted"), "a b");
    EXPECT_EQ(ini.readString("General", "Single"), "c");
    // A quote without its partner belongs to the value and stays.
    EXPECT_EQ(ini.readString("General", "Half"), "\"open");
    EXPECT_EQ(ini.readString("General", "Bare"), "");
    EXPECT_EQ(ini.readString("General", "Empty"), "");
    EXPECT_EQ(ini.readString("General", "Late"), ""); // only the first section of a name counts
    EXPECT_EQ(ini.readString("Missing", "Key"), "");
    EXPECT_EQ(ini.readString("Other", "Key"), "other");
}

TEST(IniFile, firstOfDuplicateKeysWinsAndKeysAreListedInOrder)
{
    IniFile ini("[Files]\n3=c\n1=a\n;2=x\nnoequals\n3=again\n=empty\n2=b\n");
    EXPECT_EQ(ini.readString("Files", "3"), "c");
    // A repeated key is listed each time it occurs, although reading stops at the first. The
    // comment line, the line without an equals sign and the one with an empty name are left out.
    EXPECT_EQ(ini.readKeys("Files"), (std::vector<std::string>{"3", "1", "3", "2"}));
    EXPECT_TRUE(ini.readKeys("None").empty());
}

TEST(IniFile, valuesAndKeyListsAreCutToTheirBuffers)
{
    const std::string longValue(3000, 'v');
    IniFile ini("[S]\nlong=" + longValue + "\nquoted=\"" + std::string(2100, 'q') + "\"\n");
    EXPECT_EQ(ini.readString("S", "long"), std::string(2047, 'v'));
    // The quotes go before the cut: cutting first would leave an opening quote and 2046 letters.
    EXPECT_EQ(ini.readString("S", "quoted"), std::string(2047, 'q'));
    // Of the 8 bytes, "long" and its zero take 5. The closing zero of the list and the one after
    // the last name take 2 more, which leaves a single letter of "quoted".
    EXPECT_EQ(ini.readKeys("S", 8), (std::vector<std::string>{"long", "q"}));
}

TEST(IniFile, removeKeyChangesNothingElse)
{
    const std::string before = "; settings\r\n[Main]\r\nKeep = 1\r\n\r\nPath=C:\\App\r\nother=2\n[Second]\r\nPath=x\r\n";
    IniFile ini(before);
    EXPECT_TRUE(ini.removeKey("main", "PATH"));
    EXPECT_EQ(ini.bytes(), "; settings\r\n[Main]\r\nKeep = 1\r\n\r\nother=2\n[Second]\r\nPath=x\r\n");
    // The Path in [Second] must not be taken for the one just removed from [Main].
    EXPECT_FALSE(ini.removeKey("Main", "Path"));
    EXPECT_TRUE(ini.removeKey("Second", "path"));
    EXPECT_EQ(ini.bytes(), "; settings\r\n[Main]\r\nKeep = 1\r\n\r\nother=2\n[Second]\r\n");
}

TEST(IniFile, emptySectionNameMeansTheLinesBeforeTheFirstHeader)
{
    IniFile ini("top=1\n[A]\ntop=2\n");
    EXPECT_EQ(ini.readString("", "top"), "1");
    EXPECT_EQ(ini.readKeys(""), std::vector<std::string>{"top"});
    EXPECT_TRUE(ini.removeKey("", "TOP"));
    EXPECT_EQ(ini.bytes(), "[A]\ntop=2\n");
    EXPECT_FALSE(ini.removeKey("", "top"));
}
