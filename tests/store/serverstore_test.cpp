// What only the server engine has: its locks, its connection rules and the columns a
// selection runs on.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <fstream>

#include "engines.h"
#include "records/records.h"

#ifdef HORAVIA_HAVE_POSTGRES
namespace horavia::test {
namespace {

using store::EntryChange;

// Each test gets a schema of its own, so positions start at 1 and locks keyed on the schema name
// belong to that test's store.
class ServerStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        engine = std::make_unique<EngineUnderTest>(Engine::Server);
        if (!engine->ready())
            GTEST_SKIP();
    }
    std::unique_ptr<EngineUnderTest> engine;
};

// Only the day, client and comment vary. The day isn't checked against the calendar, which lets a
// test ask for 30 February.
EntryRecord line(int day, std::int16_t client, const char* comment = "Work")
{
    EntryRecord e;
    e.EntryDate = dateToCurrency({2024, 2, day});
    e.EmployeeNo = 1;
    e.EmployeeName = "Ann";
    e.ClientNo = client;
    e.ClientName = "C";
    e.Comment = comment;
    e.Hours = Currency::fromWhole(1);
    e.JobName = " N/A";
    return e;
}

// Posts one ordinary and one odd record, then reads the columns the server keeps beside the bytes.
TEST_F(ServerStoreTest, TheSelectionColumnsAreTakenFromTheRecordsBytes)
{
    EntryRecord odd = line(30, 7, "  Invoice"); // 30 February: no calendar date
    odd.Marked = 1;
    std::int64_t first = 0;
    ASSERT_TRUE(engine->store().postEntries("time01.hvt", encode(line(29, 4)) + encode(odd), first).ok());
    // admin() reports only success or failure, so the columns are copied into a table that another
    // connection can read. Its search path already points at this schema, so entry needs no
    // prefix.
    ASSERT_TRUE(engine->schema()->admin(
        "CREATE TABLE seen AS SELECT position, date_number, entry_date::text AS day, client_no, marked, invoice "
        "FROM entry ORDER BY position"));
    // Read back through the admin connection as text.
    store::pg::Connection check;
    ASSERT_TRUE(check.connect({{"host", std::getenv("HORAVIA_PG_SOCKET")},
                               {"port", std::getenv("HORAVIA_PG_PORT")},
                               {"dbname", std::getenv("HORAVIA_PG_DATABASE")},
                               {"user", std::getenv("HORAVIA_PG_ADMIN_USER")}}));
    // The new connection hasn't set a search path, so the table has to be named with its schema.
    const std::string schema = engine->schema()->settings().schema;
    PGresult* rows = PQexec(check.raw(), ("SELECT date_number, coalesce(day, 'none'), client_no, marked, invoice FROM " +
                                          schema + ".seen ORDER BY position")
                                             .c_str());
    ASSERT_EQ(PQresultStatus(rows), PGRES_TUPLES_OK) << PQresultErrorMessage(rows);
    ASSERT_EQ(PQntuples(rows), 2);
    // Joins the five columns with bars, so one string comparison checks a whole row; PostgreSQL
    // writes booleans as t and f.
    auto row = [&](int i) {
        std::string s;
        for (int c = 0; c < 5; ++c)
            s += std::string(c ? "|" : "") + PQgetvalue(rows, i, c);
        return s;
    };
    // The date number is year, month and day followed by four zeros, so 29 February 2024 becomes
    // 202402290000.
    EXPECT_EQ(row(0), "202402290000|2024-02-29|4|0|f");
    // 30 February keeps its number but has no date, which coalesce turns into 'none'. The comment
    // counts as an invoice despite its leading blanks.
    EXPECT_EQ(row(1), "202402300000|none|7|1|t");
    PQclear(rows);
}

