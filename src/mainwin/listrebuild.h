#pragma once
// Rebuilding the four list files from the names used in the entry file "time01.hvt":
// every client, category and job under its first spelling in file order, every employee
// under the spelling of its newest line and the rate of its newest line that is not an
// invoice (0 when it has none). Names are compared trimmed and without
// regard to case, and a list only gains the names it lacks, appended after its records.
//
// The entry file is read once, and the list files are opened once, together, held while
// each is read and extended by one append of all its missing names, and closed; a list that
// cannot be opened or extended is left as it was and the others are still rebuilt. A list
// another machine holds is waited for, as every open waits, and opened again once free.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "records/recordfile.h"

namespace horavia {

inline constexpr const char* kRebuildEntryFile = "time01.hvt";

enum class RebuildList { Clients, Categories, Jobs, Employees };

// What the rebuild did to one list file.
struct ListRebuild {
    RebuildList list = RebuildList::Clients;
    std::string file;                   // bare file name, e.g. "clients.dat"
    FileStatus status = FileStatus::Ok; // InUse / Failed: the list was not (fully) rebuilt
    std::int64_t added = 0;             // records appended (none when the list failed)
    std::string error;                  // Failed: the system's reason
};

struct RebuildOutcome {
    FileStatus entryFile = FileStatus::Ok; // opening or reading "time01.hvt"
    std::string entryFileError;            // Failed: the system's reason
    bool entryFileEmpty = false;           // it held no line (it now exists, empty)
    std::vector<ListRebuild> lists;        // in the order rebuilt; empty when the entry file gave nothing
    bool cancelled = false;                // the user backed out at the warning: nothing was read

    // Every list file rebuilt.
    bool complete() const;
    // At least one list file was rebuilt or gained records: its new record numbers need not
    // agree with the numbers the entry lines carry.
    bool anyListRebuilt() const;
};

// The four list files, in the order they are rebuilt.
const std::vector<std::pair<RebuildList, std::string>>& rebuildListFiles();

RebuildOutcome RebuildListFiles(const std::filesystem::path& dataFolder);

} // namespace horavia
