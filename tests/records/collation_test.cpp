// The names' collation: case pairs equal, accented letters right after their base letter,
// every other character in the order it had before (its upper-case code).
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
    for (const char* letters : {"ÀÁÂÃÄÅÆ", "Ç", "Ð", "ÈÉÊË", "ƒ", "ÌÍÎÏ", "Ñ", "ÒÓÔÕÖØŒ", "Šß", "ÙÚÛÜ", "ÝŸ", "Ž"})
        if (std::string(letters).find(upper) != std::string::npos)
            return true;
    return false;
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
                      upperText(ansiChar(a)) < upperText(ansiChar(b)))
                << a << " " << b;
        }
}

TEST(Collation, AccentedLettersFollowTheirBaseLetterBeforeTheNext)
{
    const std::vector<std::string> inOrder = {"  ALL", "0815", "Acme", "Ärzte", "Æther", "Byrne", "Cole", "Çelik",
                                              "Dunne", "Ðorn", "Emile", "emma", "Ezra", "Émile", "Ëlla", "Fay",
                                              "ƒoo", "Gallagher", "Noel", "Núñez", "Ñandu", "Oakes", "Øre",
                                              "Œuvre", "Sam", "Simon", "Straße", "Szabo", "šimon", "Šimon",
                                              "ßa", "Tara", "Yves", "Ýr", "Ÿvonne", "Zed", "Zoë", "Žofia", "~"};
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