// Compares the rows that crossed the connection with the rows handed to the callback. If the store
// filtered on its own side, the first number would be the larger.
TEST_F(ServerStoreTest, ASelectionRunsInTheServerSoOnlyTheKeptRowsTravel)
{
    // The row counter is used through ServerStore, hence the cast; the reference form throws if
    // the engine is another type.
    auto& server = dynamic_cast<store::ServerStore&>(engine->store());
    std::string lines;
    for (int n = 0; n < 60; ++n) {
        // The remainders make the cases overlap. Client 3 has the ten lines where n % 6 is 2, and
        // of these only n = 8 (day 9) and n = 38 (day 11) fall in the week from 8 to 14.
        EntryRecord e = line(1 + n % 28, static_cast<std::int16_t>(1 + n % 6), n % 10 == 0 ? "Invoice" : "Work");
        e.Marked = n % 15 == 0 ? 1 : 0;
        lines += encode(e);
    }
    std::int64_t first = 0;
    ASSERT_TRUE(server.postEntries("time01.hvt", lines, first).ok());
    const auto day = [](int d) { return dateToCurrency({2024, 2, d}).raw; };
    struct Case {
        const char* name;
        std::function<void(store::EntryQuery&)> set;
    } cases[] = {
        {"one client", [](store::EntryQuery& q) { q.clientNo = 3; }},
        {"one client, one week", [&](store::EntryQuery& q) { q.clientNo = 3; q.fromDate = day(8); q.toDate = day(14); }},
        {"invoices only", [](store::EntryQuery& q) { q.invoices = store::EntryQuery::Invoices::Only; }},
        {"unmarked time of one employee",
         [](store::EntryQuery& q) {
             q.employeeNo = 1;
             q.skipMarked = true;
             q.invoices = store::EntryQuery::Invoices::Without;
         }},
        {"the first records", [](store::EntryQuery& q) { q.upToRecord = 7; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store::EntryQuery q;
        c.set(q);
        std::int64_t kept = 0;
        // The counter runs on across scans, so each case measures the difference.
        const std::int64_t before = server.rowsReceived();
        ASSERT_TRUE(server.scanEntries("time01.hvt", q, [&](std::int64_t, const char*) { return ++kept, true; }).ok());
        // Without this, a selection that matched nothing would pass the comparison below as 0
        // equal to 0.
        EXPECT_GT(kept, 0);
        EXPECT_EQ(server.rowsReceived() - before, kept);
    }
}

// Uses a plain second connection to hold the lock in each mode in turn, so both conflicts arise on
// demand and not by timing.
TEST_F(ServerStoreTest, TheRebuildAndARestoreFindEachOtherInUse)
{
    // Another machine holds the store's lock as a restore does, from its own connection.
    store::pg::Connection other;
    ASSERT_TRUE(other.connect(engine->schema()->settings().connectionParameters()));
    // A transaction-level advisory lock lasts until its transaction ends; without BEGIN it would
    // be released as soon as the SELECT finished.
    ASSERT_TRUE(other.exec("BEGIN"));
    ASSERT_TRUE(other.exec("SELECT pg_advisory_xact_lock(hashtext(current_schema()), 1)"));
    const RebuildOutcome rebuild = engine->store().rebuildLists();
    // Each of the four lists must report the conflict, not just the first one tried.
    ASSERT_EQ(rebuild.lists.size(), 4u);
    for (const ListRebuild& l : rebuild.lists)
        EXPECT_EQ(l.status, FileStatus::InUse) << l.file;
    ASSERT_TRUE(other.exec("ROLLBACK"));

    // And a rebuild under way (the lists' lock) makes a restore wait, then "in use".
    TempDir zips;
    std::int64_t first = 0;
    ASSERT_TRUE(engine->store().postEntries("time01.hvt", encode(line(1, 1)), first).ok());
    // The backup is made before the lock is taken, so the restore below has a good zip and can
    // fail only because of the lock.
    ASSERT_EQ(engine->store().backup(zips / "timesheets.zip"), ZipResult::Ok);
    ASSERT_TRUE(other.exec("BEGIN"));
    // The same key as before, now in shared mode: shared holders can coexist, but an exclusive
    // request has to wait for them.
    ASSERT_TRUE(other.exec("SELECT pg_advisory_xact_lock_shared(hashtext(current_schema()), 1)"));
    EXPECT_EQ(engine->store().restore(zips / "timesheets.zip"), ZipResult::InUse);
    ASSERT_TRUE(other.exec("ROLLBACK"));
    // The same call succeeds once the lock is gone, so the refused restore left nothing behind
    // that blocks a later one.
    EXPECT_EQ(engine->store().restore(zips / "timesheets.zip"), ZipResult::Ok);
}

TEST_F(ServerStoreTest, PostingWaitsForAnotherMachinesChangeInsteadOfFailing)
{
    std::int64_t first = 0;
    ASSERT_TRUE(engine->store().postEntries("time01.hvt", encode(line(1, 1)), first).ok());
    auto other = engine->another();
    // A deletion holds the file's row for a moment; the post queues up behind it.
    store::pg::Connection holder;
    ASSERT_TRUE(holder.connect(engine->schema()->settings().connectionParameters()));
    ASSERT_TRUE(holder.exec("BEGIN"));
    // FOR UPDATE locks the row without changing it, and the lock stays until the holder's
    // transaction ends.
    ASSERT_TRUE(holder.exec("SELECT 1 FROM data_file WHERE name = 'time01.hvt' FOR UPDATE"));
    // The post below blocks this thread, so the commit has to come from another. From here until
    // the join only that thread uses holder, as a libpq connection must not be used by two threads
    // at once.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        holder.exec("COMMIT");
    });
    const store::Status posted = other->postEntries("time01.hvt", encode(line(2, 1)), first);
    // Joined before the assertion: a failed ASSERT returns from the test, and destroying a thread
    // that is still joinable ends the whole program.
    release.join();
    ASSERT_TRUE(posted.ok()) << posted.error;
    // The earlier record has position 1, so the delayed one must follow at 2.
    EXPECT_EQ(first, 2);
}

