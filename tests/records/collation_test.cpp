// The names' collation: case pairs equal, accented letters right after their base letter,
// every other character at the place of its upper case's Windows-1252 code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/collation.h"
#include "records/text.h"

using namespace horavia;

namespace {

std::string ansiChar(int b)
{
    return fromAnsi(std::string(1, static_cast<char>(b)));
}

// The letters placed beside a base letter (upper case, as Windows-1252 bytes).
bool besideABase(int b)
{
    const std::string upper = upperText(ansiChar(b));
    for (const char* letters : {"ÀÁÂÃÄÅÆ", "Ç", "Ð", "ÈÉÊË", "ÌÍÎÏ", "Ñ", "ÒÓÔÕÖØŒ", "Šß", "ÙÚÛÜ", "ÝŸ", "Ž"})
        if (std::string(letters).find(upper) != std::string::npos)
            return true;
    return false;
}

// The Windows-1252 code of a character's upper case.
unsigned upperCode(int b)
{
    return static_cast<unsigned char>(toAnsi(upperText(ansiChar(b)))[0]);
}

TEST(Collation, CasePairsAreEqualAndOnlyThey)
{
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            const bool sameUpper = upperText(ansiChar(a)) == upperText(ansiChar(b));
            ASSERT_EQ(collationWeight(static_cast<unsigned char>(a)) == collationWeight(static_cast<unsigned char>(b)),
                      sameUpper)
                << a << " " << b;
        }
    for (const auto& [lower, upper] : std::vector<std::pair<std::string, std::string>>{
             {"é", "É"}, {"š", "Š"}, {"ÿ", "Ÿ"}, {"œ", "Œ"}, {"ž", "Ž"}, {"æ", "Æ"}, {"q", "Q"}})
        EXPECT_EQ(collationKey(lower), collationKey(upper)) << upper;
}

TEST(Collation, EveryOtherCharacterKeepsItsUpperCaseCodeOrder)
{
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            if (besideABase(a) || besideABase(b))
                continue;
            ASSERT_EQ(collationWeight(static_cast<unsigned char>(a)) < collationWeight(static_cast<unsigned char>(b)),
                      upperCode(a) < upperCode(b))
                << a << " " << b;
        }
}

