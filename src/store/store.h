#pragma once
// The store: every read and write of an office's data goes through one of these, so no window
// and no logic library knows whether the office keeps its data in a folder (FolderStore, the
// files as they have always been) or on a PostgreSQL server (ServerStore). Both hand over the
// records' exact stored bytes, numbered by their position in their file, so callers decode and
// judge them as they do today. How each caller moves onto it: docs/store.md.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backup/archive.h"
#include "mainwin/listrebuild.h"
#include "records/recordfile.h"

namespace horavia::store {

enum class ListKind { Employees, Clients, Categories, Jobs };
// "employ.dat", "clients.dat", "category.dat", "jobnames.dat": the list's file, and its name on
// a server, so that messages name the same thing in both places.
std::string_view listFileName(ListKind list);
// 40 for employees, 32 for the others.
std::size_t listRecordLength(ListKind list);
inline constexpr ListKind kAllLists[] = {ListKind::Employees, ListKind::Clients, ListKind::Categories,
                                         ListKind::Jobs};

// How an action ended: Ok, InUse (held by another machine: the caller's "in use" text), or
// Failed with the reason in `error`.
struct Status {
    FileStatus status = FileStatus::Ok;
    std::string error;
    // Failed, but the change may have been made: the server went away as it was being
    // committed. The user must look before doing it again.
    bool unknown = false;
    bool ok() const { return status == FileStatus::Ok; }
    static Status inUse() { return {FileStatus::InUse, {}}; }
    static Status failed(std::string why) { return {FileStatus::Failed, std::move(why)}; }
};

// Which entries a scan hands over. Every condition is exact and both engines apply all of them,
// a server inside the database so that only the kept rows travel: a one-client report moves
// that client's rows only. `keep`, the caller's own test on the 230 stored bytes, comes last
// and may refuse more (a selection by exact name is only there).
struct EntryQuery {
    // Bounds on the stored EntryDate (yyyymmdd times 10000), both included.
    std::optional<std::int64_t> fromDate;
    std::optional<std::int64_t> toDate;
    bool skipMarked = false; // entries whose Marked is 1 are left out
    std::optional<std::int16_t> employeeNo, clientNo, categoryNo, jobNo;
    enum class Invoices { Any, Without, Only };
    Invoices invoices = Invoices::Any; // by the one invoice test on Comment
    std::int64_t upToRecord = 0;       // when above 0, records after this number are not looked at
    std::function<bool(const char* record)> keep;
};

// Visits one kept entry: its record number and its 230 stored bytes (valid during the call).
// Returning false ends the scan early, which is no failure.
using EntryVisitor = std::function<bool(std::int64_t number, const char* record)>;
// Called once, before the first entry, with the number of records the entry file holds.
using CountObserver = std::function<void(std::int64_t count)>;

// Whether a listed record is still the one the caller showed: the whole stored record is
// compared (a report row against the record now at its number). For marking, `index` is the
// position in the list of numbers given.
using RecordCheck = std::function<bool(std::size_t index, const char* record)>;

// A deletion or marking.
struct EntryChange {
    enum class Outcome { Done, Stale, InUse, Failed };
    Outcome outcome = Outcome::Failed;
    std::string error;             // Failed: why; Done: a failure after the change stood
    std::int64_t recordsBefore = 0; // records in the file when the change began
    std::int64_t staleRecord = 0;   // Stale: the first record that no longer matched
    bool unknown = false;           // Failed as a server went away mid-commit: it may have been made
};

class Store {
public:
    virtual ~Store() = default;

    // What the store is, as the main window's title names it: the folder, or "server
    // <database> on <host>".
    virtual std::string describe() const = 0;

    // Lists. Every record's stored bytes in record order.
    virtual Status readList(ListKind list, std::vector<std::string>& records) = 0;
    // Appends one record; `make` builds it from the number it gets (lists store their own
    // number), and runs while the list is held, so two machines never get one number.
    virtual Status appendListItem(ListKind list, const std::function<std::string(std::int64_t number)>& make,
                                  std::int64_t& number) = 0;
    // Replaces record `number` (a rename); refused (Failed) outside the list.
    virtual Status rewriteListItem(ListKind list, std::int64_t number, std::string_view record) = 0;

    // Entry files, by the name they have in the data folder ("time01.hvt"); a full path names a
    // file elsewhere for the folder engine and its file name for a server.
    virtual Status countEntries(const std::filesystem::path& file, std::int64_t& count) = 0;
    // Posts whole records (a batch, in the order given) in one step: all of them or none.
    // `first` gets the number of the first one. Never InUse on a server: posts queue up.
    virtual Status postEntries(const std::filesystem::path& file, std::string_view records, std::int64_t& first) = 0;
    // Every kept entry in record order. A missing entry file is an empty one (a folder makes
    // it, as every open does).
    virtual Status scanEntries(const std::filesystem::path& file, const EntryQuery& query,
                               const EntryVisitor& visit, const CountObserver& counted = {}) = 0;
    // Record `number`'s stored bytes; Failed outside the file.
    virtual Status readEntry(const std::filesystem::path& file, std::int64_t number, std::string& record) = 0;
    // Removes record `number` when `stillShown` accepts what is there, in one step that no
    // other machine's change can come between; later records move up by one.
    virtual EntryChange deleteEntry(const std::filesystem::path& file, std::int64_t number,
                                    const RecordCheck& stillShown) = 0;
    // Sets Marked on every listed record when every one of them passes `stillShown`; otherwise
    // nothing is marked (Stale).
    virtual EntryChange markEntries(const std::filesystem::path& file, const std::vector<std::int64_t>& numbers,
                                    const RecordCheck& stillShown) = 0;

    // The list rebuild (F10) from "time01.hvt"; the lists are held from the first read to the
    // last write, and another machine's rebuild or restore makes them InUse.
    virtual RebuildOutcome rebuildLists() = 0;

    // Backup into a zip archive, and restore from one: the same archive whichever engine
    // wrote it, so either restores into either.
    virtual ZipResult backup(const std::filesystem::path& archive) = 0;
    virtual ZipResult restore(const std::filesystem::path& archive) = 0;

    // Every entry file the store holds, by name ("time01.hvt"), sorted.
    virtual Status entryFiles(std::vector<std::string>& names) = 0;
};

// The store of a data folder: the server its server settings file names, else the folder.
// Failed (with the reason) when the settings file is there but the server cannot be used.
struct Opened {
    std::unique_ptr<Store> store;
    Status status;
};
Opened openStore(const std::filesystem::path& dataFolder);

// The entries of one day with their hours, as the hours-today window sums them: a query for
// that day, up to `upToRecord` when above 0.
EntryQuery dayQuery(std::int64_t storedDate, std::int64_t upToRecord = 0);

} // namespace horavia::store
