// Currency rounding, reading and writing numbers, the report amount format, chooser items.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "records/currency.h"
#include "records/itemtext.h"
#include "records/numbers.h"

using namespace horavia;

TEST(Currency, RoundsToFourPlacesHalvesToEven)
{
    const struct {
        double value;
        std::int64_t raw;
    } cases[] = {
        {45.5, 455000},
        {-250.5, -2505000},
        {1 + 20 / 60.0, 13333},    // 1 h 20 min
        {1 + 40 / 60.0, 16667},    // 1 h 40 min
        {10 / 60.0, 1667},         // 10 min
        {50 * (1 + 40 / 60.0), 833333},
        {12.3456, 123456},
        {0.00005, 0},              // half: to the even neighbour 0
        {0.00015, 2},              // half: to the even neighbour 2
        {0.00025, 2},
        {-0.00015, -2},
        {0.00004999, 0},
        {0.00005001, 1},
        {0, 0},
        {1e300, std::numeric_limits<std::int64_t>::max()}, // saturates rather than wrapping
        {-1e300, std::numeric_limits<std::int64_t>::min()},
        {std::nan(""), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Currency::fromDouble(c.value).raw, c.raw) << c.value;
    EXPECT_EQ(Currency::fromRaw(13333).toDouble(), 1.3333);
}

TEST(Currency, RangeIsWhatTheEightBytesHold)
{
    // Doubles near the limits lie 0.125 apart; the last that fit convert exactly.
    const struct {
        double value;
        bool fits;
        std::int64_t raw;
    } cases[] = {
        {922337203685477.5, true, 9223372036854775000},
        {-922337203685477.5, true, -9223372036854775000},
        {922337203685477.0, true, 9223372036854770000}, // once saturated, though it fits
        {922337203685477.625, false, std::numeric_limits<std::int64_t>::max()},
        {-922337203685477.625, false, std::numeric_limits<std::int64_t>::min()},
        {1e15, false, std::numeric_limits<std::int64_t>::max()},
        {1e300, false, std::numeric_limits<std::int64_t>::max()},
        {DBL_MAX, false, std::numeric_limits<std::int64_t>::max()},
        {12.34567, true, 123457},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fitsCurrency(c.value), c.fits) << c.value;
        EXPECT_EQ(Currency::fromDouble(c.value).raw, c.raw) << c.value;
    }
    EXPECT_FALSE(fitsCurrency(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(fitsCurrency(std::nan("")));
    EXPECT_EQ(tooLargeMessage("The rate"), "The rate is too large to be stored. Please enter a smaller number.");
}

TEST(LeadingNumber, ReadsTheLeadingNumberAndNeverFails)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"45", 45},
        {"  37.5  ", 37.5},
        {"1,5", 1},                 // a comma ends the number
        {" 1 2.5x", 12.5},          // blanks anywhere are ignored
        {"\t4\n5", 45},             // so are tabs and line feeds
        {"1\r2", 1},                // but not a carriage return
        {"- 2", -2},
        {"+3", 3},
        {".5", 0.5},
        {"-.25", -0.25},
        {"5.", 5},
        {"1.5.3", 1.5},
        {"1e3", 1000},
        {"2.5E-1", 0.25},
        {"1E+15", 1e15},
        {"1E", 1},                  // an exponent without digits is left out
        {"1e+", 1},
        {"1e5.5", 1e5},
        {"12d", 12},
        {"1D2", 1},                 // only E starts an exponent
        {"0x10", 0},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {".", 0},
        {"--5", 0},
        {"$5", 0},
        {"5$", 5},
        {"1 000 000", 1000000},
        {"83.3333333333333", 83.3333333333333},
        {"00012", 12},
        {"0.000000000000000000000000000001", 1e-30},
        {"1E400", DBL_MAX},         // too large: the largest double
        {"-1E400", -DBL_MAX},
        {"1E-400", 0},              // too small: 0
        {"0.0001E-400", 0},
        {"1E99999999999999999999", DBL_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LeadingNumber(c.text), c.value) << '"' << c.text << '"';
    EXPECT_FALSE(std::signbit(LeadingNumber("-0"))); // no "-0" can come out of it
    EXPECT_FALSE(std::signbit(LeadingNumber("-1E-400")));
}

