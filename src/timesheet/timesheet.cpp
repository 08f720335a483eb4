/*
 * Turns the texts of one timesheet line into a batch slot with its panel row, and later turns that
 * pair into the record for the entry file. AddLine runs its checks before it touches the batch, so
 * a refused line leaves no trace there. The slot holds numbers and the row holds the texts shown;
 * timesheetRecord needs both, and adds the date and employee that the session keeps once for the
 * whole batch.
 */
#include "timesheet.h"

#include <cmath>

#include "choosers.h"
#include "records/itemtext.h"
#include "records/numbers.h"
#include "records/text.h"

namespace horavia {

// With rate 20, hours 1 and minutes 30 this is 20 * (1 + 0.5) = 30.
std::string ComputeCharge(std::string_view rateBox, std::string_view hoursBox, std::string_view minutesBox)
{
    return NumberText(LeadingNumber(rateBox) * (LeadingNumber(hoursBox) + LeadingNumber(minutesBox) / 60));
}

std::string HoursShown(std::string_view hoursBox, std::string_view minutesBox)
{
    // Scaling by 10000 before the floor keeps four decimals: 40 minutes give 6666.67, cut to 6666,
    // so 0.6666. Only the minutes are cut; decimals typed in the hours box stay.
    const double minutesShare = std::floor(LeadingNumber(minutesBox) * 10000 / 60) / 10000;
    return NumberText(LeadingNumber(hoursBox) + minutesShare);
}

// The charge does not come from this rounded value: at rate 30, 1 h 40 min is charged 50, while 30
// times the held 1.6667 would be 50.001.
Currency HoursHeld(std::string_view hoursBox, std::string_view minutesBox)
{
    return Currency::fromDouble(LeadingNumber(hoursBox) + LeadingNumber(minutesBox) / 60);
}

namespace {

// The first member tells whether the check failed. The charge box is read-only, so the message and
// the focus go to a box the user can change; a cause other than rate or minutes falls to the
// hours.
LineCheck chargeTooLargeCheck(double charge, EntryField cause)
{
    if (fitsCurrency(charge))
        return {false, {}, cause};
    if (cause == EntryField::RateBox)
        return {true,
                "The charge (the rate times the hours) is too large to be stored. Please type a lower rate.",
                EntryField::RateBox};
    if (cause == EntryField::MinutesBox)
        return {true, "The charge (the rate times the hours) is too large to be stored. Please type fewer minutes.",
                EntryField::MinutesBox};
    return {true, "The charge (the rate times the hours) is too large to be stored. Please type fewer hours.",
            EntryField::HoursBox};
}

} // namespace

AddLineResult AddLine(EntrySession& session, const TimesheetLine& line, ModalService& modal)
{
    const double hours = LeadingNumber(line.hours);
    const double minutes = LeadingNumber(line.minutes);
    const std::string comment = leftChars(line.comment, 30);
    // The order of the list decides which message the user sees when several things are wrong. The
    // whole list is evaluated before the first failure is picked, so each check must cope with
    // values an earlier one refuses, such as a date of 0.
    const EntryField failed = firstFailingCheck(
        {
            {session.date.entryDate.raw == 0, "Please select date", EntryField::DateBox},
            {session.employeeNo == 0, "Please choose employee", EntryField::EmployeeChooser},
            {session.clientNo == 0, "Please choose client", EntryField::ClientChooser},
            {session.categoryNo == 0, "Please choose category", EntryField::CategoryChooser},
            {hours == 0 && minutes == 0, "Please enter time", EntryField::HoursBox},
            {!DateRule(session.date), "Invalid Date", EntryField::DateBox},
            // What the entry file could not hold as typed is refused, never changed.
            unstorableTextCheck(comment, EntryField::CommentBox),
            notPlainNumberCheck(line.hours, "The hours", EntryField::HoursBox, "1.25", true),
            notPlainNumberCheck(line.minutes, "The minutes", EntryField::MinutesBox, "30", true),
            notPlainNumberCheck(line.rate, "The rate", EntryField::RateBox),
            tooLargeCheck(hours, "The number of hours", EntryField::HoursBox),
            tooLargeCheck(minutes, "The number of minutes", EntryField::MinutesBox),
            tooLargeCheck(hours + minutes / 60, "The number of hours", EntryField::HoursBox),
            tooLargeCheck(LeadingNumber(line.rate), "The rate", EntryField::RateBox),
            // The charge box only shows rate times hours; the user cannot type there, so an
            // overflow is refused at the box that was typed last.
            chargeTooLargeCheck(LeadingNumber(line.rate) * (hours + minutes / 60), line.chargeCause),
        },
        modal);
    if (failed != EntryField::None)
        return {false, failed};

    BatchLine slot = chosenItems(session);
    slot.hours = HoursHeld(line.hours, line.minutes);
    // Taken from the box's text, so the line holds the charge the user saw. The overflow check
    // above works from rate and time instead, and covers this value only while the box is in step
    // with them.
    slot.charge = Currency::fromDouble(LeadingNumber(line.charge));
    slot.rate = Currency::fromDouble(LeadingNumber(line.rate));
    const PanelRow row{line.clientItem, line.categoryItem, line.jobItem.empty() ? kNoJobItem : line.jobItem, comment,
                       HoursShown(line.hours, line.minutes), slot.hours};
    // Slots count from 1, so 0 means the batch did not take the line. No box is to blame, hence no
    // field to go to.
    if (session.batch.add(slot, row) == 0)
        return {false, EntryField::None};
    return {true, EntryField::ClientChooser};
}

// n must be a slot in use, from 1 to the batch's count.
EntryRecord timesheetRecord(const EntrySession& session, int n, std::string_view employeeItem)
{
    const BatchLine& slot = session.batch.line(n);
    const PanelRow& row = session.batch.row(n);
    EntryRecord r;
    r.EntryDate = session.date.entryDate;
    // The record has 16 bits for this number, so an employee number above 32767 would not survive
    // the cast.
    r.EmployeeNo = static_cast<std::int16_t>(session.employeeNo);
    r.EmployeeName = leftChars(employeeItem, kNameWidth);
    r.ClientNo = slot.clientNo;
    r.ClientName = leftChars(row.first, kNameWidth);
    r.CategoryNo = slot.categoryNo;
    r.CategoryName = leftChars(row.category, kNameWidth);
    // Read from the panel row, where comments stay editable, so a change made after the line was
    // added is what gets posted.
    r.Comment = leftChars(row.comment, kNameWidth);
    r.Rate = slot.rate;
    r.Hours = slot.hours;
    r.Charge = slot.charge;
    r.JobNo = slot.jobNo;
    r.JobName = leftChars(row.job, kNameWidth);
    return r;
}

} // namespace horavia
