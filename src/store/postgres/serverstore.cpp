/*
 * Keeps an office's lists and entry files in a PostgreSQL database behind the same interface as
 * the folder engine. A row of data_file stands for a file and holds its record count; the records
 * lie in list_item or entry at positions counted from 1, and count and rows must change in one
 * transaction. An ordinary change takes the advisory locks, locks the file's row through fileRow,
 * changes the records and commits; an early return lets Transaction roll back. Whole files and
 * scans are read through the cursor in streamRows. Backup, restore and rebuild use scratch
 * folders, where the folder routines do their work.
 */
#include "serverstore.h"

#include <cstdio>
#include <unordered_map>
#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

#include "backup/backup.h"

#include "records/records.h"
#include "store/entryquery.h"
#include "store/scratchfolder.h"

namespace horavia::store {

namespace {

namespace at = entryoffset;

// Rows a statement inserts at once: few round trips, well inside the protocol's parameters.
constexpr std::size_t kInsertRows = 500;
// Rows a scan fetches at once.
constexpr int kFetchRows = 4096;

// kStoreLock is held shared by ordinary changes and exclusively by a restore or a move; kListsLock
// is held shared by list changes and exclusively by a rebuild. Ordinary changes can so run side by
// side, yet stay out while a whole-store or whole-list operation is under way.
enum LockKey { kStoreLock = 1, kListsLock = 2 };

// Turns a stored date number into an ISO day, or returns false and leaves iso alone. The number is
// yyyymmdd times 10000: 202402290000 gives 20240229, then year 2024, month 2 and day 29, which
// passes because the year is a leap year; 202302290000 fails, as February then has 28 days. Zero,
// negative numbers and those whose last four digits are not 0000 are refused too.
bool validDay(std::int64_t raw, std::string& iso)
{
    if (raw <= 0 || raw % 10000 != 0)
        return false;
    const std::int64_t n = raw / 10000;
    const int y = static_cast<int>(n / 10000), m = static_cast<int>(n / 100 % 100), d = static_cast<int>(n % 100);
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1)
        return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > days[m - 1] + (m == 2 && leap ? 1 : 0))
        return false;
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
    iso = text;
    return true;
}

// The columns a selection runs on, taken from the record's own bytes.
void addEntryParams(pg::Params& p, std::int32_t fileId, std::int64_t position, const char* e)
{
    // date_number keeps the raw stored number even when it is no real day, so date selections
    // compare what the record holds; only entry_date becomes null. The order of the values must
    // match the column list and the casts in insertEntries.
    const std::int64_t date = storedInt64(e + at::EntryDate);
    std::string day;
    p.integer(fileId).integer(position).bytes(std::string_view(e, EntryRecord::kLength)).integer(date);
    if (validDay(date, day))
        p.text(day);
    else
        p.null();
    p.integer(storedInt16(e + at::EmployeeNo))
        .integer(storedInt16(e + at::ClientNo))
        .integer(storedInt16(e + at::CategoryNo))
        .integer(storedInt16(e + at::JobNo))
        .integer(storedInt16(e + at::Marked))
        .text(storedIsInvoice(e + at::Comment) ? "t" : "f");
}

// Builds a VALUES list with parameters numbered straight through the rows. Two rows of the list
// casts give ($1::int4,$2::int4,$3::bytea),($4::int4,$5::int4,$6::bytea), so the parameters must
// be added row by row in column order. The casts supply the types, which exec does not send.
std::string placeholders(std::size_t rows, const char* const* casts, std::size_t columns)
{
    std::string s;
    int n = 1;
    for (std::size_t r = 0; r < rows; ++r) {
        s += r ? ",(" : "(";
        for (std::size_t c = 0; c < columns; ++c) {
            s += (c ? ",$" : "$") + std::to_string(n++) + "::" + casts[c];
        }
        s += ")";
    }
    return s;
}

bool writeWhole(const std::filesystem::path& file, std::string_view bytes)
{
    std::FILE* f = std::fopen(file.string().c_str(), "wb");
    if (!f)
        return false;
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the test so that it runs even after a short write; its result counts
    // because buffered bytes may reach the disk only then.
    return std::fclose(f) == 0 && written;
}

bool readWhole(const std::filesystem::path& file, std::string& bytes)
{
    std::FILE* f = std::fopen(file.string().c_str(), "rb");
    if (!f)
        return false;
    bytes.clear();
    char buffer[1 << 16];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, got);
    const bool good = !std::ferror(f);
    std::fclose(f);
    return good;
}

} // namespace

std::string serverFileName(const std::filesystem::path& file)
{
    return file.filename().string();
}

// Classifies a file by its name alone: the list names first, then *.hvt for entry files. 0 means
// that the name is no data file, and callers must rule it out before dividing by the result.
std::size_t dataFileRecordLength(std::string_view name)
{
    for (const ListKind list : kAllLists)
        if (MatchesPattern(name, listFileName(list)))
            return listRecordLength(list);
    return MatchesPattern(name, "*.hvt") ? EntryRecord::kLength : 0;
}