// A number box takes a text only when LeadingNumber reads all of it; what it reads is
// then exactly what was typed.
TEST(IsPlainNumber, OnlyTextsReadInFull)
{
    for (const char* plain : {"45", "  37.5  ", "45.50", "- 2", "+3", ".5", "-.25", "5.", "1e3", "2.5E-1", "1E+15",
                              "1 000 000", "\t4\n5", "00012", "", "   ", "-12.5"})
        EXPECT_TRUE(IsPlainNumber(plain)) << '"' << plain << '"';
    for (const char* refused : {"45,50", "45.5045.50", "1.5.3", "45abc", "12d", "abc", "1,5", "1E", "1e+", "1e5.5",
                                "E5", "-", ".", "+", "--5", "$5", "5$", "0x10", "1\r2", "45 %", "1-2"})
        EXPECT_FALSE(IsPlainNumber(refused)) << '"' << refused << '"';
    EXPECT_EQ(notPlainNumberMessage("The rate"),
              "The rate is not a plain number. Please type digits with at most one point before the decimals (for "
              "example 45.50), without commas or letters.");
}

TEST(NumberText, FifteenSignificantDigitsNoTrailingZeros)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {60, "60"},
        {0.5, "0.5"},
        {-2, "-2"},
        {83.33333333333333, "83.3333333333333"},
        {50 * (1 + 40 / 60.0), "83.3333333333333"},
        {100 * (10 / 60.0), "16.6666666666667"},
        {1.6666, "1.6666"},
        {0.1 + 0.2, "0.3"},
        {-0.25, "-0.25"},
        {45.5, "45.5"},
        {12.3456, "12.3456"},
        {0, "0"},
        {-0.0, "0"},
        {123456789012345, "123456789012345"},
        {0.0001, "0.0001"},
        {1e15, "1E+15"},             // beyond 15 digits: exponent form
        {0.00001, "1E-05"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberText(c.value), c.text) << c.value;
}

TEST(NumberText, ReadsBackWithLeadingNumber)
{
    for (const double v : {60.0, 0.5, -2.0, 83.3333333333333, 1e15, -1.5e-7, 123456.789})
        EXPECT_DOUBLE_EQ(LeadingNumber(NumberText(v)), v) << v;
}

TEST(AmountFormat, TwoDecimalsHalvesAwayFromZero)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.5, "0.50"},
        {1234.5, "1234.50"},
        {-120, "-120.00"},
        {0, "0.00"},
        {83.3333, "83.33"},
        {0.125, "0.13"},
        {-0.125, "-0.13"},
        {2.675, "2.68"},             // rounded as shown, not as the binary fraction holds it
        {1.005, "1.01"},
        {0.005, "0.01"},
        {0.004999, "0.00"},
        {-0.001, "0.00"},            // nothing negative left to show
        {9.995, "10.00"},
        {-999.999, "-1000.00"},
        {1234567.891, "1234567.89"},
        {1e15, "1000000000000000.00"},
        {0.07, "0.07"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AmountFormat(c.value), c.text) << c.value;
}

TEST(ChooserItems, TextCarriesTheRecordNumberAfter81Spaces)
{
    EXPECT_EQ(ItemText("  Acme ", 7), "Acme" + std::string(81, ' ') + "7");
    EXPECT_EQ(ItemText("Brennan & Sons", 12345), "Brennan & Sons" + std::string(81, ' ') + "12345");
    EXPECT_EQ(ItemText("Café", 3), "Café" + std::string(81, ' ') + "3");
}

TEST(ChooserItems, NumberAndNameReadBack)
{
    const struct {
        std::string text;
        int number;
        const char* name;
    } cases[] = {
        {ItemText("  Acme ", 7), 7, "Acme"},
        {ItemText("Brennan & Sons", 32767), 32767, "Brennan & Sons"},
        {ItemText("Müller, Jürgen", 12), 12, "Müller, Jürgen"},
        {ItemText("Brennan Accountancy Services Ltd", 4), 4, "Brennan Accountancy Services L"},
        {"  ALL", 0, "ALL"},
        {" N/A", 0, "N/A"},
        {"", 0, ""},
        {"ab12éé", 0, "ab12éé"},   // the last five characters, not bytes
        {"x 1E+99", 0, "x 1E+99"}, // no record number at all rather than an overflow
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ItemNumber(c.text), c.number) << '"' << c.text << '"';
        EXPECT_EQ(ItemName(c.text), c.name) << '"' << c.text << '"';
    }
}
