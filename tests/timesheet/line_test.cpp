/*
 * Tests how a typed timesheet line is priced, checked and collected into a batch. readySession()
 * supplies a session that passes the checks and typedLine() the contents of the boxes. AddLine()
 * then either adds the line to the session's batch or shows one message and names the field to
 * focus. Raw amounts are ten-thousandths, so 5000 is 0.5. The last test feeds an EntryBatch
 * directly to follow its rows and total after a line is removed.
 */
#include <gtest/gtest.h>

#include "records/itemtext.h"
#include "records/numbers.h"
#include "scriptedmodal.h"
#include "timesheet/choosers.h"
#include "timesheet/timesheet.h"

using namespace horavia;

namespace {

// A session with date, employee, client and category chosen.
EntrySession readySession()
{
    EntrySession s;
    DefaultEntryDate(s.date, {2024, 6, 15});
    s.employeeNo = 2;
    // The client and category numbers agree with the items that typedLine() puts in the line.
    s.clientNo = 5;
    s.categoryNo = 3;
    // The batch keeps the rate typed in the line, not this one: a line typed at 60 is held at 60.
    s.employeeRate = Currency::fromWhole(50);
    return s;
}

TimesheetLine typedLine(const std::string& hours, const std::string& minutes, const std::string& rate)
{
    TimesheetLine l;
    l.clientItem = ItemText("Acme Ltd", 5);
    l.categoryItem = ItemText("Audit", 3);
    l.jobItem = kNoJobItem;
    l.hours = hours;
    l.minutes = minutes;
    l.rate = rate;
    // ComputeCharge() takes the rate first, then hours and minutes. All three are strings, so a
    // swapped order would still compile.
    l.charge = ComputeCharge(rate, hours, minutes);
    l.comment = "year end";
    return l;
}

} // namespace

// While typing, the charge box shows what the boxes read; "Next" then refuses a box that
// holds more than one plain number instead of adding the line at its leading part.
TEST(TimesheetLine, ABoxThatIsNotOnePlainNumberAddsNothing)
{
    // "1,5" is read as its leading 1 and the empty minutes as 0, so the box shows 10 x 1 = 10.
    EXPECT_EQ(ComputeCharge("10", "1,5", ""), "10");
    const struct {
        const char* hours;
        const char* minutes;
        const char* rate;
        EntryField focus;
    } cases[] = {
        {"1,5", "", "10", EntryField::HoursBox},
        {"1", "30,5", "10", EntryField::MinutesBox},
        {"1", "", "45,50", EntryField::RateBox},
        {"1", "", "45.5045.50", EntryField::RateBox},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.hours) + " h " + c.minutes + " min at " + c.rate);
        test::ScriptedModal modal;
        EntrySession s = readySession();
        const AddLineResult r = AddLine(s, typedLine(c.hours, c.minutes, c.rate), modal);
        EXPECT_FALSE(r.added);
        EXPECT_EQ(r.focus, c.focus);
        EXPECT_EQ(s.batch.count(), 0);
        // Exactly one message: the checks stop at the first box refused.
        ASSERT_EQ(modal.messages.size(), 1u);
        EXPECT_TRUE(modal.lastMessage().text.find(" not a plain number.") != std::string::npos);
    }
}

