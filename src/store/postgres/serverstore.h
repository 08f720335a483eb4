#pragma once
// The server engine: an office's lists and entry files in a PostgreSQL database (the tables of
// sql/horavia-tables.sql), each record kept as its exact bytes at its position. Every change is
// one transaction: posting queues up behind other changes of the same file instead of meeting
// "in use", deleting and marking compare the whole record inside their transaction, and the
// list rebuild and restore take advisory locks that make the others' rebuild or restore "in
// use", as the locked files do in a folder.

#include <memory>

#include "pgconnection.h"
#include "store/serversettings.h"
#include "store/store.h"

namespace horavia::store {

class ServerStore final : public Store {
public:
    explicit ServerStore(ServerSettings settings);
    // Connects; false with the reason in `error`.
    bool connect(std::string& error);
    // Rows scans and whole-file reads have fetched from the server so far: what a selection
    // made the server send.
    std::int64_t rowsReceived() const { return m_rowsReceived; }
    // The server process serving this store (pg_stat_activity's pid), 0 when not connected.
    int serverProcess() const;

    std::string describe() const override;
    Status readList(ListKind list, std::vector<std::string>& records) override;
    Status appendListItem(ListKind list, const std::function<std::string(std::int64_t)>& make,
                          std::int64_t& number) override;
    Status rewriteListItem(ListKind list, std::int64_t number, std::string_view record) override;
    Status countEntries(const std::filesystem::path& file, std::int64_t& count) override;
    Status postEntries(const std::filesystem::path& file, std::string_view records, std::int64_t& first) override;
    Status scanEntries(const std::filesystem::path& file, const EntryQuery& query, const EntryVisitor& visit,
                       const CountObserver& counted = {}) override;
    Status readEntry(const std::filesystem::path& file, std::int64_t number, std::string& record) override;
    EntryChange deleteEntry(const std::filesystem::path& file, std::int64_t number,
                            const RecordCheck& stillShown) override;
    EntryChange markEntries(const std::filesystem::path& file, const std::vector<std::int64_t>& numbers,
                            const RecordCheck& stillShown) override;
    RebuildOutcome rebuildLists() override;
    ZipResult backup(const std::filesystem::path& archive) override;
    ZipResult restore(const std::filesystem::path& archive) override;
    Status entryFiles(std::vector<std::string>& names) override;

    // Every data file the server holds written into `folder` under its name, from one
    // snapshot: what a folder of the same data would hold. For backups and moving back.
    Status exportFiles(const std::filesystem::path& folder);
    // Replaces (or adds) the data files named, each with the whole records of its bytes, in
    // one transaction; `exclusive` takes the restore's lock first (InUse when held).
    Status importFiles(const std::vector<std::pair<std::string, std::string>>& files, bool exclusive);
    // An office's files copied into this empty database in one transaction, each checked back
    // (count and every record) before the commit. Failed, with nothing kept, otherwise.
    Status moveIn(const std::vector<std::pair<std::string, std::string>>& files);

private:
    struct FileRow {
        std::int32_t id = 0;
        std::int64_t count = 0;
        bool found = false;
    };
    // Connected, or reconnected when the server went away since the last action.
    Status ready();
    // A deletion's or marking's commit that failed: Failed, and unknown when the connection went
    // while it was under way.
    EntryChange commitFailed(const pg::Transaction& tx, EntryChange change, const std::string& name);
    // Failed, naming `what` and the server's reason.
    Status failure(const std::string& what);
    // The data file's row, locked for this transaction when `lock`; made when `create`.
    bool fileRow(const std::string& name, std::size_t recordLength, bool create, bool lock, FileRow& row);
    bool insertEntries(std::int32_t fileId, std::int64_t first, std::string_view records);
    bool insertListItems(std::int32_t fileId, std::int64_t first, std::string_view records, std::size_t length);
    // Advisory locks of this store's schema: the whole store (restore) and the lists (F10).
    bool lockShared(int which);
    bool tryLock(int which, bool shared, bool& got);
    // A data file's records in order, inside the caller's transaction; the sink may stop it.
    Status readFile(const std::string& name, std::size_t length, const std::function<bool(std::string_view)>& sink);
    Status readFile(const std::string& name, std::size_t length, std::string& bytes);
    // Rows of (position, bytes) of a SELECT, through a binary cursor; false when it failed or
    // `visit` stopped it. Inside the caller's transaction.
    bool streamRows(const std::string& select, const pg::Params& params,
                    const std::function<bool(std::int64_t, std::string_view)>& visit);
    // Inside the caller's transaction; `failed` names the file that could not be written.
    bool replaceFiles(const std::vector<std::pair<std::string, std::string>>& files, std::string& failed);
    // The store's exclusive lock for this transaction, waited for as an open waits.
    bool lockStore(FileStatus& status);

    ServerSettings m_settings;
    pg::Connection m_conn;
    std::int64_t m_rowsReceived = 0;
    std::string m_problem; // a failure of our own, told instead of the connection's last error
};

// The name an entry file has on the server: its file name, whatever folder it was picked in.
std::string serverFileName(const std::filesystem::path& file);
// The record length a data file of this name holds (list names, "*.hvt"); 0 for others.
std::size_t dataFileRecordLength(std::string_view name);

} // namespace horavia::store