ServerStore::ServerStore(ServerSettings settings) : m_settings(std::move(settings)) {}

int ServerStore::serverProcess() const
{
    return m_conn.connected() ? PQbackendPID(m_conn.raw()) : 0;
}

bool ServerStore::connect(std::string& error)
{
    if (m_conn.connect(m_settings.connectionParameters()))
        return true;
    error = "The server " + describe() + " cannot be reached: " + m_conn.error();
    return false;
}

std::string ServerStore::describe() const
{
    return "server " + m_settings.database + " on " + (m_settings.localSocket() ? "this machine" : m_settings.host);
}

// Called before a transaction begins, because a new connection loses locks and open transactions.
// connected() is libpq's last known state and sends nothing, so a connection dropped unnoticed is
// found by the next statement, which exec can repeat while idle.
Status ServerStore::ready()
{
    if (m_conn.connected() || m_conn.reconnect())
        return {};
    return Status::failed("The server " + describe() + " cannot be reached: " + m_conn.error());
}

// m_problem, set when the server answered but the data was not as expected, goes before the
// connection's own error, which may be left from something earlier. It is cleared so that the next
// failure does not repeat it.
Status ServerStore::failure(const std::string& what)
{
    Status s = Status::failed(what + ": " + (m_problem.empty() ? m_conn.error() : m_problem));
    m_problem.clear();
    return s;
}

// Waits while another session holds the lock exclusively. The lock ends with the transaction, so
// this must follow tx.begin(). The schema name is part of the key, to keep offices in different
// schemas of one database apart.
bool ServerStore::lockShared(int which)
{
    return m_conn.exec("SELECT pg_advisory_xact_lock_shared(hashtext(current_schema()), $1::int4)",
                       pg::Params().integer(which)) != nullptr;
}

// Does not wait. The return value tells whether the statement ran, and got whether the lock was
// obtained; callers need both to tell an error from a lock held elsewhere.
bool ServerStore::tryLock(int which, bool shared, bool& got)
{
    const pg::Result r = m_conn.query(shared ? "SELECT pg_try_advisory_xact_lock_shared(hashtext(current_schema()), $1::int4)"
                                             : "SELECT pg_try_advisory_xact_lock(hashtext(current_schema()), $1::int4)",
                                      pg::Params().integer(which));
    if (!r)
        return false;
    got = pg::boolAt(r.get(), 0, 0);
    return true;
}

// Finds the data_file row for a name and checks its record length. An absent name is a success
// with row.found false and a count of 0, so a caller that did not ask for create must allow for
// it. With lock, FOR UPDATE holds the row until the transaction ends; this puts the writers of one
// file one after the other and keeps row.count true until they commit.
bool ServerStore::fileRow(const std::string& name, std::size_t recordLength, bool create, bool lock, FileRow& row)
{
    if (create &&
        !m_conn.exec("INSERT INTO data_file (name, record_length) VALUES ($1, $2::int4) ON CONFLICT (name) DO NOTHING",
                     pg::Params().text(name).integer(static_cast<std::int64_t>(recordLength))))
        return false;
    const pg::Result r =
        m_conn.query(std::string("SELECT file_id, record_length, record_count FROM data_file WHERE name = $1") +
                         (lock ? " FOR UPDATE" : ""),
                     pg::Params().text(name));
    if (!r)
        return false;
    row = {};
    if (PQntuples(r.get()) == 0)
        return true;
    if (static_cast<std::size_t>(pg::int4At(r.get(), 0, 1)) != recordLength) {
        m_problem = "it holds records of " + std::to_string(pg::int4At(r.get(), 0, 1)) + " bytes, not " +
                    std::to_string(recordLength);
        return false;
    }
    row.found = true;
    row.id = pg::int4At(r.get(), 0, 0);
    row.count = pg::int8At(r.get(), 0, 2);
    return true;
}

// Inserts records at positions from first onwards but leaves record_count to the caller, who must
// update it in the same transaction. 1200 records go in three statements of 500, 500 and 200 rows,
// and a full one carries 500 * 11 = 5500 parameters. An empty batch sends nothing and succeeds.
bool ServerStore::insertEntries(std::int32_t fileId, std::int64_t first, std::string_view records)
{
    static const char* const casts[] = {"int4", "int8", "bytea", "int8", "date", "int2",
                                        "int2", "int2",  "int2", "int2", "bool"};
    const std::size_t total = records.size() / EntryRecord::kLength;
    for (std::size_t done = 0; done < total;) {
        const std::size_t rows = std::min(kInsertRows, total - done);
        pg::Params p;
        for (std::size_t i = 0; i < rows; ++i)
            addEntryParams(p, fileId, first + static_cast<std::int64_t>(done + i),
                           records.data() + (done + i) * EntryRecord::kLength);
        if (!m_conn.exec("INSERT INTO entry (file_id, position, record, date_number, entry_date, employee_no, "
                         "client_no, category_no, job_no, marked, invoice) VALUES " +
                             placeholders(rows, casts, 11),
                         p))
            return false;
        done += rows;
    }
    return true;
}

