#pragma once
// A thin hold on libpq: one connection, statements with bound parameters only, results in
// binary, and transactions that roll back unless committed.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <libpq-fe.h>

namespace horavia::store::pg {

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Parameters of one statement, in order ($1, $2, ...): numbers and texts go as text, record
// bytes as binary, so nothing a user typed is ever part of the statement's text.
class Params {
public:
    Params& text(std::string value);
    Params& integer(std::int64_t value) { return text(std::to_string(value)); }
    Params& bytes(std::string_view value);
    Params& null();
    int count() const { return static_cast<int>(m_values.size()); }
    // Valid until the next addition.
    const char* const* values() const;
    const int* lengths() const { return m_lengths.data(); }
    const int* formats() const { return m_formats.data(); }

private:
    std::vector<std::string> m_values;
    std::vector<bool> m_null;
    std::vector<int> m_lengths;
    std::vector<int> m_formats;
    mutable std::vector<const char*> m_pointers;
};

// Reads a binary result field.
std::int64_t int8At(const PGresult* r, int row, int column);
std::int32_t int4At(const PGresult* r, int row, int column);
bool boolAt(const PGresult* r, int row, int column);
std::string_view bytesAt(const PGresult* r, int row, int column);

class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Connects with these keyword/value pairs; false with error() set.
    bool connect(const std::vector<std::pair<std::string, std::string>>& parameters);
    bool connected() const;
    // Connects again after the server went away between actions.
    bool reconnect();
    // Runs one statement; nullptr on failure (error() and sqlState() tell why). Outside a
    // transaction a connection found lost is made again and the statement tried once more.
    Result exec(const std::string& sql, const Params& params = {});
    // The same, expecting rows: nullptr unless it gave PGRES_TUPLES_OK.
    Result query(const std::string& sql, const Params& params = {});
    const std::string& error() const { return m_error; }
    const std::string& sqlState() const { return m_state; }
    PGconn* raw() const { return m_conn; }

private:
    PGconn* m_conn = nullptr;
    std::vector<std::pair<std::string, std::string>> m_parameters;
    std::string m_error;
    std::string m_state;
};

// A transaction that rolls back when it goes out of scope uncommitted.
class Transaction {
public:
    explicit Transaction(Connection& c) : m_c(c) {}
    ~Transaction();
    bool begin(const char* how = "BEGIN");
    bool commit();
    // After a failed commit: the connection went while it was under way, so the change may
    // have been made all the same.
    bool outcomeUnknown() const { return m_unknown; }

private:
    Connection& m_c;
    bool m_open = false;
    bool m_unknown = false;
};

} // namespace horavia::store::pg
