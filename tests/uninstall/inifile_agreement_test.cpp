// The portable INI reader against the system's private-profile functions, on the same files:
// every value and every key list of a table of awkward files must come out the same.

#include "inifile.h"
#include "platform_win32.h"
#include "win32testsupport.h"

#include <gtest/gtest.h>

using namespace horavia::uninstall;
using namespace horavia::uninstall::test;

namespace {

// Runs the portable IniFile and the system's profile functions over the same INI texts and demands
// equal answers. fixtures() supplies each text with the section and key names to ask for; a test
// writes the text into a temporary folder and crosses the sections with the keys. Two tests
// compare reading, one of them for a key list too long for its buffer. The third removes a key
// with each side on a copy of its own and reads both copies back through the platform.
struct Fixture {
    const char* name;
    std::string text;
    std::vector<std::string> sections;
    std::vector<std::string> keys;
};

// The running number is not padded, so a count of 700 gives 10 names of 22 characters, 90 of 23
// and 600 of 24. With a terminating zero each they need 230 + 2160 + 15000 = 17390 bytes, a little
// more than the 16384 of the list's buffer.
std::string manyKeys(int count)
{
    std::string text = "[Many]\r\n";
    for (int i = 0; i < count; ++i)
        text += "SomeRatherLongKeyName" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    return text;
}

std::vector<Fixture> fixtures()
{
    // These lengths lie just below, at and just above the 2047 characters a value is cut to. The
    // quoted values of 2045, 2046 and 2047 characters in the table measure 2047, 2048 and 2049
    // with their quotes, so they tell apart a cut before and a cut after unquoting.
    const std::string v2046(2046, 'a');
    const std::string v2047(2047, 'b');
    const std::string v2048(2048, 'c');
    // The removal test picks its texts by position (0 comments, 1 blanks, 2 duplicates, 6 odd
    // lines), so a new entry belongs at the end.
    return {
        {"comments",
         "; leading comment\r\n[S]\r\n;k=hidden\r\nk=v ; not a comment\r\n# hash=1\r\n;\r\nafter=1\r\n",
         {"S"},
         {"k", ";k", "# hash", "after", ";"}},
        {"blanks",
         "[S]\r\n  a  =  1  \r\n\tb\t=\t2\t\r\nc= \r\n d =\"  x  \" \r\ne f = g h \r\n=novalue\r\n",
         {"S", " S ", "s"},
         {"a", "b", "c", "d", "e f", " a ", ""}},
        {"duplicates",
         "[S]\r\na=1\r\nA=2\r\na=3\r\nb=first\r\n[s]\r\na=second section\r\nb=x\r\nc=only here\r\n[T]\r\nb=t\r\n",
         {"S", "T"},
         {"a", "A", "b", "c"}},
        {"missing",
         "[Present]\r\nkey=value\r\n",
         {"Absent", "Present", ""},
         {"key", "nokey"}},
        {"long values",
         "[L]\r\nlong=" + std::string(3000, 'x') + "\r\nv2046=" + v2046 + "\r\nv2047=" + v2047 + "\r\nv2048=" + v2048
             + "\r\nq2045=\"" + std::string(2045, 'q') + "\"\r\nq2046=\"" + std::string(2046, 'q') + "\"\r\nq2047=\""
             + std::string(2047, 'q') + "\"\r\nq2100=\"" + std::string(2100, 'q') + "\"\r\n",
         {"L"},
         {"long", "v2046", "v2047", "v2048", "q2045", "q2046", "q2047", "q2100"}},
        {"quoted values",
         "[Q]\r\nd=\"double\"\r\ns='single'\r\nmixed=\"mixed'\r\none=\"\r\ntwo=\"\"\r\nsq=''\r\ninner=\"a\"b\"\r\n"
         "lead=\"lead\r\ntrail=trail\"\r\nspaced=  \"  in  \"  \r\n",
         {"Q"},
         {"d", "s", "mixed", "one", "two", "sq", "inner", "lead", "trail", "spaced"}},
        {"odd lines",
         "before=section\r\n[A]\r\nbare\r\nx=1\r\n[B\r\ny=2\r\n[ C ]\r\nz=3\r\n[D]x\r\nw=4\n\n[E]\nunix=lf\n\x1a",
         {"A", "B", "[B", "C", "D", "E", ""},
         {"before", "bare", "x", "y", "[B", "z", "w", "unix"}},
        {"many keys", manyKeys(700), {"Many"}, {"SomeRatherLongKeyName0", "SomeRatherLongKeyName699"}},
        {"empty", "", {"S"}, {"k"}},
    };
}

} // namespace