bool ServerStore::insertListItems(std::int32_t fileId, std::int64_t first, std::string_view records,
                                  std::size_t length)
{
    static const char* const casts[] = {"int4", "int4", "bytea"};
    const std::size_t total = records.size() / length;
    for (std::size_t done = 0; done < total;) {
        const std::size_t rows = std::min(kInsertRows, total - done);
        pg::Params p;
        for (std::size_t i = 0; i < rows; ++i)
            p.integer(fileId)
                .integer(first + static_cast<std::int64_t>(done + i))
                .bytes(records.substr((done + i) * length, length));
        if (!m_conn.exec("INSERT INTO list_item (file_id, position, record) VALUES " + placeholders(rows, casts, 3), p))
            return false;
        done += rows;
    }
    return true;
}

// The rows come in order of position, so item n is records[n - 1]. A list without a data_file row
// reads as empty, not as an error.
Status ServerStore::readList(ListKind list, std::vector<std::string>& records)
{
    records.clear();
    if (Status s = ready(); !s.ok())
        return s;
    const pg::Result r = m_conn.query("SELECT li.record FROM list_item li JOIN data_file f USING (file_id) "
                                      "WHERE f.name = $1 ORDER BY li.position",
                                      pg::Params().text(std::string(listFileName(list))));
    if (!r)
        return failure(std::string(listFileName(list)));
    for (int i = 0; i < PQntuples(r.get()); ++i)
        records.emplace_back(pg::bytesAt(r.get(), i, 0));
    return {};
}

// make is called while the list's row is locked, so the number it receives, row.count + 1, cannot
// go to another machine; with 12 items it gets 13. It must not use this store, whose connection is
// inside a transaction. A record of the wrong length returns early and rolls back, which also
// undoes a data_file row just created. number stays 0 unless the commit succeeded.
Status ServerStore::appendListItem(ListKind list, const std::function<std::string(std::int64_t)>& make,
                                   std::int64_t& number)
{
    number = 0;
    if (Status s = ready(); !s.ok())
        return s;
    const std::string name(listFileName(list));
    const std::size_t length = listRecordLength(list);
    pg::Transaction tx(m_conn);
    FileRow row;
    if (!tx.begin() || !lockShared(kStoreLock) || !lockShared(kListsLock) || !fileRow(name, length, true, true, row))
        return failure(name);
    const std::string record = make(row.count + 1);
    if (record.size() != length)
        return Status::failed(name + ": a record of " + std::to_string(record.size()) + " bytes");
    if (!insertListItems(row.id, row.count + 1, record, length) ||
        !m_conn.exec("UPDATE data_file SET record_count = record_count + 1 WHERE file_id = $1::int4",
                     pg::Params().integer(row.id)) ||
        !tx.commit())
        return failure(name);
    number = row.count + 1;
    return {};
}

Status ServerStore::rewriteListItem(ListKind list, std::int64_t number, std::string_view record)
{
    if (Status s = ready(); !s.ok())
        return s;
    const std::string name(listFileName(list));
    if (record.size() != listRecordLength(list))
        return Status::failed(name + ": a record of " + std::to_string(record.size()) + " bytes");
    pg::Transaction tx(m_conn);
    FileRow row;
    if (!tx.begin() || !lockShared(kStoreLock) || !lockShared(kListsLock) ||
        !fileRow(name, record.size(), false, true, row))
        return failure(name);
    // Positions run from 1 to record_count, so 0 and count + 1 are refused before the update,
    // which would otherwise change no row and still commit.
    if (!row.found || number < 1 || number > row.count)
        return Status::failed("no item " + std::to_string(number));
    if (!m_conn.exec("UPDATE list_item SET record = $3 WHERE file_id = $1::int4 AND position = $2::int4",
                     pg::Params().integer(row.id).integer(number).bytes(record)) ||
        !tx.commit())
        return failure(name);
    return {};
}

Status ServerStore::countEntries(const std::filesystem::path& file, std::int64_t& count)
{
    count = 0;
    if (Status s = ready(); !s.ok())
        return s;
    FileRow row;
    if (!fileRow(serverFileName(file), EntryRecord::kLength, false, false, row))
        return failure(serverFileName(file));
    count = row.count;
    return {};
}

