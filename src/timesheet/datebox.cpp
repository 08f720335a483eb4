/*
 * Keeps the typed date text, its three parts and the joined yyyymmdd number of a date box in step.
 * Opening the form fills them all from today; leaving the box splits the text again, checks the
 * parts and only then sets the number.
 */
#include "datebox.h"

#include <algorithm>
#include <cstdio>

#include "records/modal.h"
#include "records/numbers.h"
#include "records/text.h"

namespace horavia {
namespace {

std::string twoDigits(int n)
{
    char buf[8];
    // The second remainder keeps the result within 0 to 99 for negative numbers too: 2024 gives
    // "24", -1 gives "99".
    std::snprintf(buf, sizeof buf, "%02d", ((n % 100) + 100) % 100);
    return buf;
}

// Only digits make a date: LeadingNumber skips a blank and stops at a letter, so
// "1 122024" would pass as day 1 and join to the seven-digit 2024121.
bool allDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Currency joinedDate(const DateBox& box)
{
    // Joined as text with the year first: "2024", "12" and "01" give 20241201.
    return Currency::fromDouble(LeadingNumber(box.yearText + box.monthText + box.dayText));
}

} // namespace

void DefaultEntryDate(DateBox& box, const Date& today)
{
    const std::string yy = twoDigits(today.year);
    box.dayText = twoDigits(today.day);
    box.monthText = twoDigits(today.month);
    // Year 1995 gives "95" and so "1995"; 2024 gives "24" and so "2024".
    box.yearText = (LeadingNumber(yy) > 90 ? "19" : "20") + yy;
    box.dateText = box.dayText + box.monthText + box.yearText;
    box.entryDate = joinedDate(box);
}

bool DateRule(std::string_view dayText, std::string_view monthText, std::string_view yearText)
{
    if (!allDigits(dayText) || !allDigits(monthText) || !allDigits(yearText))
        return false;
    const double day = LeadingNumber(dayText);
    const double month = LeadingNumber(monthText);
    const double year = LeadingNumber(yearText);
    return day >= 1 && day <= 31 && month >= 1 && month <= 12 && year >= 1990 && year <= 2050 &&
           !(day > 29 && month == 2);
}

DateBoxFocus CheckDateBox(DateBox& box, ModalService& modal)
{
    if (textLength(box.dateText) != 8)
        return DateBoxFocus::StayInBox;
    // "01122024" splits into "01", "12" and "2024".
    box.dayText = leftChars(box.dateText, 2);
    box.monthText = leftChars(box.dateText, 4).substr(box.dayText.size());
    box.yearText = box.dateText.substr(box.dayText.size() + box.monthText.size());
    // Refused after the split, so that the line checks refuse these parts too.
    if (!allDigits(box.dateText)) {
        modal.inform("Invalid Date", "Message");
        return DateBoxFocus::StayInBox;
    }
    // Has to come before the date rule, which would refuse day 0 with a message.
    if (LeadingNumber(box.dayText) == 0 && LeadingNumber(box.monthText) == 0 && LeadingNumber(box.yearText) == 0)
        return DateBoxFocus::EmployeeChooser;
    if (!DateRule(box)) {
        modal.inform("Invalid Date", "Message");
        return DateBoxFocus::StayInBox;
    }
    // Only a warning: years 1990 to 1998 are accepted once the message is closed.
    if (LeadingNumber(box.yearText) < 1999)
        modal.inform("Date may be incorrect", "Message");
    box.entryDate = joinedDate(box);
    return DateBoxFocus::AsMoved;
}

} // namespace horavia