// The rule written out for every one of the 256 characters, without the collation's own
// helpers: (place, step) where place is the Windows-1252 code of the upper case and an
// accented letter takes its base letter's place and a step after it. The weights must
// order the characters exactly as these pairs do, ties included.
TEST(Collation, TableOfAll256CharactersFollowsTheRule)
{
    // Accented letters by code (upper and lower case), with their base letter and step.
    struct Beside {
        int base;
        std::vector<int> upper, lower; // in step order
    };
    const std::vector<Beside> beside = {
        {'A', {0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6}, {0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6}},
        {'C', {0xC7}, {0xE7}},
        {'D', {0xD0}, {0xF0}},
        {'E', {0xC8, 0xC9, 0xCA, 0xCB}, {0xE8, 0xE9, 0xEA, 0xEB}},
        {'I', {0xCC, 0xCD, 0xCE, 0xCF}, {0xEC, 0xED, 0xEE, 0xEF}},
        {'N', {0xD1}, {0xF1}},
        {'O', {0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD8, 0x8C}, {0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF8, 0x9C}},
        {'S', {0x8A, 0xDF}, {0x9A, 0xDF}},
        {'U', {0xD9, 0xDA, 0xDB, 0xDC}, {0xF9, 0xFA, 0xFB, 0xFC}},
        {'Y', {0xDD, 0x9F}, {0xFD, 0xFF}},
        {'Z', {0x8E}, {0x9E}},
    };
    std::vector<std::pair<int, int>> rule(256);
    for (int b = 0; b < 256; ++b) {
        int upper = b;
        if (b >= 'a' && b <= 'z')
            upper = b - 32;
        else if (b >= 0xE0 && b <= 0xFE && b != 0xF7)
            upper = b - 32;
        rule[b] = {upper, 0};
    }
    for (const Beside& letter : beside)
        for (std::size_t step = 0; step < letter.upper.size(); ++step) {
            rule[letter.upper[step]] = {letter.base, static_cast<int>(step) + 1};
            rule[letter.lower[step]] = {letter.base, static_cast<int>(step) + 1};
        }
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            const auto wa = collationWeight(static_cast<unsigned char>(a));
            const auto wb = collationWeight(static_cast<unsigned char>(b));
            ASSERT_EQ(wa < wb, rule[a] < rule[b]) << std::hex << a << " " << b;
            ASSERT_EQ(wa == wb, rule[a] == rule[b]) << std::hex << a << " " << b;
        }

    // What that means for the signs pasted from word processors, in code order between "~"
    // and the no-break space: € ‚ ƒ „ … † ‡ ˆ ‰ ‹ ‘ ’ “ ” • – — ˜ ™ ›.
    const std::vector<std::string> inOrder = {"~", "\x7f", "€", "‚", "ƒ", "„", "…", "†", "‡", "ˆ", "‰", "‹",
                                              "‘", "’", "“", "”", "•", "–", "—", "˜", "™", "›", "\xc2\xa0",
                                              "¡", "£", "©", "«", "®", "°", "±", "·", "½", "¿", "×", "Þ", "÷"};
    for (std::size_t i = 0; i + 1 < inOrder.size(); ++i)
        EXPECT_TRUE(collatesBefore(inOrder[i], inOrder[i + 1])) << inOrder[i] << " / " << inOrder[i + 1];
    EXPECT_TRUE(collatesBefore("Smith – Jones", "Smith · Jones"));
    EXPECT_TRUE(collatesBefore("O’Brien", "O·Brien"));
    // The florin sign is no accented F: after every letter A-Z, before the accented ones' signs.
    EXPECT_TRUE(collatesBefore("Fz", "G"));
    EXPECT_TRUE(collatesBefore("Zz", "ƒ"));
    EXPECT_TRUE(collatesBefore("ƒ", "£"));
}

TEST(Collation, AccentedLettersFollowTheirBaseLetterBeforeTheNext)
{
    const std::vector<std::string> inOrder = {"  ALL", "0815", "Acme", "Ärzte", "Æther", "Byrne", "Cole", "Çelik",
                                              "Dunne", "Ðorn", "Emile", "emma", "Ezra", "Émile", "Ëlla", "Fay",
                                              "Gallagher", "Noel", "Núñez", "Ñandu", "Oakes", "Øre",
                                              "Œuvre", "Sam", "Simon", "Straße", "Szabo", "šimon", "Šimon",
                                              "ßa", "Tara", "Yves", "Ýr", "Ÿvonne", "Zed", "Zoë", "Žofia", "~", "ƒoo"};
    for (std::size_t i = 0; i + 1 < inOrder.size(); ++i)
        EXPECT_FALSE(collatesBefore(inOrder[i + 1], inOrder[i])) << inOrder[i] << " / " << inOrder[i + 1];
    EXPECT_TRUE(collatesBefore("Ezra", "Émile"));
    EXPECT_TRUE(collatesBefore("Émile", "Fay"));
    EXPECT_TRUE(collatesBefore("Šimon", "Tara"));
    EXPECT_TRUE(collatesBefore("Émile", "Zed"));
    EXPECT_TRUE(collatesBefore("Ab", "Abc")) << "a text before its longer continuation";
    // Characters the code page lacks come after every stored one.
    EXPECT_TRUE(collatesBefore("\xc3\xbf", "\xc4\x80"));
}

TEST(Collation, SortingKeepsEqualTextsInTheirOrder)
{
    std::vector<std::string> names = {"zed", "ÉMILE", "Emma", "émile", "ezra", "Émile"};
    sortCollated(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Emma", "ezra", "ÉMILE", "émile", "Émile", "zed"}));
}

} // namespace