// Appends a batch as one unit. With 40 records present, a batch of 3 takes positions 41 to 43, the
// count becomes 43 and first becomes 41. first stays 0 on failure, also when the outcome is
// unknown; posting again in that case could store the lines twice.
Status ServerStore::postEntries(const std::filesystem::path& file, std::string_view records, std::int64_t& first)
{
    first = 0;
    if (records.empty() || records.size() % EntryRecord::kLength != 0)
        return Status::failed("a batch must be whole entry records");
    if (Status s = ready(); !s.ok())
        return s;
    const std::string name = serverFileName(file);
    const auto lines = static_cast<std::int64_t>(records.size() / EntryRecord::kLength);
    // The file's row is locked until commit: a second machine's batch waits for this one and
    // then goes after it, never between its lines.
    pg::Transaction tx(m_conn);
    FileRow row;
    if (!tx.begin() || !lockShared(kStoreLock) || !fileRow(name, EntryRecord::kLength, true, true, row) ||
        !insertEntries(row.id, row.count + 1, records) ||
        !m_conn.exec("UPDATE data_file SET record_count = record_count + $2::int8 WHERE file_id = $1::int4",
                     pg::Params().integer(row.id).integer(lines))) {
        return failure(name);
    }
    if (!tx.commit()) {
        Status s = failure(name);
        if (tx.outcomeUnknown()) {
            s.unknown = true;
            s.error = "The connection to the server was lost while the lines were being posted to " + name +
                      ", so they may or may not be there: look at a report before posting them again. (" +
                      s.error + ")";
        }
        return s;
    }
    first = row.count + 1;
    return {};
}

// Visits the kept entries in order of position without advisory or row locks, so others can post
// meanwhile. counted hears the file's total before the first visit, and 0 for a missing file.
// visit must not use this store, as the connection is inside a transaction with an open cursor,
// and the record pointer is good only during the call.
Status ServerStore::scanEntries(const std::filesystem::path& file, const EntryQuery& query, const EntryVisitor& visit,
                                const CountObserver& counted)
{
    if (Status s = ready(); !s.ok())
        return s;
    const std::string name = serverFileName(file);
    // One snapshot for the count and the rows, as the folder's lock gives one state of the file.
    pg::Transaction tx(m_conn);
    FileRow row;
    if (!tx.begin("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY") ||
        !fileRow(name, EntryRecord::kLength, false, false, row))
        return failure(name);
    if (counted)
        counted(row.count);
    if (!row.found || row.count == 0)
        return tx.commit() ? Status{} : failure(name);

    // The selection runs in the server: only the kept rows travel.
    pg::Params p;
    p.integer(row.id);
    std::string where = "file_id = $1::int4";
    // The value is added first, so p.count() is already its parameter number. With upToRecord 100
    // and clientNo 7 the text becomes file_id = $1::int4 AND position <= $2::int8 AND client_no =
    // $3::int8.
    auto add = [&](const char* condition, std::int64_t value) {
        p.integer(value);
        where += std::string(" AND ") + condition + " $" + std::to_string(p.count()) + "::int8";
    };
    if (query.upToRecord > 0)
        add("position <=", query.upToRecord);
    if (query.fromDate)
        add("date_number >=", *query.fromDate);
    if (query.toDate)
        add("date_number <=", *query.toDate);
    if (query.employeeNo)
        add("employee_no =", *query.employeeNo);
    if (query.clientNo)
        add("client_no =", *query.clientNo);
    if (query.categoryNo)
        add("category_no =", *query.categoryNo);
    if (query.jobNo)
        add("job_no =", *query.jobNo);
    if (query.skipMarked)
        where += " AND marked <> 1";
    if (query.invoices != EntryQuery::Invoices::Any)
        where += query.invoices == EntryQuery::Invoices::Only ? " AND invoice" : " AND NOT invoice";
    // streamRows returns false both when the visitor stops and when something fails; stopped tells
    // them apart, so an early stop ends as a success.
    bool stopped = false;
    const bool read = streamRows("SELECT position, record FROM entry WHERE " + where + " ORDER BY position", p,
                                 [&](std::int64_t number, std::string_view record) {
                                     // Checked before queryKeeps gets the bare pointer, which
                                     // carries no length.
                                     if (record.size() != EntryRecord::kLength) {
                                         m_problem = "a stored record is not " +
                                                     std::to_string(EntryRecord::kLength) + " bytes long";
                                         return false;
                                     }
                                     // The same exact test as in a folder, so both engines keep the same entries.
                                     if (queryKeeps(query, number, record.data()) && !visit(number, record.data()))
                                         stopped = true;
                                     return !stopped;
                                 });
    if (!read && !stopped)
        return failure(name);
    return tx.commit() ? Status{} : failure(name);
}

// Runs select through a cursor and hands over its rows one by one. It needs an open transaction,
// as the cursor lives no longer than that, and select must give an int8 followed by the record
// bytes. False means a database error or a visit that asked to stop. The record views die with the
// current block.
bool ServerStore::streamRows(const std::string& select, const pg::Params& params,
                             const std::function<bool(std::int64_t, std::string_view)>& visit)
{
    // A cursor a few thousand rows at a time: a whole file never sits in memory, and a report
    // costs a round trip per block, not per line.
    if (!m_conn.exec("DECLARE horavia_rows BINARY NO SCROLL CURSOR FOR " + select, params))
        return false;
    const std::string fetch = "FETCH FORWARD " + std::to_string(kFetchRows) + " FROM horavia_rows";
    for (;;) {
        const pg::Result r = m_conn.query(fetch);
        if (!r)
            return false;
        const int rows = PQntuples(r.get());
        m_rowsReceived += rows;
        for (int i = 0; i < rows; ++i)
            if (!visit(pg::int8At(r.get(), i, 0), pg::bytesAt(r.get(), i, 1))) {
                // The cursor's name must be free again for the next streamRows in the same
                // transaction.
                m_conn.exec("CLOSE horavia_rows");
                return false;
            }
        // A short block is the last: 10000 rows come as 4096, 4096 and 1808. With exactly 4096
        // rows one more fetch returns none and ends the loop.
        if (rows < kFetchRows)
            break;
    }
    return m_conn.exec("CLOSE horavia_rows") != nullptr;
}

