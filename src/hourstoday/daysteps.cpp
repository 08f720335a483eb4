/*
 * Moves a ddmmyyyy text one calendar day either way and packs it into a number; each public
 * function parses the text, works on plain integers and builds its result from them.
 */
#include "daysteps.h"

#include <cstdio>
#include <string>

namespace horavia {
namespace {

struct DayText {
    int day = 0;
    int month = 0;
    int year = 0;
};

// Skips characters that are not digits and stops at the end of the text, so an empty text gives 0.
int digits(std::string_view text, std::size_t at, std::size_t n)
{
    int value = 0;
    for (std::size_t i = at; i < at + n && i < text.size(); ++i)
        if (text[i] >= '0' && text[i] <= '9')
            value = value * 10 + (text[i] - '0');
    return value;
}

DayText parse(std::string_view text)
{
    return DayText{digits(text, 0, 2), digits(text, 2, 2), digits(text, 4, 4)};
}

std::string format(const DayText& d)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d%02d%04d", d.day, d.month, d.year);
    return buf;
}

int lastDay(int month, int year)
{
    if (month == 4 || month == 6 || month == 9 || month == 11)
        return 30;
    if (month == 2)
        return year % 4 == 0 ? 29 : 28;
    return 31;
}

} // namespace

std::string StepDayBack(std::string_view dateText)
{
    DayText d = parse(dateText);
    if (--d.day == 0) {
        if (--d.month == 0)
            return format(DayText{31, 12, d.year - 1});
        // The month has already moved back: 01032024 gives 29022024.
        d.day = lastDay(d.month, d.year);
    }
    return format(d);
}

std::string StepDayForward(std::string_view dateText)
{
    DayText d = parse(dateText);
    if (++d.day > lastDay(d.month, d.year)) {
        d.day = 1;
        // 31122024 passes month 12 and gives 01012025.
        if (++d.month == 13)
            return format(DayText{1, 1, d.year + 1});
    }
    return format(d);
}

Currency DateNumber(std::string_view dateText)
{
    const DayText d = parse(dateText);
    // 05032024 becomes 20240305, so later dates give larger numbers.
    return Currency::fromWhole(static_cast<std::int64_t>(d.year) * 10000 + d.month * 100 + d.day);
}

} // namespace horavia
