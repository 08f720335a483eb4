#include "daytotals.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <unordered_set>

#include "records/collation.h"
#include "records/formhelpers.h"
#include "records/records.h"
#include "records/text.h"

namespace horavia {
namespace {

constexpr std::size_t kDateAt = 0;
constexpr std::size_t kEmployeeAt = 10;
constexpr std::size_t kHoursAt = 142;

// A damaged line can hold any date: the activity test stops at the ends of the range
// instead of wrapping.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return sum;
}

// Only the few fields each read needs are decoded: the date first, the rest only for the
// lines it lets through, so a year's file is read at close to the speed of the disk.
Currency currencyAt(std::string_view record, std::size_t at)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < 8; ++i)
        v |= static_cast<std::uint64_t>(static_cast<unsigned char>(record[at + i])) << (8 * i);
    return Currency::fromRaw(static_cast<std::int64_t>(v));
}

std::string_view employeeField(std::string_view record)
{
    return record.substr(kEmployeeAt, kNameWidth);
}

std::string_view trimmed(std::string_view s)
{
    const auto first = s.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Hands records 1..limit of an open file to visit, a block at a time. False when fewer
// whole records could be read than asked for.
template <typename Visit> bool scanRecords(const RecordFile& file, std::int64_t limit, Visit&& visit)
{
    constexpr std::int64_t kBlock = TypedRecordFile<EntryRecord>::kScanBlock;
    if (limit < 0)
        return false; // the size could not be had
    std::string block;
    for (std::int64_t first = 1; first <= limit; first += kBlock) {
        const std::int64_t want = std::min(kBlock, limit - first + 1);
        const std::int64_t got = file.readRange(first, want, block);
        for (std::int64_t i = 0; i < got; ++i)
            visit(std::string_view(block).substr(static_cast<std::size_t>(i) * EntryRecord::kLength,
                                                 EntryRecord::kLength));
        if (got < want)
            return false;
    }
    return true;
}

template <typename Result> bool opened(RecordFile& file, const std::filesystem::path& name, Result& result)
{
    result.status = file.open(name);
    if (result.status != FileStatus::Ok) {
        result.error = file.lastError();
        return false;
    }
    return true;
}

template <typename Result> void readFailed(const std::filesystem::path& name, Result& result)
{
    result.status = FileStatus::Failed;
    result.error = "reading " + displayPath(name) + " stopped before its end";
}

} // namespace

std::string HoursFormat(Currency hours)
{
    // Hundredths, halves away from zero, from the exact stored value; unsigned, so that the
    // extreme values a damaged file can hold have a magnitude too.
    const std::int64_t raw = hours.raw;
    const std::uint64_t absolute = raw < 0 ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
    const std::uint64_t magnitude = absolute / 100 + (absolute % 100 >= 50 ? 1 : 0);
    std::string whole = magnitude >= 100 ? std::to_string(magnitude / 100) : std::string();
    const std::uint64_t cents = magnitude % 100;
    std::string text = whole + "." + static_cast<char>('0' + cents / 10) + static_cast<char>('0' + cents % 10);
    return raw < 0 && magnitude != 0 ? "-" + text : text;
}

void DaySums::add(std::string_view record)
{
    if (currencyAt(record, kDateAt) != m_date)
        return;
    decodeTextField(employeeField(record), m_name);
    m_sums[std::string(trimmed(m_name))].add(currencyAt(record, kHoursAt));
}

std::optional<std::vector<std::string>> DaySums::hoursFor(const std::vector<std::string>& names) const
{
    std::vector<std::string> hours;
    hours.reserve(names.size());
    for (const std::string& name : names) {
        const auto it = m_sums.find(std::string(trimmed(name)));
        if (it == m_sums.end()) {
            hours.push_back("0");
            continue;
        }
        const std::optional<Currency> total = it->second.total();
        if (!total)
            return std::nullopt;
        hours.push_back(HoursFormat(*total));
    }
    return hours;
}

bool InActivityWindow(Currency today, Currency entryDate)
{
    constexpr std::int64_t kUnit = 10000; // Currency holds the date number times 10 000
    const bool january = (today.raw / kUnit) / 100 % 100 == 1;
    const std::int64_t d = saturatingAdd(entryDate.raw, january ? 8800 * kUnit : 0);
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(today.raw, d, &difference))
        return d > 0; // far beyond either end: only a date far ahead lies in the window
    return difference < 100 * kUnit;
}

ActiveEmployees ListActiveEmployees(const std::filesystem::path& file, Currency today, DaySums* sums)
{
    ActiveEmployees result;
    RecordFile f(EntryRecord::kLength);
    if (!opened(f, file, result))
        return result;
    result.recordCount = f.count();
    std::unordered_set<std::string> seen; // trimmed stored bytes
    std::vector<std::string> stored;      // first stored form of each, still in file bytes
    const bool whole = scanRecords(f, result.recordCount, [&](std::string_view record) {
        if (sums)
            sums->add(record);
        if (!InActivityWindow(today, currencyAt(record, kDateAt)))
            return;
        const std::string_view name = employeeField(record);
        if (seen.emplace(trimmed(name)).second)
            stored.emplace_back(name);
    });
    f.close();
    if (!whole) {
        readFailed(file, result);
        return result;
    }
    std::vector<std::pair<std::string, std::string>> keyed; // (collation key, as stored)
    for (const std::string& bytes : stored) {
        std::string name = decodeTextField(bytes);
        keyed.emplace_back(collationKey(name), std::move(name));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [key, name] : keyed)
        result.names.push_back(std::move(name));
    return result;
}

DayTotals ComputeDayTotals(const std::filesystem::path& file, std::int64_t recordCount, Currency selectedDate,
                           const std::vector<std::string>& names)
{
    DayTotals result;
    RecordFile f(EntryRecord::kLength);
    if (!opened(f, file, result))
        return result;
    // The file may have lost lines since it was counted (a report deleted one); read what
    // is there of the counted part.
    const std::int64_t limit = std::min(recordCount, f.count());
    DaySums sums(selectedDate);
    const bool whole = scanRecords(f, limit, [&](std::string_view record) { sums.add(record); });
    f.close();
    if (!whole) {
        readFailed(file, result);
        return result;
    }
    // An employee row is found by its name with blanks trimmed, as the detail finds its
    // lines; lines of employees not in the list are left out.
    auto hours = sums.hoursFor(names);
    if (!hours) {
        result.status = FileStatus::Failed;
        result.error = kTotalTooLarge;
        result.tooLarge = true;
        return result;
    }
    result.hours = std::move(*hours);
    return result;
}

DayDetail ListDayDetail(const std::filesystem::path& file, Currency selectedDate, std::string_view employee)
{
    DayDetail result;
    RecordFile f(EntryRecord::kLength);
    if (!opened(f, file, result))
        return result;
    result.recordCount = f.count();
    const std::string wanted = trimSpaces(employee);
    std::string name;
    EntryRecord r;
    const bool whole = scanRecords(f, result.recordCount, [&](std::string_view record) {
        if (currencyAt(record, kDateAt) != selectedDate || currencyAt(record, kHoursAt).raw == 0)
            return;
        decodeTextField(employeeField(record), name);
        if (trimmed(name) != wanted)
            return;
        decodeEntry(record, r);
        result.lines.push_back(DetailLine{r.ClientName, r.CategoryName, r.JobName, HoursFormat(r.Hours)});
    });
    f.close();
    if (!whole) {
        readFailed(file, result);
        result.lines.clear();
    }
    return result;
}

} // namespace horavia