Status ServerStore::readEntry(const std::filesystem::path& file, std::int64_t number, std::string& record)
{
    if (Status s = ready(); !s.ok())
        return s;
    const pg::Result r = m_conn.query("SELECT e.record FROM entry e JOIN data_file f USING (file_id) "
                                      "WHERE f.name = $1 AND e.position = $2::int8",
                                      pg::Params().text(serverFileName(file)).integer(number));
    if (!r)
        return failure(serverFileName(file));
    if (PQntuples(r.get()) == 0)
        return Status::failed("no record " + std::to_string(number));
    record = pg::bytesAt(r.get(), 0, 0);
    return {};
}

EntryChange ServerStore::commitFailed(const pg::Transaction& tx, EntryChange change, const std::string& name)
{
    change.outcome = EntryChange::Outcome::Failed;
    change.error = failure(name).error;
    if (tx.outcomeUnknown()) {
        change.unknown = true;
        change.error = "The connection to the server was lost while the change to " + name +
                       " was being made, so it may or may not have been made: run the report again to see. (" +
                       change.error + ")";
    }
    return change;
}

// Deletes one entry if stillShown accepts the record now at that position; otherwise the outcome
// is Stale and nothing changes. Deleting record 3 of 5 moves 4 to 3 and 5 to 4 and sets the count
// to 4, so a number kept from an earlier report may mean another line. That is why the bytes are
// checked and not just the number.
EntryChange ServerStore::deleteEntry(const std::filesystem::path& file, std::int64_t number,
                                     const RecordCheck& stillShown)
{
    EntryChange change;
    if (Status s = ready(); !s.ok()) {
        change.error = s.error;
        return change;
    }
    const std::string name = serverFileName(file);
    auto failed = [&] {
        change.outcome = EntryChange::Outcome::Failed;
        change.error = failure(name).error;
        return change;
    };
    pg::Transaction tx(m_conn);
    FileRow row;
    // The file's row stays locked to the end: nothing is posted, deleted or marked in this file
    // between the check and the deletion.
    if (!tx.begin() || !lockShared(kStoreLock) || !fileRow(name, EntryRecord::kLength, false, true, row))
        return failed();
    change.recordsBefore = row.count;
    if (!row.found || number < 1 || number > row.count) {
        change.outcome = EntryChange::Outcome::Stale;
        change.staleRecord = number;
        return change;
    }
    const pg::Params at = pg::Params().integer(row.id).integer(number);
    const pg::Result r = m_conn.query("SELECT record FROM entry WHERE file_id = $1::int4 AND position = $2::int8", at);
    if (!r)
        return failed();
    if (PQntuples(r.get()) != 1 || !stillShown(0, pg::bytesAt(r.get(), 0, 0).data())) {
        change.outcome = EntryChange::Outcome::Stale;
        change.staleRecord = number;
        return change;
    }
    // The later lines move up by one, as in the file: their numbers stay positions.
    if (!m_conn.exec("DELETE FROM entry WHERE file_id = $1::int4 AND position = $2::int8", at) ||
        !m_conn.exec("UPDATE entry SET position = position - 1 WHERE file_id = $1::int4 AND position > $2::int8", at) ||
        !m_conn.exec("UPDATE data_file SET record_count = record_count - 1 WHERE file_id = $1::int4",
                     pg::Params().integer(row.id)))
        return failed();
    if (!tx.commit())
        return commitFailed(tx, change, name);
    change.outcome = EntryChange::Outcome::Done;
    return change;
}

