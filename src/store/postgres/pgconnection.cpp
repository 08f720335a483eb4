/*
 * Wraps libpq for the server store: Params collects values, Connection sends them with a statement
 * and returns an owned Result, and the reading functions decode its fields. Statements ask for
 * binary results, so the number readers expect network byte order and the exact column width.
 * Connection keeps its parameters so that it can be rebuilt, and exec does this by itself only
 * outside a transaction. Transaction relies on that limit: a statement inside it is not replayed
 * on a new connection, where the earlier ones would be missing.
 */
#include "pgconnection.h"

#include <cstring>

namespace horavia::store::pg {

namespace {

// The cast through unsigned char stops a byte such as 0xFF from being sign-extended. For a 32-bit
// value the bytes 00 00 01 02 give 0, 0, 1 and then 1 * 256 + 2 = 258.
template <typename T> T bigEndian(const char* p)
{
    using U = std::make_unsigned_t<T>;
    U u = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        u = static_cast<U>((u << 8) | static_cast<unsigned char>(p[i]));
    return static_cast<T>(u);
}

std::string trimmedMessage(const char* m)
{
    std::string s = m ? m : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

} // namespace

Params& Params::text(std::string value)
{
    // The length is taken before the value is moved away; libpq ignores it for text, which it
    // reads up to the terminating zero.
    m_lengths.push_back(static_cast<int>(value.size()));
    m_values.push_back(std::move(value));
    m_null.push_back(false);
    m_formats.push_back(0);
    return *this;
}

Params& Params::bytes(std::string_view value)
{
    m_values.emplace_back(value);
    m_null.push_back(false);
    m_lengths.push_back(static_cast<int>(value.size()));
    m_formats.push_back(1);
    return *this;
}

Params& Params::null()
{
    m_values.emplace_back();
    m_null.push_back(true);
    m_lengths.push_back(0);
    m_formats.push_back(0);
    return *this;
}

const char* const* Params::values() const
{
    // Rebuilt on each call, because adding a value can move the strings, and the pointers in a
    // copied Params would still lead into the original.
    m_pointers.clear();
    for (std::size_t i = 0; i < m_values.size(); ++i)
        m_pointers.push_back(m_null[i] ? nullptr : m_values[i].data());
    return m_pointers.data();
}

std::int64_t int8At(const PGresult* r, int row, int column)
{
    return bigEndian<std::int64_t>(PQgetvalue(r, row, column));
}

std::int32_t int4At(const PGresult* r, int row, int column)
{
    return bigEndian<std::int32_t>(PQgetvalue(r, row, column));
}

bool boolAt(const PGresult* r, int row, int column)
{
    return PQgetvalue(r, row, column)[0] != 0;
}

std::string_view bytesAt(const PGresult* r, int row, int column)
{
    return {PQgetvalue(r, row, column), static_cast<std::size_t>(PQgetlength(r, row, column))};
}

Connection::~Connection()
{
    if (m_conn)
        PQfinish(m_conn);
}

bool Connection::connect(const std::vector<std::pair<std::string, std::string>>& parameters)
{
    m_parameters = parameters;
    return reconnect();
}

bool Connection::connected() const
{
    return m_conn && PQstatus(m_conn) == CONNECTION_OK;
}

bool Connection::reconnect()
{
    if (m_conn)
        PQfinish(m_conn);
    std::vector<const char*> keys, values;
    for (const auto& [k, v] : m_parameters) {
        keys.push_back(k.c_str());
        values.push_back(v.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // The returned object is kept even after a failure: it carries the error message and still has
    // to be given to PQfinish.
    m_conn = PQconnectdbParams(keys.data(), values.data(), 0);
    if (PQstatus(m_conn) != CONNECTION_OK) {
        m_error = trimmedMessage(PQerrorMessage(m_conn));
        return false;
    }
    m_error.clear();
    return true;
}

Result Connection::exec(const std::string& sql, const Params& params)
{
    m_state.clear();
    if (!m_conn) {
        m_error = "not connected to the server";
        return nullptr;
    }
    // Outside a transaction nothing is lost by trying once more on a new connection: the server
    // went away between two actions (restarted, or the network dropped an idle connection).
    const bool idle = PQtransactionStatus(m_conn) == PQTRANS_IDLE;
    Result r(PQexecParams(m_conn, sql.c_str(), params.count(), nullptr, params.values(), params.lengths(),
                          params.formats(), 1));
    ExecStatusType s = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    // The statement must have begun idle and the connection must be down; an ordinary SQL error is
    // not repeated.
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK && idle && PQstatus(m_conn) == CONNECTION_BAD && reconnect()) {
        r.reset(PQexecParams(m_conn, sql.c_str(), params.count(), nullptr, params.values(), params.lengths(),
                             params.formats(), 1));
        s = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    }
    if (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK)
        return r;
    // A failure without an answer from the server has no SQLSTATE, so sqlState() stays empty.
    if (r && PQresultErrorField(r.get(), PG_DIAG_SQLSTATE))
        m_state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
    m_error = trimmedMessage(r ? PQresultErrorMessage(r.get()) : PQerrorMessage(m_conn));
    if (m_error.empty())
        m_error = trimmedMessage(PQerrorMessage(m_conn));
    if (PQstatus(m_conn) != CONNECTION_OK)
        m_error = "the connection to the server was lost: " + m_error;
    return nullptr;
}

Result Connection::query(const std::string& sql, const Params& params)
{
    Result r = exec(sql, params);
    if (r && PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
        m_error = "the server sent no rows for a query";
        return nullptr;
    }
    return r;
}

Transaction::~Transaction()
{
    // Sent directly, so the error() of the statement that failed is not overwritten.
    if (m_open && m_c.connected())
        PQclear(PQexec(m_c.raw(), "ROLLBACK"));
}

bool Transaction::begin(const char* how)
{
    m_open = m_c.exec(how) != nullptr;
    return m_open;
}

bool Transaction::commit()
{
    // Cleared first, so the destructor sends no ROLLBACK after a COMMIT, whatever its answer.
    m_open = false;
    const Result r = m_c.exec("COMMIT");
    // The connection lost while COMMIT was on its way: the server may or may not have done it.
    m_unknown = !r && !m_c.connected();
    // A transaction that failed part-way answers COMMIT with ROLLBACK.
    return r && std::strcmp(PQcmdStatus(r.get()), "COMMIT") == 0;
}

} // namespace horavia::store::pg