// The connection is cut while the store is idle, so no work is in doubt and the next post can open
// a new one without the caller noticing.
TEST_F(ServerStoreTest, AServerThatWentAwayBetweenActionsIsReconnectedTo)
{
    auto& server = dynamic_cast<store::ServerStore&>(engine->store());
    std::int64_t first = 0;
    ASSERT_TRUE(server.postEntries("time01.hvt", encode(line(1, 1)), first).ok());
    const int before = server.serverProcess();
    ASSERT_GT(before, 0);
    // Sent over the admin connection, so the store learns of the loss only when it next uses its
    // own.
    ASSERT_TRUE(engine->schema()->admin("SELECT pg_terminate_backend(" + std::to_string(before) + ")"));
    const store::Status posted = server.postEntries("time01.hvt", encode(line(2, 1)), first);
    ASSERT_TRUE(posted.ok()) << posted.error;
    EXPECT_EQ(first, 2);
    // A different server process proves that the post went through a new connection.
    EXPECT_NE(server.serverProcess(), before);
}

// The counterpart to a loss between actions: here a post is already under way, so it must be
// reported as failed and not quietly repeated.
TEST_F(ServerStoreTest, AConnectionLostInsideAPostingPostsNothingAndSaysSo)
{
    auto& server = dynamic_cast<store::ServerStore&>(engine->store());
    std::int64_t first = 0;
    ASSERT_TRUE(server.postEntries("time01.hvt", encode(line(1, 1)), first).ok());
    // The post waits behind another machine's change of the file; its connection is cut meanwhile.
    store::pg::Connection holder;
    ASSERT_TRUE(holder.connect(engine->schema()->settings().connectionParameters()));
    ASSERT_TRUE(holder.exec("BEGIN"));
    ASSERT_TRUE(holder.exec("SELECT 1 FROM data_file WHERE name = 'time01.hvt' FOR UPDATE"));
    // Read before the thread starts, so the thread needs only the number and never touches the
    // store while it is posting.
    const int victim = server.serverProcess();
    std::thread cut([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        engine->schema()->admin("SELECT pg_terminate_backend(" + std::to_string(victim) + ")");
    });
    // Two records, so that a partly kept post would show in the count below.
    const store::Status posted = server.postEntries("time01.hvt", encode(line(2, 1)) + encode(line(3, 1)), first);
    cut.join();
    ASSERT_TRUE(holder.exec("COMMIT"));
    EXPECT_EQ(posted.status, FileStatus::Failed);
    EXPECT_FALSE(posted.unknown); // cut before its commit: surely not posted
    EXPECT_NE(posted.error.find("connection"), std::string::npos) << posted.error;
    // The count needs a working connection, so it also shows that the store recovers after the
    // failure. It is 1, the record posted at the start.
    std::int64_t count = 0;
    ASSERT_TRUE(server.countEntries("time01.hvt", count).ok());
    EXPECT_EQ(count, 1);
    ASSERT_TRUE(server.postEntries("time01.hvt", encode(line(2, 1)), first).ok());
    // The failed post used up no position: the next record gets 2, straight after the first.
    EXPECT_EQ(first, 2);
}