// Marks the listed entries, or none of them if one is missing or no longer as shown. stillShown
// receives the index into numbers, not the record number. A number listed twice is checked twice
// against the same row. An empty list changes nothing and still ends as Done.
EntryChange ServerStore::markEntries(const std::filesystem::path& file, const std::vector<std::int64_t>& numbers,
                                     const RecordCheck& stillShown)
{
    EntryChange change;
    if (Status s = ready(); !s.ok()) {
        change.error = s.error;
        return change;
    }
    const std::string name = serverFileName(file);
    auto failed = [&] {
        change.outcome = EntryChange::Outcome::Failed;
        change.error = failure(name).error;
        return change;
    };
    pg::Transaction tx(m_conn);
    FileRow row;
    if (!tx.begin() || !lockShared(kStoreLock) || !fileRow(name, EntryRecord::kLength, false, true, row))
        return failed();
    change.recordsBefore = row.count;
    // A PostgreSQL array literal, passed as one parameter: 3, 7 and 12 give {3,7,12}.
    std::string list = "{";
    for (const std::int64_t n : numbers)
        list += (list.size() > 1 ? "," : "") + std::to_string(n);
    list += "}";
    const pg::Params which = pg::Params().integer(row.id).text(list);
    std::unordered_map<std::int64_t, std::string> found;
    if (row.found) {
        const pg::Result r = m_conn.query(
            "SELECT position, record FROM entry WHERE file_id = $1::int4 AND position = ANY ($2::int8[])", which);
        if (!r)
            return failed();
        for (int i = 0; i < PQntuples(r.get()); ++i)
            found.emplace(pg::int8At(r.get(), i, 0), std::string(pg::bytesAt(r.get(), i, 1)));
    }
    // Every listed record is checked before any is marked: all of them or none.
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const auto it = found.find(numbers[i]);
        if (it == found.end() || it->second.size() != EntryRecord::kLength || !stillShown(i, it->second.data())) {
            change.outcome = EntryChange::Outcome::Stale;
            change.staleRecord = numbers[i];
            return change;
        }
    }
    // The mark is kept twice, in the record's bytes and in the marked column that selections use,
    // and both must change together. overlay counts from 1, so bytes 191 and 192 are offsets 190
    // and 191; 01 00 is the number 1 with its low byte first.
    if ((row.found &&
         !m_conn.exec("UPDATE entry SET record = overlay(record PLACING '\\x0100'::bytea FROM 191 FOR 2), marked = 1 "
                      "WHERE file_id = $1::int4 AND position = ANY ($2::int8[])",
                      which)))
        return failed();
    if (!tx.commit())
        return commitFailed(tx, change, name);
    change.outcome = EntryChange::Outcome::Done;
    return change;
}

// Entry files are recognised by record length, so the 230 in the statement has to agree with
// EntryRecord::kLength. The C collation orders names by their bytes, whatever the database's
// locale.
Status ServerStore::entryFiles(std::vector<std::string>& names)
{
    names.clear();
    if (Status s = ready(); !s.ok())
        return s;
    const pg::Result r =
        m_conn.query("SELECT name FROM data_file WHERE record_length = 230 ORDER BY name COLLATE \"C\"");
    if (!r)
        return failure("the entry files");
    for (int i = 0; i < PQntuples(r.get()); ++i)
        names.emplace_back(PQgetvalue(r.get(), i, 0));
    return {};
}

// Streams a file's records to sink in order of position; a sink that returns false makes the
// result a failure. The length picks the table. The ::int8 cast is needed because list positions
// are int4 and streamRows reads eight bytes. Like streamRows, it needs an open transaction.
Status ServerStore::readFile(const std::string& name, std::size_t length,
                             const std::function<bool(std::string_view)>& sink)
{
    const bool entries = length == EntryRecord::kLength;
    if (!streamRows(std::string("SELECT t.position::int8, t.record FROM ") + (entries ? "entry" : "list_item") +
                        " t JOIN data_file f USING (file_id) WHERE f.name = $1 ORDER BY t.position",
                    pg::Params().text(name), [&](std::int64_t, std::string_view record) { return sink(record); }))
        return failure(name);
    return {};
}

Status ServerStore::readFile(const std::string& name, std::size_t length, std::string& bytes)
{
    bytes.clear();
    return readFile(name, length, [&bytes](std::string_view record) {
        bytes += record;
        return true;
    });
}

Status ServerStore::exportFiles(const std::filesystem::path& folder)
{
    if (Status s = ready(); !s.ok())
        return s;
    // One snapshot for every file, as a backup of a quiet folder would see them.
    pg::Transaction tx(m_conn);
    if (!tx.begin("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"))
        return failure("the data files");
    const pg::Result r = m_conn.query("SELECT name, record_length FROM data_file ORDER BY name COLLATE \"C\"");
    if (!r)
        return failure("the data files");
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        const std::string name = PQgetvalue(r.get(), i, 0);
        const std::filesystem::path target = folder / name;
        std::FILE* f = std::fopen(target.string().c_str(), "wb");
        if (!f)
            return Status::failed(target.string() + ": cannot be written");
        bool written = true;
        const Status read = readFile(name, static_cast<std::size_t>(pg::int4At(r.get(), i, 1)),
                                     [&](std::string_view record) {
                                         written = std::fwrite(record.data(), 1, record.size(), f) == record.size();
                                         return written;
                                     });
        written = std::fclose(f) == 0 && written;
        // Looked at before read: a failed write stops the sink and so makes read fail too, but the
        // useful message is the one about the target file.
        if (!written)
            return Status::failed(target.string() + ": cannot be written");
        if (!read.ok())
            return read;
    }
    return tx.commit() ? Status{} : failure("the data files");
}

