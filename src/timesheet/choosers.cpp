/*
 * Fills the entry forms' choosers from the list files and looks up an employee's rate. One
 * template reads any list file into item texts; the loader runs it on the four files in turn and
 * the refresh on the jobs alone. Items are sorted only after reading, because each one carries the
 * record number it had in file order.
 */
#include "choosers.h"

#include <algorithm>

#include "records/collation.h"
#include "records/itemtext.h"
#include "records/text.h"

namespace horavia {
namespace {

// The system's words for a failure, or a plain one when it gave none (a record cut short).
std::string reasonOf(const std::string& error)
{
    return error.empty() ? std::string("the file is damaged or cut short") : error;
}

// Appends to `out`, so items already there stay in front. When a record cannot be read, the kept
// items before it are still appended and the result is Failed.
template <typename Record, typename Keep>
FileStatus readItems(const char* file, std::vector<std::string>& out, Keep keep, std::string& error)
{
    TypedRecordFile<Record> f;
    const FileStatus s = f.open(file);
    if (s != FileStatus::Ok) {
        error = reasonOf(f.lastError());
        return s;
    }
    const std::int64_t total = f.count();
    if (total < 0) {
        error = reasonOf(f.lastError());
        return FileStatus::Failed;
    }
    std::vector<std::string> items;
    for (std::int64_t n = 1; n <= total; ++n) {
        const auto record = f.read(n);
        if (!record) {
            error = reasonOf(f.lastError());
            out.insert(out.end(), items.begin(), items.end());
            return FileStatus::Failed;
        }
        // The number is the record's place in the file, not a count of kept items: if only record
        // 3 is kept, its item carries 3.
        if (keep(*record))
            items.push_back(ItemText(record->Name, n));
    }
    f.close();
    out.insert(out.end(), items.begin(), items.end());
    return FileStatus::Ok;
}

const auto keepAll = [](const auto&) { return true; };

} // namespace

void sortItems(std::vector<std::string>& items)
{
    sortCollated(items);
}

namespace {
// " N/A" stays on top whatever the job names are.
void sortJobs(std::vector<std::string>& jobs)
{
    // Needs at least one item, since begin() + 1 on an empty list is undefined. Both callers see
    // to that.
    std::vector<std::string> rest(jobs.begin() + 1, jobs.end());
    sortItems(rest);
    std::copy(rest.begin(), rest.end(), jobs.begin() + 1);
}
} // namespace

LoadedChoosers LoadChoosers(const ProgramState& state)
{
    LoadedChoosers loaded;
    ChooserItems& items = loaded.items;
    // Each chooser is shown sorted; filling stops at the first file that fails.
    const char* reading = nullptr;
    // Every way out passes through here, so a partly filled result is sorted too. `reading` is set
    // inside each call's arguments and so names the file tried last.
    auto finish = [&](FileStatus s) {
        sortItems(items.clients);
        sortItems(items.categories);
        sortItems(items.employees);
        // Still empty when an earlier file stopped the filling, as the first job item is added
        // just before the jobs are read.
        if (!items.jobs.empty())
            sortJobs(items.jobs);
        loaded.status = s;
        if (s != FileStatus::Ok)
            loaded.file = reading;
        return loaded;
    };

    if (auto s = readItems<NameRecord>(reading = "clients.dat", items.clients, keepAll, loaded.error);
        s != FileStatus::Ok)
        return finish(s);
    if (auto s = readItems<NameRecord>(reading = "category.dat", items.categories, keepAll, loaded.error);
        s != FileStatus::Ok)
        return finish(s);
    // Both names are trimmed before comparing, so padding does not matter. Every employee with
    // that name is kept.
    const std::optional<std::string> personal =
        state.PersonalisedEmployee ? std::optional(trimSpaces(*state.PersonalisedEmployee)) : std::nullopt;
    auto keepEmployee = [&](const EmployeeRecord& e) { return !personal || trimSpaces(e.Name) == *personal; };
    if (auto s = readItems<EmployeeRecord>(reading = "employ.dat", items.employees, keepEmployee, loaded.error);
        s != FileStatus::Ok)
        return finish(s);
    items.jobs.push_back(kNoJobItem);
    return finish(readItems<NameRecord>(reading = "jobnames.dat", items.jobs, keepAll, loaded.error));
}

std::optional<std::vector<std::string>> RefreshJobs(FileStatus* status, std::string* error)
{
    // The fixed item goes in first because sortJobs leaves the first place alone.
    std::vector<std::string> jobs{kNoJobItem};
    std::string reason;
    const FileStatus read = readItems<NameRecord>("jobnames.dat", jobs, keepAll, reason);
    if (status)
        *status = read;
    if (error)
        *error = reason;
    if (read != FileStatus::Ok)
        return std::nullopt;
    sortJobs(jobs);
    return jobs;
}

EmployeeRate readEmployeeRate(int employeeNo)
{
    TypedRecordFile<EmployeeRecord> f;
    const FileStatus s = f.open("employ.dat");
    if (s != FileStatus::Ok)
        return {s, {}, reasonOf(f.lastError())};
    const auto record = f.read(employeeNo);
    if (!record)
        return {FileStatus::Failed, {}, reasonOf(f.lastError())};
    return {FileStatus::Ok, record->Rate, {}};
}

} // namespace horavia