// The admin connection made the tables and so owns them, and PostgreSQL reserves DROP and ALTER
// for the owner. CREATE fails because the role was granted USAGE on the schema but not CREATE.
// Each statement runs in its own transaction, so one refusal doesn't cause the next.
TEST_F(ServerStoreTest, TheProgramsRoleCannotChangeTheTables)
{
    store::pg::Connection app;
    ASSERT_TRUE(app.connect(engine->schema()->settings().connectionParameters()));
    EXPECT_FALSE(app.exec("DROP TABLE entry"));
    EXPECT_FALSE(app.exec("CREATE TABLE extra (x int)"));
    EXPECT_FALSE(app.exec("ALTER TABLE entry DROP COLUMN marked"));
}

TEST_F(ServerStoreTest, ANetworkConnectionWithoutTlsIsRefusedUnlessTheSettingsSaySo)
{
    // The throwaway cluster offers no TLS: "require", the default off the socket, cannot connect.
    store::ServerSettings s = engine->schema()->settings();
    // A host name in place of the socket directory makes libpq connect over TCP.
    s.host = std::getenv("HORAVIA_PG_TCP_HOST") ? std::getenv("HORAVIA_PG_TCP_HOST") : "127.0.0.1";
    store::ServerStore tls(s);
    std::string error;
    EXPECT_FALSE(tls.connect(error));
    // The text matters: a wrong address or a stopped server would fail to connect as well, but
    // without naming SSL.
    EXPECT_NE(error.find("SSL"), std::string::npos) << error;
    // Nothing else changes between the two attempts, so the second one's success pins the refusal
    // on the TLS rule.
    s.sslmode = "disable";
    store::ServerStore plain(s);
    EXPECT_TRUE(plain.connect(error)) << error;
}

// The engine's temporary folder is free to use here, since a server engine keeps no data in it.
// Writing the settings there has to come before openStore, which is given nothing but the folder.
TEST_F(ServerStoreTest, AFolderWhoseSettingsNameTheServerOpensOnTheServer)
{
    std::string error;
    ASSERT_TRUE(store::writeServerSettings(engine->folder().path(), engine->schema()->settings(), error)) << error;
    const auto opened = store::openStore(engine->folder().path());
    ASSERT_TRUE(opened.store) << opened.status.error;
    // The host is the cluster's socket, which the description puts as "on this machine".
    EXPECT_EQ(opened.store->describe(), "server " + engine->schema()->settings().database + " on this machine");
    std::int64_t first = 0;
    ASSERT_TRUE(opened.store->postEntries("time01.hvt", encode(line(1, 1)), first).ok());
    // Nothing went to the folder's file.
    EXPECT_FALSE(std::filesystem::exists(engine->folder() / "time01.hvt"));
}

} // namespace
} // namespace horavia::test
#endif