// Replaces the whole content of the named data files inside the caller's transaction; files not
// named stay as they are. The new rows start again at position 1 and record_count is set outright.
// On failure the caller must roll back, since earlier files may already have been replaced.
bool ServerStore::replaceFiles(const std::vector<std::pair<std::string, std::string>>& files, std::string& failed)
{
    for (const auto& [name, bytes] : files) {
        const std::size_t length = dataFileRecordLength(name);
        if (length == 0)
            continue;
        // Cuts off a partial record at the end: with a length of 100, 250 bytes become 250 / 100 *
        // 100 = 200.
        const std::string_view whole(bytes.data(), bytes.size() / length * length);
        FileRow row;
        if (!fileRow(name, length, true, true, row) ||
            !m_conn.exec(std::string("DELETE FROM ") + (length == EntryRecord::kLength ? "entry" : "list_item") +
                             " WHERE file_id = $1::int4",
                         pg::Params().integer(row.id)) ||
            !(length == EntryRecord::kLength ? insertEntries(row.id, 1, whole)
                                             : insertListItems(row.id, 1, whole, length)) ||
            !m_conn.exec("UPDATE data_file SET record_count = $2::int8 WHERE file_id = $1::int4",
                         pg::Params().integer(row.id).integer(static_cast<std::int64_t>(whole.size() / length)))) {
            failed = name;
            return false;
        }
    }
    return true;
}

// Takes kStoreLock exclusively, so it gets through only when no ordinary change is under way, and
// then keeps new ones back until the transaction ends. status separates a lock still held
// elsewhere, InUse, from a statement that failed.
bool ServerStore::lockStore(FileStatus& status)
{
    bool got = false;
    status = retryWhileInUse([&] {
        if (!tryLock(kStoreLock, false, got))
            return FileStatus::Failed;
        return got ? FileStatus::Ok : FileStatus::InUse;
    });
    return status == FileStatus::Ok;
}

Status ServerStore::importFiles(const std::vector<std::pair<std::string, std::string>>& files, bool exclusive)
{
    if (Status s = ready(); !s.ok())
        return s;
    pg::Transaction tx(m_conn);
    if (!tx.begin())
        return failure("the data files");
    FileStatus held = FileStatus::Ok;
    if (exclusive && !lockStore(held))
        return held == FileStatus::InUse ? Status::inUse() : failure("the data files");
    std::string name;
    if (!replaceFiles(files, name))
        return failure(name);
    if (!tx.commit())
        return failure("the data files");
    return {};
}

Status ServerStore::moveIn(const std::vector<std::pair<std::string, std::string>>& files)
{
    if (Status s = ready(); !s.ok())
        return s;
    pg::Transaction tx(m_conn);
    FileStatus held = FileStatus::Ok;
    if (!tx.begin())
        return failure("the data files");
    if (!lockStore(held))
        return held == FileStatus::InUse ? Status::inUse() : failure("the data files");
    const pg::Result r = m_conn.query("SELECT count(*) FROM data_file");
    if (!r)
        return failure("the data files");
    // The test comes after the exclusive lock, so two moves at once cannot both find the database
    // empty. Even a file without records counts as data here, because its data_file row exists.
    if (pg::int8At(r.get(), 0, 0) != 0)
        return Status::failed("The database " + m_settings.database +
                              " already holds an office's data: an office is only moved into an empty one.");
    std::string name;
    if (!replaceFiles(files, name))
        return failure(name);
    // Checked inside the same transaction, before anything is committed: every file comes back
    // with its count and every record byte for byte.
    for (const auto& [fileName, bytes] : files) {
        const std::size_t length = dataFileRecordLength(fileName);
        if (length == 0)
            continue;
        FileRow row;
        std::size_t at = 0;
        bool same = true;
        const std::size_t whole = bytes.size() / length * length;
        if (!readFile(fileName, length,
                      [&](std::string_view record) {
                          same = at + record.size() <= whole && bytes.compare(at, record.size(), record) == 0;
                          at += record.size();
                          return same;
                      })
                 .ok() &&
            same)
            return failure(fileName);
        if (!fileRow(fileName, length, false, false, row))
            return failure(fileName);
        // at != whole catches rows missing at the end, which the byte comparison alone would not
        // notice. The count is compared as well because it is stored apart from the rows.
        if (!same || at != whole || row.count != static_cast<std::int64_t>(whole / length))
            return Status::failed(fileName + ": the copy on the server differs from the file; nothing was moved.");
    }
    if (!tx.commit())
        return failure("the data files");
    return {};
}

ZipResult ServerStore::backup(const std::filesystem::path& archive)
{
    // The server's files written as a folder would hold them, from one snapshot, then zipped
    // as a folder's backup is: the archive is the same whichever engine made it.
    ScratchFolder staging;
    if (staging.path().empty() || !exportFiles(staging.path()).ok())
        return ZipResult::SourceUnreadable;
    return BackupDataFiles(archive, staging.path());
}

