/*
 * Builds the store a test runs against: a folder store over a temporary directory, or a server
 * store over a newly made schema. For the server, control passes from an environment check,
 * through an admin connection that creates the schema, its tables and grants, to a separate
 * connection under the app role. The admin connection and the app's settings read the same
 * HORAVIA_PG_ variables, so both reach the same database. A step that fails marks the running test
 * and leaves the store null, so ready() has to be asked before store() is used.
 */
#include "engines.h"

#include <cstdlib>
#include <iostream>
#include <fstream>
#include <random>
#include <sstream>

namespace horavia::test {

namespace {

// An unset variable comes back as an empty string, because a std::string may not be built from a
// null pointer. The attribute is for builds without PostgreSQL, where nothing calls this.
[[maybe_unused]] std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

} // namespace

std::optional<std::string> serverMissing()
{
#ifndef HORAVIA_HAVE_POSTGRES
    return "this build has no PostgreSQL engine (libpq was not found)";
#else
    if (env("HORAVIA_PG_SOCKET").empty() || env("HORAVIA_PG_PORT").empty())
        return "no PostgreSQL cluster (run the tests through scripts/test.sh, or eval \"$(scripts/pg-cluster.sh start)\")";
    return std::nullopt;
#endif
}

void serverNotRun(const std::string& why)
{
    // A build without the engine (the Windows build, for now) has nothing to test; one with it
    // must meet a server under CI.
#ifdef HORAVIA_HAVE_POSTGRES
    const bool mustRun = env("CI") == "true";
#else
    const bool mustRun = false;
#endif
    // Both macros only mark the test, and GTEST_SKIP returns from this function alone, so the
    // caller still has to return by itself.
    if (mustRun)
        ADD_FAILURE() << "the server engine must be tested under CI: " << why;
    else
        GTEST_SKIP() << "not run: " << why;
}

#ifdef HORAVIA_HAVE_POSTGRES
ServerSchema::ServerSchema()
{
    if (!m_admin.connect({{"host", env("HORAVIA_PG_SOCKET")},
                          {"port", env("HORAVIA_PG_PORT")},
                          {"dbname", env("HORAVIA_PG_DATABASE")},
                          {"user", env("HORAVIA_PG_ADMIN_USER")},
                          {"options", "-c client_min_messages=warning"}})) {
        m_error = m_admin.error();
        return;
    }
    std::random_device rd;
    // The leading letter makes the digits a valid unquoted SQL name: 12 and 34 would give t1234.
    m_schema = "t" + std::to_string(rd()) + std::to_string(rd());
    std::ifstream in(HORAVIA_SQL_DIR "/horavia-tables.sql");
    std::stringstream tables;
    tables << in.rdbuf();
    const std::string app = env("HORAVIA_PG_APP_USER");
    // The chain stops at its first failure, so m_error keeps that statement's message. The search
    // path is set before the table script so that unqualified names land in this schema, and the
    // grants follow it because ALL TABLES covers only tables that already exist.
    m_ready = in && admin("CREATE SCHEMA " + m_schema) && admin("SET search_path = " + m_schema) &&
              admin(tables.str()) && admin("GRANT USAGE ON SCHEMA " + m_schema + " TO " + app) &&
              admin("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA " + m_schema + " TO " + app) &&
              admin("GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA " + m_schema + " TO " + app);
    if (!in)
        m_error = "cannot read horavia-tables.sql";
}

ServerSchema::~ServerSchema()
{
    // The name is set before the schema is created, so IF EXISTS covers a constructor that failed
    // in between.
    if (!m_schema.empty() && m_admin.connected())
        admin("DROP SCHEMA IF EXISTS " + m_schema + " CASCADE");
}

bool ServerSchema::admin(const std::string& sql)
{
    // Several statements at once: the simple protocol, which takes no parameters.
    PGresult* r = PQexec(m_admin.raw(), sql.c_str());
    const ExecStatusType s = PQresultStatus(r);
    const bool ok = s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
    // The message belongs to the result, so it is copied before PQclear frees it.
    if (!ok)
        m_error = PQresultErrorMessage(r);
    PQclear(r);
    return ok;
}

store::ServerSettings ServerSchema::settings() const
{
    store::ServerSettings s;
    s.host = env("HORAVIA_PG_SOCKET");
    s.port = env("HORAVIA_PG_PORT");
    s.database = env("HORAVIA_PG_DATABASE");
    s.user = env("HORAVIA_PG_APP_USER");
    s.schema = m_schema;
    return s;
}
#else
ServerSchema::ServerSchema() = default;
ServerSchema::~ServerSchema() = default;
bool ServerSchema::admin(const std::string&)
{
    return false;
}
store::ServerSettings ServerSchema::settings() const
{
    return {};
}
#endif

EngineUnderTest::EngineUnderTest(Engine engine) : m_engine(engine)
{
    if (engine == Engine::Folder) {
        m_store = std::make_unique<store::FolderStore>(m_folder.path());
        return;
    }
    if (const auto why = serverMissing()) {
        serverNotRun(*why);
        return;
    }
    // m_schema is declared before m_store, so on destruction the store goes first and the schema
    // is dropped after it.
    m_schema = std::make_unique<ServerSchema>();
    if (!m_schema->ready()) {
        ADD_FAILURE() << "the test schema could not be made: " << m_schema->error();
        return;
    }
    m_store = another();
}

std::unique_ptr<store::Store> EngineUnderTest::another()
{
    if (m_engine == Engine::Folder)
        return std::make_unique<store::FolderStore>(m_folder.path());
#ifdef HORAVIA_HAVE_POSTGRES
    auto server = std::make_unique<store::ServerStore>(m_schema->settings());
    std::string error;
    if (!server->connect(error)) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    return server;
#else
    return nullptr;
#endif
}

} // namespace horavia::test
