// Date steps, the activity window and the hours format: pure functions, checked by tables.
#include <gtest/gtest.h>

#include "hourstoday/daysteps.h"
#include "hourstoday/daytotals.h"

using namespace horavia;

namespace {

struct Step {
    const char* from;
    const char* to;
};

TEST(DaySteps, BackOverMonthAndYearEnds)
{
    for (const Step& s : {Step{"01032001", "28022001"}, Step{"01032000", "29022000"}, Step{"01012001", "31122000"},
                          Step{"01052001", "30042001"}, Step{"01022001", "31012001"}, Step{"01032100", "29022100"},
                          Step{"15062024", "14062024"}, Step{"10012001", "09012001"}})
        EXPECT_EQ(StepDayBack(s.from), s.to) << s.from;
}

TEST(DaySteps, ForwardOverMonthAndYearEnds)
{
    for (const Step& s : {Step{"28022001", "01032001"}, Step{"28022000", "29022000"}, Step{"29022000", "01032000"},
                          Step{"30042001", "01052001"}, Step{"30052001", "31052001"}, Step{"31122000", "01012001"},
                          Step{"28022100", "29022100"}, Step{"09012001", "10012001"}})
        EXPECT_EQ(StepDayForward(s.from), s.to) << s.from;
}

TEST(DaySteps, DateNumberReadsDdmmyyyy)
{
    EXPECT_EQ(DateNumber("31012005"), Currency::fromWhole(20050131));
    EXPECT_EQ(DateNumber("29022100"), Currency::fromWhole(21000229));
}

struct Window {
    std::int64_t today;
    std::int64_t entry;
    bool counts;
};

TEST(ActivityWindow, LastThirtyOddDaysByDateNumber)
{
    for (const Window& w : {
             Window{20010315, 20010216, true},  // 99
             Window{20010315, 20010215, false}, // 100
             Window{20010315, 20010301, true},  // this month
             Window{20010315, 20010401, true},  // after today
             Window{20010315, 20000316, false}, // a year ago
             Window{20010110, 20001211, true},  // January: last December from the day after today's
             Window{20010110, 20001210, false}, // 20010010: 100
             Window{20010110, 20010101, true},  // this month
             Window{20010110, 20020101, true},  // after today
             Window{20010101, 20001130, false}, // November never counts in January
             Window{20010131, 20001130, false}, // even on the last day of January
             Window{20010131, 20001101, false}, // nor its first day
             Window{20010110, 19991231, false}, // December of an earlier year
         })
        EXPECT_EQ(InActivityWindow(Currency::fromWhole(w.today), Currency::fromWhole(w.entry)), w.counts)
            << w.today << " " << w.entry;
}

TEST(HoursFormat, TwoDecimalsWithoutLeadingZero)
{
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, ".00"},          {5000, ".50"},   {13333, "1.33"},       {39999, "4.00"}, {125000, "12.50"},
        {1234567, "123.46"}, {-5000, "-.50"}, {-13333, "-1.33"},     {1250, ".13"},   {-1250, "-.13"},
        {49, ".00"},         {-49, ".00"},    {10000000, "1000.00"},
    };
    for (const auto& [raw, text] : cases)
        EXPECT_EQ(HoursFormat(Currency::fromRaw(raw)), text) << raw;
}

} // namespace
