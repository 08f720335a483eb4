#pragma once
// The engines the store tests run against: a fresh data folder, or a fresh schema in the test
// cluster's database (scripts/pg-cluster.sh), made with the administrator's table script and
// used through the program's own least-privilege role. Without a cluster the server cases say
// "not run"; under CI=true that is a failure, unless the build has no server engine at all.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <optional>
#include <string>

#include "store/folderstore.h"
#include "store/serversettings.h"
#include "tempdir.h"
#ifdef HORAVIA_HAVE_POSTGRES
#include "store/postgres/pgconnection.h"
#include "store/postgres/serverstore.h"
#endif

namespace horavia::test {

enum class Engine { Folder, Server };

inline void PrintTo(Engine engine, std::ostream* os)
{
    *os << (engine == Engine::Folder ? "folder" : "server");
}

inline std::string engineName(const testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::Folder ? "Folder" : "Server";
}

// Why server cases cannot run here, or nothing when they can.
std::optional<std::string> serverMissing();
// Marks the current test skipped ("not run: ...") or, under CI=true, failed.
void serverNotRun(const std::string& why);

// A schema of its own in the test database, dropped again at the end.
class ServerSchema {
public:
    ServerSchema();
    ~ServerSchema();
    bool ready() const { return m_ready; }
    const std::string& error() const { return m_error; }
    // The settings the program would read for it: the app role, on the cluster's socket.
    store::ServerSettings settings() const;
    // Runs admin statements (no user data) in this schema.
    bool admin(const std::string& sql);

private:
#ifdef HORAVIA_HAVE_POSTGRES
    store::pg::Connection m_admin;
#endif
    std::string m_schema;
    std::string m_error;
    bool m_ready = false;
};

// One engine, fresh for a test.
class EngineUnderTest {
public:
    explicit EngineUnderTest(Engine engine);
    // False when the engine cannot run here; the test has then been marked.
    bool ready() const { return m_store != nullptr; }
    store::Store& store() { return *m_store; }
    // A second, separate connection (or a second store over the same folder): another machine.
    std::unique_ptr<store::Store> another();
    const TempDir& folder() const { return m_folder; }
    ServerSchema* schema() { return m_schema.get(); }

private:
    Engine m_engine;
    TempDir m_folder;
    std::unique_ptr<ServerSchema> m_schema;
    std::unique_ptr<store::Store> m_store;
};

} // namespace horavia::test