TEST(TimesheetLine, ChargeShownHoursAndHeldAmounts)
{
    struct Case {
        const char* hours;
        const char* minutes;
        const char* rate;
        const char* chargeBox;
        const char* hrsCell;
        std::int64_t hoursRaw;
        std::int64_t chargeRaw;
        const char* totalBox; // the held hours, as a report totals them
    };
    // The same hours appear in three precisions. For 1 h 40 min the cell cuts to 1.6666, the held
    // value rounds to 1.6667 (raw 16667) and the total shows 1.67. The charge comes from the
    // unrounded hours: 50 x 1.66666... is held as 83.3333 (raw 833333), whereas 50 x 1.6667 would
    // give 83.3350. Likewise 1 h 20 min at 45 is exactly 60, not 59.9985.
    const Case cases[] = {
        {"0", "30", "60", "30", "0.5", 5000, 300000, "0.50"},
        {"1", "40", "50", "83.3333333333333", "1.6666", 16667, 833333, "1.67"},
        {"0", "10", "100", "16.6666666666667", "0.1666", 1667, 166667, "0.17"},
        {"-2", "", "45", "-90", "-2", -20000, -900000, "-2.00"},
        {" 1 ", "", "10", "10", "1", 10000, 100000, "1.00"},
        {"1", "20", "45", "60", "1.3333", 13333, 600000, "1.33"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hours) + " h " + c.minutes + " min at " + c.rate);
        EXPECT_EQ(ComputeCharge(c.rate, c.hours, c.minutes), c.chargeBox);
        EXPECT_EQ(HoursShown(c.hours, c.minutes), c.hrsCell);

        test::ScriptedModal modal;
        EntrySession s = readySession();
        ASSERT_TRUE(AddLine(s, typedLine(c.hours, c.minutes, c.rate), modal).added);
        EXPECT_EQ(s.batch.line(1).hours.raw, c.hoursRaw);
        EXPECT_EQ(s.batch.line(1).charge.raw, c.chargeRaw);
        // The rate is read by its leading number, the same reading that prices the charge box.
        EXPECT_EQ(s.batch.line(1).rate, Currency::fromDouble(LeadingNumber(c.rate)));
        EXPECT_EQ(s.batch.row(1).shown, c.hrsCell);
        EXPECT_EQ(s.batch.total(), c.totalBox);
    }
}

TEST(TimesheetLine, ChecksRunInOrderAndAFailureAddsNothing)
{
    struct Case {
        const char* name;
        void (*spoil)(EntrySession&, TimesheetLine&);
        const char* message;
        EntryField focus;
    };
    // Where a case spoils two things, the message shows which check comes first: employee before
    // client, client before category, and the time before whether the date is possible.
    const Case cases[] = {
        {"everything missing",
         [](EntrySession& s, TimesheetLine& l) {
             s = EntrySession{};
             l.hours = l.minutes = "";
         },
         "Please select date", EntryField::DateBox},
        {"no employee, no client", [](EntrySession& s, TimesheetLine&) { s.employeeNo = s.clientNo = 0; },
         "Please choose employee", EntryField::EmployeeChooser},
        {"no client, no category", [](EntrySession& s, TimesheetLine&) { s.clientNo = s.categoryNo = 0; },
         "Please choose client", EntryField::ClientChooser},
        {"no category", [](EntrySession& s, TimesheetLine&) { s.categoryNo = 0; }, "Please choose category",
         EntryField::CategoryChooser},
        {"no time and a bad date",
         [](EntrySession& s, TimesheetLine& l) {
             // Text without a number and a zero together count as no time entered.
             l.hours = "abc";
             l.minutes = "0";
             s.date.dayText = "30";
             s.date.monthText = "02";
         },
         "Please enter time", EntryField::HoursBox},
        {"30 February",
         [](EntrySession& s, TimesheetLine&) {
             // Only the parts change. The box's text and entry date still say 15 June 2024, so the
             // refusal shows that AddLine() judges the parts.
             s.date.dayText = "30";
             s.date.monthText = "02";
         },
         "Invalid Date", EntryField::DateBox},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedModal modal;
        EntrySession s = readySession();
        TimesheetLine line = typedLine("1", "0", "50");
        c.spoil(s, line);
        const AddLineResult r = AddLine(s, line, modal);
        EXPECT_FALSE(r.added);
        EXPECT_EQ(r.focus, c.focus);
        ASSERT_EQ(modal.messages.size(), 1u);
        EXPECT_EQ(modal.lastMessage().text, c.message);
        EXPECT_EQ(modal.lastMessage().title, "Message");
        EXPECT_EQ(modal.lastMessage().icon, MsgIcon::Information);
        EXPECT_EQ(s.batch.count(), 0);
        // The row on show is tested as well as the count, since a row can outlive its line in the
        // batch.
        EXPECT_TRUE(s.batch.row(1).empty());
    }
}

