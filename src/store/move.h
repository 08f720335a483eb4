#pragma once
// Moving an office from its data folder onto a PostgreSQL server: every list and entry file of
// the folder copied into an empty database in one transaction and checked back record by
// record, the old files kept in a dated zip beside them (the backup's format, so the move can be
// undone by restoring it into a folder), the server settings file written, and the old files
// taken away so that no machine goes on posting to them unknowingly.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "serversettings.h"
#include "store.h"

namespace horavia::store {

struct MoveResult {
    Status status;                                        // Ok: the office is on the server
    std::vector<std::pair<std::string, std::int64_t>> files; // each file moved, with its records
    std::filesystem::path archive;                        // the dated zip of the old files
    std::string warning;                                  // Ok, but something to tell (a file left behind)
};

// The zip the old files go into: "moved-to-server-<yyyy-mm-dd>.zip", numbered on when taken.
std::filesystem::path movedArchiveName(const std::filesystem::path& dataFolder);

MoveResult moveFolderToServer(const std::filesystem::path& dataFolder, const ServerSettings& settings);

// What the program prints for a move, one line each.
std::string moveReport(const MoveResult& result);

} // namespace horavia::store
