/*
 * Turns short descriptions of entry lines into records and entry files for tests. A test fills in
 * the Line fields it cares about and leaves the rest at their defaults; entryOf makes the record,
 * and writeEntries stores a list of them in the order given.
 */
#pragma once
// Entry lines for report tests, written straight into an entry file.

#include <filesystem>
#include <string>
#include <vector>

#include "records/recordfile.h"
#include "records/records.h"

namespace horavia::test {

struct Line {
    int date = 20050115; // yyyymmdd
    std::string employee = "Murphy";
    std::string client = "Acme Ltd";
    std::string category = "Audit";
    std::string job = " N/A";
    std::string comment = "work";
    double hours = 1.0;
    double rate = 50.0;
    int employeeNo = 1, clientNo = 1, categoryNo = 1, jobNo = 0;
    int marked = 0;
};

// As stored: cut or space padded to the field's width (ASCII test names).
inline std::string padded(const std::string& s, std::size_t width)
{
    // Widths count bytes, so a cut could split a letter that takes several bytes in UTF-8.
    return s.size() >= width ? s.substr(0, width) : s + std::string(width - s.size(), ' ');
}

inline EntryRecord entryOf(const Line& l)
{
    EntryRecord r;
    r.EntryDate = Currency::fromWhole(l.date);
    r.EmployeeNo = static_cast<std::int16_t>(l.employeeNo);
    r.EmployeeName = padded(l.employee, kNameWidth);
    r.ClientNo = static_cast<std::int16_t>(l.clientNo);
    r.ClientName = padded(l.client, kNameWidth);
    r.CategoryNo = static_cast<std::int16_t>(l.categoryNo);
    r.CategoryName = padded(l.category, kNameWidth);
    r.Comment = padded(l.comment, kNameWidth);
    r.Rate = Currency::fromDouble(l.rate);
    r.Hours = Currency::fromDouble(l.hours);
    // Derived, 1.0 hours at 50.0 giving 50; a test needing another charge sets it on the record
    // afterwards.
    r.Charge = Currency::fromDouble(l.hours * l.rate);
    r.JobNo = static_cast<std::int16_t>(l.jobNo);
    r.JobName = padded(l.job, kNameWidth);
    r.Marked = static_cast<std::int16_t>(l.marked);
    return r;
}

inline void writeEntries(const std::filesystem::path& file, const std::vector<Line>& lines)
{
    // Lines are appended, so an earlier file would otherwise keep its old ones in front.
    std::filesystem::remove(file);
    TypedRecordFile<EntryRecord> f;
    f.open(file);
    for (const Line& l : lines)
        f.append(entryOf(l));
}

} // namespace horavia::test
