#pragma once
// Entry lines with a charge of their own (invoices, sums that cancel out), for the
// summary and marking tests; built on the report tests' Line.

#include <string>
#include <vector>

#include "entries.h"
#include "tempdir.h"

namespace horavia::test {

inline EntryRecord entry(int date, int clientNo, double hours, double charge, int employeeNo = 1)
{
    Line line;
    line.date = date;
    line.clientNo = clientNo;
    line.client = "Client " + std::to_string(clientNo);
    line.employeeNo = employeeNo;
    line.employee = "Employee " + std::to_string(employeeNo);
    line.hours = hours;
    EntryRecord r = entryOf(line);
    r.Charge = Currency::fromDouble(charge);
    return r;
}

inline std::string entryBytes(const std::vector<EntryRecord>& entries)
{
    std::string bytes;
    for (const EntryRecord& e : entries)
        bytes += encode(e);
    return bytes;
}

} // namespace horavia::test
