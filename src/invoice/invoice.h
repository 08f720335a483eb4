#pragma once
// The invoice form's line and record: an amount billed to the batch's client for one
// employee's work, posted as a negative charge marked "Invoice".

#include <string>
#include <string_view>

#include "records/records.h"
#include "timesheet/entrybatch.h"

namespace horavia {

struct InvoiceLine {
    std::string employeeItem;
    std::string categoryItem;
    std::string jobItem;
    std::string amount;
};

// Checks the line in the invoice form's order (client before employee) and, when it
// passes, adds it to the batch. On success the focus goes to the employee chooser.
AddLineResult AddLine(EntrySession& session, const InvoiceLine& line, ModalService& modal);

// The record posted for slot n; the client comes from the client chooser's item.
EntryRecord invoiceRecord(const EntrySession& session, int n, std::string_view clientItem);

} // namespace horavia
