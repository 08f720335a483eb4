#pragma once
// The four choosers of the entry forms, filled from the list files of the data folder
// (the current directory). Items are ItemText strings, already in the order shown.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "records/currency.h"
#include "records/programstate.h"
#include "records/recordfile.h"

namespace horavia {

// The job chooser's first item: no job, number 0.
inline const std::string kNoJobItem = " N/A";

struct ChooserItems {
    std::vector<std::string> employees;
    std::vector<std::string> clients;
    std::vector<std::string> categories;
    std::vector<std::string> jobs; // kNoJobItem first
};

struct LoadedChoosers {
    ChooserItems items;
    // InUse: a list file was held by another machine; the caller must not carry on.
    // Failed: filling stopped at the failing file; the items hold what was read before.
    FileStatus status = FileStatus::Ok;
    // When not Ok: the list file that stopped the filling, and the system's reason.
    std::filesystem::path file;
    std::string error;
};

// Clients, categories, employees (only the personalised one on a personalised
// machine), then jobs; each file opened, read and closed by itself.
LoadedChoosers LoadChoosers(const ProgramState& state);

// The job chooser's items read afresh; nothing when "jobnames.dat" cannot be read, so
// the chooser keeps what it shows.
std::optional<std::vector<std::string>> RefreshJobs(FileStatus* status = nullptr, std::string* error = nullptr);

// The drop-down lists' order: the names' collation, equal texts in file order.
void sortItems(std::vector<std::string>& items);

struct EmployeeRate {
    FileStatus status = FileStatus::Ok;
    Currency rate;
    std::string error; // the system's reason when not Ok
};
// The rate "employ.dat" holds for the employee at this moment. A record number outside
// the file counts as Failed.
EmployeeRate readEmployeeRate(int employeeNo);

} // namespace horavia
