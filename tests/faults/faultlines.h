#pragma once
// The entry lines the fault suites post: each names its writer and its sequence number in
// several fields, so a line can be rebuilt from its number and compared byte for byte.

#include <cstdint>
#include <string>

#include "records/records.h"

namespace horavia::test {

inline EntryRecord faultLine(int writer, int line)
{
    EntryRecord r;
    r.EntryDate = dateToCurrency(Date{2024, 1 + line % 12, 1 + line % 28});
    r.EmployeeNo = static_cast<std::int16_t>(writer);
    r.EmployeeName = "Writer " + std::to_string(writer);
    r.ClientNo = static_cast<std::int16_t>(1 + line % 7);
    r.ClientName = "Client " + std::to_string(1 + line % 7);
    r.CategoryNo = static_cast<std::int16_t>(1 + line % 3);
    r.CategoryName = "Category " + std::to_string(1 + line % 3);
    r.Comment = std::string("w").append(std::to_string(writer)).append(" line ").append(std::to_string(line));
    r.Rate = Currency::fromWhole(40 + writer);
    r.Hours = Currency::fromRaw(line * 2500LL);
    r.Charge = Currency::fromRaw(writer * 100000000LL + line);
    r.JobNo = 0;
    r.JobName = " N/A";
    return r;
}

// The writer and line a posted line claims to be; both 0 when it is none of ours.
struct LineId {
    int writer = 0;
    int line = 0;
};

inline LineId identify(Currency charge)
{
    return {static_cast<int>(charge.raw / 100000000LL), static_cast<int>(charge.raw % 100000000LL)};
}
inline LineId identify(const EntryRecord& r)
{
    return identify(r.Charge);
}

} // namespace horavia::test
