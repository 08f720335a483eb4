/*
 * Turns the invoice form's texts into a batch line and a batch line into an entry record. AddLine
 * checks the session's choices and the typed amount, then stores the line with a panel row for
 * display; invoiceRecord later joins the slot's numbers with the names kept in that row.
 */
#include "invoice.h"

#include "records/numbers.h"
#include "records/text.h"
#include "timesheet/choosers.h"

namespace horavia {

AddLineResult AddLine(EntrySession& session, const InvoiceLine& line, ModalService& modal)
{
    const double amount = LeadingNumber(line.amount);
    // The conditions are all evaluated before the call; their order decides which message comes
    // first, and the field of the failed check is returned for the focus.
    const EntryField failed = firstFailingCheck(
        {
            {session.date.entryDate.raw == 0, "Please select date", EntryField::DateBox},
            {session.clientNo == 0, "Please choose client", EntryField::ClientChooser},
            {session.employeeNo == 0, "Please choose employee", EntryField::EmployeeChooser},
            {session.categoryNo == 0, "Please choose category", EntryField::CategoryChooser},
            {amount == 0, "Please enter amount", EntryField::AmountBox},
            {!DateRule(session.date), "Invalid Date", EntryField::DateBox},
            notPlainNumberCheck(line.amount, "The amount", EntryField::AmountBox),
            tooLargeCheck(amount, "The amount", EntryField::AmountBox),
        },
        modal);
    if (failed != EntryField::None)
        return {false, failed};

    BatchLine slot = chosenItems(session);
    // Invoiced amounts are stored negated so that any sum of charges subtracts them.
    slot.charge = Currency::fromDouble(-amount);
    // An amount of 150 is stored as charge -150, and the row gets 150 back by negating the
    // converted charge, so both come from the same value.
    const PanelRow row{line.employeeItem, line.categoryItem, line.jobItem.empty() ? kNoJobItem : line.jobItem, {},
                       NumberText(amount), -slot.charge};
    // A result of 0 means the line was not added; no field is named, because no box is at fault.
    if (session.batch.add(slot, row) == 0)
        return {false, EntryField::None};
    return {true, EntryField::EmployeeChooser};
}

EntryRecord invoiceRecord(const EntrySession& session, int n, std::string_view clientItem)
{
    const BatchLine& slot = session.batch.line(n);
    const PanelRow& row = session.batch.row(n);
    EntryRecord r;
    r.EntryDate = session.date.entryDate;
    r.EmployeeNo = slot.employeeNo;
    // Item texts carry more than the name, so each name is cut to the width of the record's field.
    r.EmployeeName = leftChars(row.first, kNameWidth);
    r.ClientNo = slot.clientNo;
    r.ClientName = leftChars(clientItem, kNameWidth);
    r.CategoryNo = slot.categoryNo;
    r.CategoryName = leftChars(row.category, kNameWidth);
    r.Comment = "Invoice";
    r.Charge = slot.charge;
    r.JobNo = slot.jobNo;
    r.JobName = leftChars(row.job, kNameWidth);
    return r;
}

} // namespace horavia
