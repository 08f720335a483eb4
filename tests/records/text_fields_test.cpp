// Text fields: Windows-1252, cut to width, space padded; readers strip spaces only.
#include <gtest/gtest.h>

#include "bytes.h"
#include "records/text.h"

using namespace horavia;
using test::hexBytes;
using test::spacePadded;

// Pins down how text passes between UTF-8 in memory and Windows-1252 in the record files. Encoding
// cuts or pads to a width counted in characters, and decoding brings the padding back with the
// text, so stripping it is a separate step for readers. Capitals, lengths and prefixes work on
// characters too, not on UTF-8 bytes. The last test ties the naming of unstorable characters to
// the encoder, which writes a question mark in their place.
TEST(TextFields, EncodingCutsPadsAndConverts)
{
    // Fills the field exactly. With an é in front it is 31 characters in 32 bytes, of which E9 and
    // the first 29 letters fit.
    const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
    const struct {
        const char* what;
        std::string utf8;
        std::string stored;
    } cases[] = {
        {"short name padded", "Murphy, J", spacePadded("Murphy, J")},
        {"30 characters exactly", thirty, thirty},
        {"31 characters cut to 30", thirty + "4", thirty},
        {"empty is all spaces", "", std::string(30, ' ')},
        {"leading spaces kept", " N/A", spacePadded(" N/A")},
        {"Latin-1 letters", "Café Müller", spacePadded(hexBytes("43 61 66 E9 20 4D FC 6C 6C 65 72"))},
        {"cp1252's own range", "€ – “x” ‰ Ÿ",
         spacePadded(hexBytes("80 20 96 20 93 78 94 20 89 20 9F"))},
        {"outside the code page", "Łódź 日本", spacePadded(hexBytes("3F F3 64 3F 20 3F 3F"))},
        {"outside the BMP", "a😀b", spacePadded("a?b")},
        {"broken UTF-8", "a\xFF" "b", spacePadded("a?b")},
        {"accented letters count one each", std::string("é").append(thirty), hexBytes("E9").append(thirty, 0, 29)},
        {"zero bytes are kept", std::string("a\0b", 3), spacePadded(std::string("a\0b", 3))},
    };
    // Replacement goes by character, not by byte: the six UTF-8 bytes of 日本 are stored as two 3F.
    for (const auto& c : cases)
        EXPECT_EQ(encodeTextField(c.utf8, 30), c.stored) << c.what;
}

TEST(TextFields, EveryByteOfTheCodePageSurvivesARoundTrip)
{
    // Windows-1252 leaves five byte values without a character, 81 among them; they too must come
    // back unchanged.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string utf8 = fromAnsi(all);
    EXPECT_EQ(toAnsi(utf8), all);
    EXPECT_EQ(decodeTextField(all), utf8);
    EXPECT_EQ(fromAnsi(hexBytes("80 E9 9F")), "€éŸ");
}

TEST(TextFields, DecodingIntoAReusedString)
{
    // Longer than the results that follow, so a tail left from the old content would show.
    std::string out = "something much longer than any field holds, from before";
    decodeTextField(spacePadded("Acme"), out);
    EXPECT_EQ(out, spacePadded("Acme"));
    // The 30 stored bytes become 31, because é takes two bytes in UTF-8.
    decodeTextField(spacePadded(hexBytes("43 61 66 E9")), out);
    EXPECT_EQ(out, spacePadded("Café", 31));
    decodeTextField("Bob", out);
    EXPECT_EQ(out, "Bob");
}

TEST(TextFields, ReadersStripSpacesButNotZeroBytesOrTabs)
{
    EXPECT_EQ(trimSpaces("  Acme Ltd   "), "Acme Ltd");
    EXPECT_EQ(trimSpaces("      "), "");
    // The length is given because a plain literal would end at its first zero byte. The spaces lie
    // between zero bytes, so none is at an edge.
    EXPECT_EQ(trimSpaces(std::string("\0\0 x \0", 6)), std::string("\0\0 x \0", 6));
    EXPECT_EQ(trimSpaces(" \tx\t "), "\tx\t");
}

TEST(TextFields, UpperCaseCoversTheCodePageLetters)
{
    EXPECT_EQ(upperText("murphy, j"), "MURPHY, J");
    // No fixed distance links small and capital letters: é to É is E9 to C9, but š to Š is 9A to
    // 8A and ÿ to Ÿ is FF to 9F.
    EXPECT_EQ(upperText("café müller ÿ œ š ž"), "CAFÉ MÜLLER Ÿ Œ Š Ž");
    EXPECT_EQ(upperText("÷ ß 1"), "÷ ß 1"); // no single-letter capital in the code page
}

TEST(TextFields, CharacterCounting)
{
    EXPECT_EQ(textLength("Café"), 4u);
    EXPECT_EQ(leftChars("Café Central", 4), "Café");
    EXPECT_EQ(leftChars("ab", 5), "ab");
}

TEST(TextFields, TextsTheCodePageCannotHoldAreNamedNotChanged)
{
    // A refused character is listed once, in order of first appearance: the second 😀 adds nothing,
    // and its message stays in the singular.
    const struct {
        const char* typed;
        const char* refused;
        const char* message;
    } cases[] = {
        {"Café Müller €", "", nullptr},
        {"“Smith” – 50‰ Ÿ", "", nullptr},
        {"Łódź Sp. z o.o.", "Łź",
         "The characters \"Ł\", \"ź\" cannot be stored in the data files. Please use other characters."},
        {"Ωmega Α.Ε.", "ΩΑΕ",
         "The characters \"Ω\", \"Α\", \"Ε\" cannot be stored in the data files. Please use other characters."},
        {"Šťastný & Co", "ť",
         "The character \"ť\" cannot be stored in the data files. Please use another character."},
        {"a😀b😀", "😀", "The character \"😀\" cannot be stored in the data files. Please use another character."},
        // Invisible ones are named by their code, not shown as an empty pair of quotes.
        {"Acme\u200B Ltd\u2003", "\u200B\u2003",
         "The characters U+200B, U+2003 cannot be stored in the data files. Please use other characters."},
        {"a\xFF" "b", "\uFFFD",
         "The character U+FFFD cannot be stored in the data files. Please use another character."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unstorableCharacters(c.typed), c.refused) << c.typed;
        if (c.message) {
            EXPECT_EQ(unstorableTextMessage(c.typed), c.message);
        }
        // What is refused is exactly what the encoder would have turned into "?".
        const std::string stored = toAnsi(c.typed);
        // This works because no typed text has a question mark of its own, which would look like a
        // replacement.
        EXPECT_EQ(std::string(c.refused).empty(), stored.find('?') == std::string::npos) << c.typed;
    }
}
