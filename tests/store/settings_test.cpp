// The server settings file: what it may say, and what reaches libpq.
#include <gtest/gtest.h>

#include <fstream>

#include "records/records.h"
#include "store/folderstore.h"
#include "store/serversettings.h"
#include "store/store.h"
#include "tempdir.h"

namespace horavia::test {
namespace {

using store::parseServerSettings;

// Walks the list that connectionParameters() builds, so the tests see what is handed to libpq
// rather than the parsed fields. The first match wins. "(none)" marks a keyword that was left out
// altogether, which is not the same as one passed with an empty value.
std::string parameter(const store::ServerSettings& s, const std::string& key)
{
    for (const auto& [k, v] : s.connectionParameters())
        if (k == key)
            return v;
    return "(none)";
}

TEST(ServerSettings, TlsIsRequiredOffTheLocalSocketUnlessTheFileSaysOtherwise)
{
    struct Case {
        const char* text;
        const char* sslmode;
    } cases[] = {
        {"host = db.office.example\n", "require"},
        {"host = 10.0.0.5\nsslmode = verify-full\n", "verify-full"},
        {"host = 10.0.0.5\nsslmode = disable\n", "disable"}, // said outright, so taken
        {"host = /run/postgresql\n", "(none)"},               // a local socket: libpq's own choice
        {"# no host: libpq's default socket\ndatabase = office\n", "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = parseServerSettings(c.text);
        // A failed read carries no settings, so the test must stop here before the next line
        // dereferences them; the parser's error is printed instead.
        ASSERT_TRUE(read.settings) << read.error;
        EXPECT_EQ(parameter(*read.settings, "sslmode"), c.sslmode);
    }
}

TEST(ServerSettings, KeysReachLibpqAsSeparateParameters)
{
    // The lines end in CR LF. The exact comparisons below hold only if the parser drops the
    // carriage return along with the line end: "5433\r" would not match.
    const auto read = parseServerSettings("host = db\r\nport = 5433\r\ndatabase = office one\r\nuser = app\r\n");
    ASSERT_TRUE(read.settings) << read.error;
    EXPECT_EQ(parameter(*read.settings, "port"), "5433");
    // A value with spaces or "=" stays one value, never more keywords.
    EXPECT_EQ(parameter(*read.settings, "dbname"), "office one");
    EXPECT_EQ(parameter(*read.settings, "user"), "app");
    // The text names no schema, so horavia comes from the default. It travels inside the options
    // string as a search path, not as a keyword of its own.
    EXPECT_EQ(parameter(*read.settings, "options"), "-c search_path=horavia");
    EXPECT_EQ(parameter(*read.settings, "password"), "(none)");
    // What is written reads back the same.
    const auto again = parseServerSettings(store::formatServerSettings(*read.settings));
    ASSERT_TRUE(again.settings);
    EXPECT_EQ(store::formatServerSettings(*again.settings), store::formatServerSettings(*read.settings));
}

TEST(ServerSettings, RefusesWhatItCannotTakeNamingTheLine)
{
    struct Case {
        const char* text;
        const char* says;
    } cases[] = {
        {"host = db\npassword = secret\n", "line 2: a password is never kept here"},
        {"hots = db\n", "line 1: unknown setting \"hots\""},
        {"host db\n", "expected \"key = value\""},
        {"sslmode = sometimes\n", "sslmode must be one of"},
        {"schema = horavia; drop table entry\n", "schema must be a plain lower-case name"},
        {"database =\n", "no database named"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = parseServerSettings(c.text);
        EXPECT_FALSE(read.settings);
        // Looks for a fragment only, so the wording around it may change without breaking the
        // case.
        EXPECT_NE(read.error.find(c.says), std::string::npos) << read.error;
    }
}

TEST(OpenStore, AFolderWithoutSettingsIsTheFolderEngineAndABadFileStopsTheStart)
{
    TempDir folder;
    const auto plain = store::openStore(folder.path());
    ASSERT_TRUE(plain.store);
    EXPECT_EQ(plain.store->describe(), folder.path().string());

    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before openStore reads it.
    std::ofstream(folder / store::kServerSettingsFile) << "password = x\n";
    const auto refused = store::openStore(folder.path());
    // A settings file that cannot be read must not fall back to the folder engine, or entries
    // would be posted to the folder while the office works elsewhere.
    EXPECT_FALSE(refused.store);
    EXPECT_NE(refused.status.error.find("password"), std::string::npos);
}

TEST(OpenStore, AFolderEngineStartedBeforeTheMoveRefusesEveryActionAfterIt)
{
    TempDir folder;
    store::FolderStore early(folder.path());
    std::int64_t at = 0;
    // This post succeeds, which shows that the refusals below come from the settings file and not
    // from a store that never worked.
    ASSERT_TRUE(early.postEntries("time01.hvt", encode(EntryRecord{}), at).ok());
    std::ofstream(folder / store::kServerSettingsFile) << "host = db\n";
    EXPECT_NE(early.postEntries("time01.hvt", encode(EntryRecord{}), at).error.find("moved to a server"),
              std::string::npos);
    std::vector<std::string> clients;
    EXPECT_EQ(early.readList(store::ListKind::Clients, clients).status, FileStatus::Failed);
    // The callback agrees to everything, so Failed can only come from the engine itself; a
    // callback that refused would give Stale.
    EXPECT_EQ(early.deleteEntry("time01.hvt", 1, [](std::size_t, const char*) { return true; }).outcome,
              store::EntryChange::Outcome::Failed);
    EXPECT_EQ(early.backup(folder / "timesheets.zip"), ZipResult::SourceUnreadable);
    EXPECT_EQ(early.rebuildLists().entryFile, FileStatus::Failed);
    // Nothing was written or made meanwhile.
    EXPECT_EQ(std::filesystem::file_size(folder / "time01.hvt"), EntryRecord::kLength);
    EXPECT_FALSE(std::filesystem::exists(folder / "clients.dat"));
}

} // namespace
} // namespace horavia::test
