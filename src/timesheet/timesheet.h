#pragma once
// The timesheet's own arithmetic and its line: what the charge box shows, what a line
// slot holds, and the entry record posted for it.

#include <string>
#include <string_view>

#include "entrybatch.h"
#include "records/records.h"

namespace horavia {

// The charge box: rate x (hours + minutes / 60), unrounded.
std::string ComputeCharge(std::string_view rateBox, std::string_view hoursBox, std::string_view minutesBox);

// The "Hrs" cell: the minutes' share cut (not rounded) to four decimals, so 1 h 40 min
// shows 1.6666 while 1.6667 is held.
std::string HoursShown(std::string_view hoursBox, std::string_view minutesBox);

// The hours held for a line, rounded to four decimals.
Currency HoursHeld(std::string_view hoursBox, std::string_view minutesBox);

// Everything typed and chosen for one timesheet line.
struct TimesheetLine {
    std::string clientItem;
    std::string categoryItem;
    std::string jobItem;
    std::string hours;
    std::string minutes;
    std::string comment;
    std::string rate;
    std::string charge;
    // Of the hours, minutes and rate boxes, the one the user typed in last: a charge too
    // large to store is refused there.
    EntryField chargeCause = EntryField::HoursBox;
};

// Checks the line in the form's order and, when it passes, adds it to the batch.
// On success the focus goes to the client chooser.
AddLineResult AddLine(EntrySession& session, const TimesheetLine& line, ModalService& modal);

// The record posted for slot n; the employee comes from the employee chooser's item.
EntryRecord timesheetRecord(const EntrySession& session, int n, std::string_view employeeItem);

} // namespace horavia
