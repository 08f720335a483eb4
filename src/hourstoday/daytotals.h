#pragma once
// The three reads of an entry file behind the hours-today window: who was active lately,
// each one's hours on a day, and one employee's lines of that day. Each opens the file,
// reads it and closes it before returning.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "records/currency.h"
#include "records/recordfile.h"

namespace horavia {

// Hours as "##.00": two decimals, nothing before the point when the whole part is zero
// (".50", ".00"), a minus sign for negative values. Rounded once, halves away from zero.
std::string HoursFormat(Currency hours);

// The activity window on stored date numbers: T - D < 100, where in January D is first
// moved on by 8800 so that last December counts as month "00".
bool InActivityWindow(Currency today, Currency entryDate);

// One day's hours summed exactly per employee name with surrounding blanks trimmed (as the
// list of employees and the detail compare them), while an entry file is read.
class DaySums {
public:
    explicit DaySums(Currency date) : m_date(date) {}
    // Takes the bytes of one whole record.
    void add(std::string_view record);
    // For each name: its total as "##.00", or "0" when it has no line that day. Totals are
    // formatted once, from the exact sums. Nothing when one of them does not fit.
    std::optional<std::vector<std::string>> hoursFor(const std::vector<std::string>& names) const;

private:
    Currency m_date;
    // Only a day's final total must fit; the running sum may pass the range on the way.
    std::unordered_map<std::string, CurrencySum> m_sums;
    std::string m_name; // decoded into, record after record
};

struct ActiveEmployees {
    FileStatus status = FileStatus::Ok;
    std::string error;
    std::int64_t recordCount = 0;   // whole records in the file when it was read
    std::vector<std::string> names; // as stored (30 characters), sorted ignoring case
};
// Distinct employees (compared trimmed, case-sensitive) with a line in the activity window.
// With `sums`, the same read also sums the hours of its day, so that opening the window
// reads the file once.
ActiveEmployees ListActiveEmployees(const std::filesystem::path& file, Currency today, DaySums* sums = nullptr);

struct DayTotals {
    FileStatus status = FileStatus::Ok;
    std::string error;
    std::vector<std::string> hours; // one per name: "##.00", or "0" without any line that day
    bool tooLarge = false;          // Failed because a total does not fit (kTotalTooLarge)
};
// Reads only the first recordCount records (as last counted), so lines appended since then
// wait for the next count. Totals are summed exactly and formatted once.
DayTotals ComputeDayTotals(const std::filesystem::path& file, std::int64_t recordCount, Currency selectedDate,
                           const std::vector<std::string>& names);

struct DetailLine {
    std::string ClientName;   // as stored
    std::string CategoryName; // as stored
    std::string JobName;      // as stored
    std::string Hours;        // "##.00"
};
struct DayDetail {
    FileStatus status = FileStatus::Ok;
    std::string error;
    std::int64_t recordCount = 0; // counted afresh
    std::vector<DetailLine> lines;
};
// The employee's lines of the date with non-zero hours, in file order; names compared trimmed.
DayDetail ListDayDetail(const std::filesystem::path& file, Currency selectedDate, std::string_view employee);

} // namespace horavia