// Unpacks the archive into a scratch folder and reads it into memory before the server is touched,
// then replaces the files in one exclusive transaction. Files in the database that the archive
// lacks are kept.
ZipResult ServerStore::restore(const std::filesystem::path& archive)
{
    ScratchFolder staging;
    if (staging.path().empty())
        return ZipResult::WriteFailed;
    if (const ZipResult r = RestoreDataFiles(archive, staging.path()); r != ZipResult::Ok)
        return r;
    std::vector<std::pair<std::string, std::string>> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(staging.path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (dataFileRecordLength(name) == 0)
            continue;
        std::string bytes;
        if (!readWhole(it->path(), bytes))
            return ZipResult::WriteFailed;
        files.emplace_back(name, std::move(bytes));
    }
    // An error while listing also ends the loop, and importing what had been read so far would
    // restore only part of the archive.
    if (ec)
        return ZipResult::WriteFailed;
    const Status s = importFiles(files, true);
    if (s.status == FileStatus::InUse)
        return ZipResult::InUse;
    return s.ok() ? ZipResult::Ok : ZipResult::WriteFailed;
}

// Runs the folder's rebuild on a copy of the entry file and the lists, then appends the records it
// added to the server's lists. The exclusive lists lock keeps appends and rewrites out between
// copying and writing back; the store lock is shared, which holds off a restore but lets entries
// be posted. The additions are all committed together or not at all.
RebuildOutcome ServerStore::rebuildLists()
{
    RebuildOutcome outcome;
    auto allLists = [&](FileStatus status) {
        for (const auto& [list, file] : rebuildListFiles())
            outcome.lists.push_back(ListRebuild{list, file, status, 0, {}});
        return outcome;
    };
    if (!ready().ok()) {
        outcome.entryFile = FileStatus::Failed;
        return outcome;
    }
    pg::Transaction tx(m_conn);
    if (!tx.begin()) {
        outcome.entryFile = FileStatus::Failed;
        return outcome;
    }
    // The lists are the rebuild's alone until it commits; another rebuild, or a restore, makes
    // them "in use" after the usual wait, as the held files do in a folder.
    bool lists = false, store = false;
    // Neither try waits in the server, so taking the locks in the opposite order to appendListItem
    // cannot deadlock. A repeated try may take a lock this transaction already has; PostgreSQL
    // allows that, and the end of the transaction releases them.
    const FileStatus held = retryWhileInUse([&] {
        if (!tryLock(kListsLock, false, lists) || (lists && !tryLock(kStoreLock, true, store)))
            return FileStatus::Failed;
        return lists && store ? FileStatus::Ok : FileStatus::InUse;
    });
    if (held != FileStatus::Ok)
        return allLists(held);

    // The rebuild itself is the folder's, run over the server's files in a staging folder; what
    // it appended to each list goes back in this transaction.
    ScratchFolder staging;
    std::string bytes;
    std::vector<std::int64_t> before;
    if (staging.path().empty()) {
        outcome.entryFile = FileStatus::Failed;
        return outcome;
    }
    // An entry file with no records is not written, so the rebuild meets a missing file rather
    // than an empty one.
    if (!readFile(kRebuildEntryFile, EntryRecord::kLength, bytes).ok() ||
        (!bytes.empty() && !writeWhole(staging.path() / kRebuildEntryFile, bytes))) {
        outcome.entryFile = FileStatus::Failed;
        return outcome;
    }
    for (const auto& [list, file] : rebuildListFiles()) {
        if (!readFile(file, dataFileRecordLength(file), bytes).ok() || !writeWhole(staging.path() / file, bytes))
            return allLists(FileStatus::Failed);
        before.push_back(static_cast<std::int64_t>(bytes.size() / dataFileRecordLength(file)));
    }
    outcome = RebuildListFiles(staging.path());
    for (std::size_t i = 0; i < outcome.lists.size(); ++i) {
        ListRebuild& list = outcome.lists[i];
        if (list.added == 0)
            continue;
        const std::size_t length = dataFileRecordLength(list.file);
        FileRow row;
        // before[i] relies on RebuildListFiles giving the lists in the order of
        // rebuildListFiles(). With 10 records of 100 bytes before and 3 added, the 300 bytes from
        // offset 1000 go in at positions 11 to 13. A count that differs from before[i] would shift
        // those numbers, so it is a failure.
        if (!readWhole(staging.path() / list.file, bytes) || !fileRow(list.file, length, true, true, row) ||
            row.count != before[i] ||
            !insertListItems(row.id, row.count + 1,
                             std::string_view(bytes).substr(static_cast<std::size_t>(before[i]) * length,
                                                            static_cast<std::size_t>(list.added) * length),
                             length) ||
            !m_conn.exec("UPDATE data_file SET record_count = record_count + $2::int8 WHERE file_id = $1::int4",
                         pg::Params().integer(row.id).integer(list.added))) {
            // The rollback takes back the lists already written in this loop, so none may report
            // additions.
            for (ListRebuild& l : outcome.lists) {
                l.status = FileStatus::Failed;
                l.added = 0;
            }
            return outcome;
        }
    }
    if (!tx.commit())
        for (ListRebuild& l : outcome.lists) {
            l.status = FileStatus::Failed;
            l.added = 0;
        }
    return outcome;
}

} // namespace horavia::store
