#pragma once
// Small entry files for the reports tests.

#include <cstdint>
#include <string>
#include <vector>

#include "records/records.h"
#include "tempdir.h"

namespace horavia::test {

inline EntryRecord entry(int date, int clientNo, double hours, double charge, int employeeNo = 1)
{
    EntryRecord r;
    r.EntryDate = Currency::fromWhole(date);
    r.EmployeeNo = static_cast<std::int16_t>(employeeNo);
    r.EmployeeName = "Employee " + std::to_string(employeeNo);
    r.ClientNo = static_cast<std::int16_t>(clientNo);
    r.ClientName = "Client " + std::to_string(clientNo);
    r.CategoryNo = 1;
    r.CategoryName = "Audit";
    r.Comment = "Work";
    r.Rate = Currency::fromWhole(45);
    r.Hours = Currency::fromDouble(hours);
    r.Charge = Currency::fromDouble(charge);
    r.JobName = " N/A";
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