TEST(IniFileAgreement, portableReaderReadsAsTheProfileFunctions)
{
    TempFolder folder;
    Win32Platform platform;
    int file = 0;
    for (const Fixture& fixture : fixtures()) {
        const std::string path = folder / ("fixture" + std::to_string(++file) + ".ini");
        writeFile(path, fixture.text);
        const IniFile portable = IniFile::load(path);
        for (const std::string& section : fixture.sections) {
            EXPECT_EQ(portable.readKeys(section), platform.profileKeys(path, section))
                << fixture.name << ": keys of [" << section << "]";
            for (const std::string& key : fixture.keys) {
                EXPECT_EQ(portable.readString(section, key), platform.profileString(path, section, key))
                    << fixture.name << ": [" << section << "] " << key;
            }
        }
    }
}

TEST(IniFileAgreement, keyListIsCutAtItsBuffer)
{
    // 700 names of 22 to 24 characters need more than 16384 bytes: the list stops inside the buffer.
    TempFolder folder;
    Win32Platform platform;
    const std::string path = folder / "many.ini";
    writeFile(path, manyKeys(700));
    const std::vector<std::string> keys = platform.profileKeys(path, "Many");
    // The first 100 names take 2390 bytes and the remaining 13994 hold 559 more at 25 each, so the
    // list ends near 660 names, the last one cut short.
    EXPECT_GT(keys.size(), 600u);
    EXPECT_LT(keys.size(), 700u);
    EXPECT_EQ(keys, IniFile::load(path).readKeys("Many"));
}

TEST(IniFileAgreement, removedKeyIsTheOneTheProfileWriterRemoves)
{
    // The system's writer reformats the whole file, so the two files are compared by what they read.
    TempFolder folder;
    Win32Platform platform;
    const std::vector<Fixture> all = fixtures();
    // The first member is an index into fixtures(). The key c stands just in the second [s] of its
    // text, so a true result means that removal goes on past the first section of that name, where
    // reading stops. The empty section name reaches the lines before the first header.
    const struct {
        std::size_t fixture;
        const char* section;
        const char* key;
    } removals[] = {{2, "s", "A"}, {2, "S", "c"}, {1, "S", "E F"}, {0, "S", "K"}, {6, "", "before"}};
    int file = 0;
    for (const auto& removal : removals) {
        const Fixture& fixture = all[removal.fixture];
        const std::string ours = folder / ("ours" + std::to_string(++file) + ".ini");
        // The line above has already raised the counter, so both files of a pair carry the same
        // number.
        const std::string theirs = folder / ("theirs" + std::to_string(file) + ".ini");
        IniFile edited(fixture.text);
        EXPECT_TRUE(edited.removeKey(removal.section, removal.key)) << fixture.name << " " << removal.key;
        writeFile(ours, edited.bytes());
        writeFile(theirs, fixture.text);
        // A null value makes this call delete the key; a null key would delete the whole section.
        WritePrivateProfileStringA(removal.section, removal.key, nullptr, theirs.c_str());
        for (const std::string& section : fixture.sections) {
            EXPECT_EQ(platform.profileKeys(ours, section), platform.profileKeys(theirs, section))
                << fixture.name << " without " << removal.key << ": keys of [" << section << "]";
            for (const std::string& key : fixture.keys) {
                EXPECT_EQ(platform.profileString(ours, section, key), platform.profileString(theirs, section, key))
                    << fixture.name << " without " << removal.key << ": [" << section << "] " << key;
            }
        }
    }
}