TEST(TimesheetLine, WhatALineCannotHoldAsTypedIsRefused)
{
    // A held amount is a 64-bit count of ten-thousandths, so it ends just above
    // 922337203685477.58. That many whole hours fit, but 60 minutes more do not. In the charge
    // case both factors fit, yet 1000000 x 10000000000 is 1e16, which is too large. A zero rate
    // keeps the charge at nothing, so the message there can only come from the hours or the
    // minutes.
    const struct {
        const char* name;
        const char* hours;
        const char* minutes;
        const char* rate;
        const char* comment;
        std::string message;
        EntryField focus;
    } cases[] = {
        {"comment outside the code page", "1", "", "50", "Łódź office",
         "The characters \"Ł\", \"ź\" cannot be stored in the data files. Please use other characters.",
         EntryField::CommentBox},
        {"hours 1e300", "1e300", "", "50", "", tooLargeMessage("The number of hours"), EntryField::HoursBox},
        {"hours -1e300", "-1e300", "", "0", "", tooLargeMessage("The number of hours"), EntryField::HoursBox},
        {"minutes 1e300", "0", "1e300", "0", "", tooLargeMessage("The number of minutes"), EntryField::MinutesBox},
        {"hours and minutes together", "922337203685477", "60", "0", "", tooLargeMessage("The number of hours"),
         EntryField::HoursBox},
        {"rate 1e15", "1", "", "1e15", "", tooLargeMessage("The rate"), EntryField::RateBox},
        {"charge of a rate and hours that fit", "1000000", "", "10000000000", "",
         "The charge (the rate times the hours) is too large to be stored. Please type fewer hours.",
         EntryField::HoursBox},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedModal modal;
        EntrySession s = readySession();
        TimesheetLine line = typedLine(c.hours, c.minutes, c.rate);
        line.comment = c.comment;
        const AddLineResult r = AddLine(s, line, modal);
        EXPECT_FALSE(r.added);
        EXPECT_EQ(r.focus, c.focus);
        EXPECT_EQ(modal.texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(modal.lastMessage().title, "Message");
        EXPECT_EQ(s.batch.count(), 0);
        EXPECT_TRUE(s.batch.row(1).empty());
    }

    // The largest amounts a line can hold still pass, and a refused date text refuses the line.
    test::ScriptedModal modal;
    EntrySession s = readySession();
    // At a rate of 1 the charge equals the hours, so both amounts sit just under the limit.
    EXPECT_TRUE(AddLine(s, typedLine("922337203685477", "", "1"), modal).added);
    s.date.dateText = "1 122024";
    CheckDateBox(s.date, modal);
    EXPECT_FALSE(AddLine(s, typedLine("1", "", "1"), modal).added);
    // The first message is from CheckDateBox(), the second from AddLine(); the large line before
    // them passed without one.
    EXPECT_EQ(modal.texts(), (std::vector<std::string>{"Invalid Date", "Invalid Date"}));
    // The line accepted earlier stays in the batch when a later one is refused.
    EXPECT_EQ(s.batch.count(), 1);
}

TEST(TimesheetLine, NoJobAndNoRateAreStillALine)
{
    test::ScriptedModal modal;
    EntrySession s = readySession();
    TimesheetLine line = typedLine("0", "15", "0");
    // An emptied job item is treated like the no-job item: the row shows kNoJobItem and the line
    // holds job number 0.
    line.jobItem.clear();
    const AddLineResult r = AddLine(s, line, modal);
    EXPECT_TRUE(r.added);
    EXPECT_EQ(r.focus, EntryField::ClientChooser);
    EXPECT_EQ(s.batch.row(1).job, kNoJobItem);
    EXPECT_EQ(s.batch.line(1).jobNo, 0);
    EXPECT_TRUE(modal.messages.empty());
}

TEST(EntryBatch, ThirteenLinesFillItAndNegativeHoursLowerTheTotal)
{
    test::ScriptedModal modal;
    EntrySession s = readySession();
    EXPECT_EQ(s.batch.state(), BatchState::Empty);
    // An empty batch shows no total at all, not "0.00".
    EXPECT_EQ(s.batch.total(), "");
    for (int i = 1; i <= 12; ++i)
        ASSERT_TRUE(AddLine(s, typedLine("1", "30", "50"), modal).added);
    EXPECT_EQ(s.batch.state(), BatchState::Collecting);
    // Twelve lines of 1.5 hours make 18.00; the thirteenth, of -2 hours, brings it to 16.00.
    EXPECT_EQ(s.batch.total(), "18.00");
    ASSERT_TRUE(AddLine(s, typedLine("-2", "", "45"), modal).added);
    EXPECT_EQ(s.batch.state(), BatchState::Full);
    EXPECT_EQ(s.batch.total(), "16.00");
    // A fourteenth line is refused and leaves the count at 13.
    EXPECT_FALSE(AddLine(s, typedLine("1", "", "45"), modal).added);
    EXPECT_EQ(s.batch.count(), 13);

    s.batch.clear();
    EXPECT_EQ(s.batch.state(), BatchState::Empty);
    EXPECT_EQ(s.batch.total(), "");
    // clear() empties the rows on show too, unlike removeLast(), which leaves its row standing.
    for (int n = 1; n <= kBatchSlots; ++n)
        EXPECT_TRUE(s.batch.row(n).empty());
}

// The panel cells show each line cut to four decimals (0.3333); the total is the exact sum
// of what the file will hold, shown as the reports show it, never 0.9999.
TEST(EntryBatch, TheTotalIsTheReportsExactSum)
{
    // Three lines of 20 minutes are held as 0.3333 each. They add up to 0.9999, which two decimals
    // show as 1.00. Six of 10 minutes are held as 0.1667 and add up to 1.0002, also 1.00. In the
    // last case a minus in both boxes means -1.25 hours, which takes 2.25 down to 1.00.
    const struct {
        std::vector<std::pair<const char*, const char*>> lines; // hours, minutes
        const char* total;
    } cases[] = {
        {{{"", "20"}, {"", "20"}, {"", "20"}}, "1.00"},
        {{{"", "10"}, {"", "10"}, {"", "10"}, {"", "10"}, {"", "10"}, {"", "10"}}, "1.00"},
        {{{"0.1", ""}, {"0.2", ""}}, "0.30"},
        {{{"2", "15"}, {"-1", "-15"}}, "1.00"},
    };
    for (const auto& c : cases) {
        test::ScriptedModal modal;
        EntrySession s = readySession();
        for (const auto& [hours, minutes] : c.lines)
            ASSERT_TRUE(AddLine(s, typedLine(hours, minutes, "50"), modal).added);
        EXPECT_EQ(s.batch.total(), c.total);
    }
}

TEST(EntryBatch, AfterAPartialPostingANewLineReplacesTheRowOfTheFirstLineWritten)
{
    EntryBatch b;
    // With hours of 1, 2, 4 and later 8, each possible sum is different, so the total tells
    // exactly which rows it counts.
    b.add({}, {"a", "c", " N/A", "", "1", Currency::fromWhole(1)});
    b.add({}, {"b", "c", " N/A", "", "2", Currency::fromWhole(2)});
    b.add({}, {"c", "c", " N/A", "", "4", Currency::fromWhole(4)});
    b.removeLast(); // line 3 written
    EXPECT_EQ(b.count(), 2);
    EXPECT_EQ(b.row(3).first, "c"); // still on show
    // The total follows the rows on show, not the lines still held: 1 + 2 + 4 = 7, although
    // count() is already 2.
    EXPECT_EQ(b.total(), "7.00");
    // The new line takes the number after the two lines left, so it lands in slot 3 again.
    EXPECT_EQ(b.add({}, {"d", "c", " N/A", "", "8", Currency::fromWhole(8)}), 3);
    EXPECT_EQ(b.row(3).first, "d");
    // The replaced row's 4 hours drop out: 1 + 2 + 8 = 11, not 15.
    EXPECT_EQ(b.total(), "11.00");
}
