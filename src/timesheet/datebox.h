#pragma once
// The entry date box shared by both entry forms: today's date on opening, the check when
// the focus leaves it, and the rule every line must pass again before it joins a batch.

#include <string>
#include <string_view>

#include "records/currency.h"
#include "records/records.h"

namespace horavia {

class ModalService;

struct DateBox {
    std::string dateText;  // what the box shows (ddmmyyyy when valid)
    std::string dayText;   // the parts as last split
    std::string monthText;
    std::string yearText;
    Currency entryDate;    // yyyymmdd; 0 while no date is accepted
};

// Today's date as ddmmyyyy, with a two-digit year above 90 read as 19xx.
void DefaultEntryDate(DateBox& box, const Date& today);

// Day 1-31, month 1-12, year 1990-2050, no day above 29 in February; each part digits only.
bool DateRule(std::string_view dayText, std::string_view monthText, std::string_view yearText);
inline bool DateRule(const DateBox& box)
{
    return DateRule(box.dayText, box.monthText, box.yearText);
}

// Where the focus goes after the box was checked.
enum class DateBoxFocus {
    StayInBox,       // refused: back to the date box
    EmployeeChooser, // an all-zero date: on to the employee chooser, no date accepted
    AsMoved,         // accepted: wherever the user moved it
};

// Runs when the focus leaves the box; box.dateText holds the text typed.
DateBoxFocus CheckDateBox(DateBox& box, ModalService& modal);

} // namespace horavia
