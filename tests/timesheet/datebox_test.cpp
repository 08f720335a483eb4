/*
 * Tests the date box from its default value through the check of typed text. DefaultEntryDate()
 * fills the text, its day, month and year parts, and the entry date, a whole Currency in yyyymmdd
 * form. CheckDateBox() splits a new text into the parts and either moves the entry date or keeps
 * the last accepted one, with any message going to a ScriptedModal. DateRule() judges the parts,
 * so a refusal stays visible there while the entry date looks unchanged.
 */
#include <gtest/gtest.h>

#include "scriptedmodal.h"
#include "timesheet/datebox.h"

using namespace horavia;

TEST(DefaultEntryDate, TodayWithTheCenturyFromTheTwoDigitYear)
{
    struct Case {
        Date today;
        const char* text;
        std::int64_t entryDate;
    };
    for (const Case& c : {Case{{2024, 3, 1}, "01032024", 20240301}, Case{{2024, 12, 13}, "13122024", 20241213},
                          Case{{1995, 6, 15}, "15061995", 19950615}, Case{{2090, 1, 2}, "02012090", 20900102}}) {
        DateBox box;
        DefaultEntryDate(box, c.today);
        EXPECT_EQ(box.dateText, c.text);
        // The parts joined as day, month, year give the text back: "01", "03" and "2024" make
        // "01032024".
        EXPECT_EQ(box.dayText + box.monthText + box.yearText, c.text);
        EXPECT_EQ(box.entryDate, Currency::fromWhole(c.entryDate)) << c.text;
    }
}

TEST(CheckDateBox, AcceptsRefusesAndWarnsByTheRule)
{
    struct Case {
        const char* typed;
        DateBoxFocus focus;
        std::vector<std::string> messages;
        std::int64_t entryDate; // after the check; the box starts on 15 June 2024
    };
    // An entry date still at 20240615 means the typed text was not taken. 1995 is taken with a
    // warning, 1999 without one, and 1989 and 2051 are refused. A text of seven or nine characters
    // is turned back silently. The wide digits do get the message, so they must count as eight
    // characters, although they fill 24 bytes in UTF-8.
    const std::vector<Case> cases = {
        {"31042024", DateBoxFocus::AsMoved, {}, 20240431},     // no month lengths
        {"29022023", DateBoxFocus::AsMoved, {}, 20230229},
        {"30022024", DateBoxFocus::StayInBox, {"Invalid Date"}, 20240615},
        {"15061995", DateBoxFocus::AsMoved, {"Date may be incorrect"}, 19950615},
        {"15061989", DateBoxFocus::StayInBox, {"Invalid Date"}, 20240615},
        {"01012051", DateBoxFocus::StayInBox, {"Invalid Date"}, 20240615},
        {"01011999", DateBoxFocus::AsMoved, {}, 19990101},
        {"00000000", DateBoxFocus::EmployeeChooser, {}, 20240615},
        {"1506202", DateBoxFocus::StayInBox, {}, 20240615},    // seven characters: no message
        {"150620245", DateBoxFocus::StayInBox, {}, 20240615},
        {"0a062024", DateBoxFocus::StayInBox, {"Invalid Date"}, 20240615}, // day reads 0
        // Only eight digits make a date: these read as day 1, and joined as 2024121.
        {"1 122024", DateBoxFocus::StayInBox, {"Invalid Date"}, 20240615},
        {"1a122024", DateBoxFocus::StayInBox, {"Invalid Date"}, 20240615},
        {"0112202 ", DateBoxFocus::StayInBox, {"Invalid Date"}, 20240615},
        {"0000000a", DateBoxFocus::StayInBox, {"Invalid Date"}, 20240615}, // not the all-zero date
        {"０１１２２０２４", DateBoxFocus::StayInBox, {"Invalid Date"}, 20240615}, // wide digits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A new modal for each case, because its message log only grows.
        test::ScriptedModal modal;
        DateBox box;
        DefaultEntryDate(box, {2024, 6, 15});
        box.dateText = c.typed;
        EXPECT_EQ(CheckDateBox(box, modal), c.focus);
        // Comparing the whole list also proves that the silent cases show nothing.
        EXPECT_EQ(modal.texts(), c.messages);
        for (const auto& m : modal.messages) {
            EXPECT_EQ(m.title, "Message");
            EXPECT_EQ(m.icon, MsgIcon::Information);
        }
        EXPECT_EQ(box.entryDate, Currency::fromWhole(c.entryDate));
    }
}

TEST(CheckDateBox, AnAllZeroDateLeavesPartsThatFailTheRule)
{
    test::ScriptedModal modal;
    DateBox box;
    DefaultEntryDate(box, {2024, 6, 15});
    box.dateText = "00000000";
    CheckDateBox(box, modal);
    EXPECT_FALSE(DateRule(box)); // so every line is refused until a valid date is typed
    box.dateText = "1506202"; // a short text keeps the parts of the last split
    CheckDateBox(box, modal);
    EXPECT_EQ(box.dayText + box.monthText + box.yearText, "00000000");
}

TEST(DateRule, Bounds)
{
    // The years 1990 and 2050 are both inside the range. February takes 29 in any year, so 2023
    // passes, but never 30 or 31.
    EXPECT_TRUE(DateRule("01", "01", "1990"));
    EXPECT_TRUE(DateRule("31", "12", "2050"));
    EXPECT_TRUE(DateRule("29", "02", "2023"));
    EXPECT_FALSE(DateRule("32", "01", "2024"));
    EXPECT_FALSE(DateRule("00", "01", "2024"));
    EXPECT_FALSE(DateRule("10", "13", "2024"));
    EXPECT_FALSE(DateRule("10", "00", "2024"));
    EXPECT_FALSE(DateRule("31", "02", "2024"));
    EXPECT_FALSE(DateRule("10", "01", "1989"));
    // Parts that read as a valid number but are not all digits.
    EXPECT_FALSE(DateRule("1 ", "12", "2024"));
    EXPECT_FALSE(DateRule("1a", "12", "2024"));
    EXPECT_FALSE(DateRule("01", "12", " 2024"));
    EXPECT_FALSE(DateRule("", "12", "2024"));
}

TEST(CheckDateBox, ARefusedTextLeavesPartsThatEveryLineCheckRefuses)
{
    // Both texts split into a two-character day, "1 " or "1a", then "12" and "2024", so the day
    // alone fails the rule.
    for (const char* typed : {"1 122024", "1a122024"}) {
        SCOPED_TRACE(typed);
        test::ScriptedModal modal;
        DateBox box;
        DefaultEntryDate(box, {2024, 6, 15});
        box.dateText = typed;
        EXPECT_EQ(CheckDateBox(box, modal), DateBoxFocus::StayInBox);
        // The entry date checked below still holds the accepted day, so only the parts can tell a
        // later line check that the text was refused.
        EXPECT_FALSE(DateRule(box));
        EXPECT_EQ(box.entryDate, Currency::fromWhole(20240615));
    }
}
