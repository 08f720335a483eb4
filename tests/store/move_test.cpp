// Moving an office's folder onto the server, and back through the zip it leaves.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "engines.h"
#include "records/recordfile.h"
#include "records/records.h"
#include "store/move.h"
#include "store/movecommand.h"

namespace horavia::test {
namespace {

// Binary mode keeps line-end translation from changing record bytes, which the round trip compares
// exactly.
std::string fileBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Makes a record whose fields all follow from n, so the same n gives the same record again. For
// example, n = 5 gives 6 June 2023, employee 3, client 1 and raw hours of 12500.
EntryRecord line(int n)
{
    EntryRecord e;
    // Days stay within 1 to 28, so each month can hold them.
    e.EntryDate = dateToCurrency({2023, 1 + n % 12, 1 + n % 28});
    e.EmployeeNo = static_cast<std::int16_t>(1 + n % 3);
    e.EmployeeName = "Employee " + std::to_string(1 + n % 3);
    e.ClientNo = static_cast<std::int16_t>(1 + n % 5);
    e.ClientName = "Client " + std::to_string(1 + n % 5);
    e.Comment = "Line " + std::to_string(n);
    e.Hours = Currency::fromRaw(2500 * n);
    e.JobName = " N/A";
    return e;
}

// A small office: two entry files and three lists, as the folder engine writes them.
std::vector<std::string> makeOffice(const std::filesystem::path& folder)
{
    store::FolderStore office(folder);
    std::string first, second;
    for (int n = 0; n < 700; ++n)
        first += encode(line(n));
    // Numbering from 1000 keeps these records apart from the first file's 0 to 699, so swapped
    // files would show up in a byte comparison.
    for (int n = 0; n < 13; ++n)
        second += encode(line(1000 + n));
    // Takes the position each call reports; nothing here reads it.
    std::int64_t at = 0;
    // Encoded records are simply joined end to end, so one call posts all 700.
    EXPECT_TRUE(office.postEntries("time01.hvt", first, at).ok());
    EXPECT_TRUE(office.postEntries("time02.hvt", second, at).ok());
    // The record can't be encoded beforehand: the callback is handed the item's number, which is
    // itself part of the record's bytes.
    for (const char* name : {"Client 1", "Client 2"})
        EXPECT_TRUE(office.appendListItem(
                               store::ListKind::Clients,
                               [&](std::int64_t n) { return encode(NameRecord{name, std::int16_t(n)}); }, at)
                        .ok());
    EXPECT_TRUE(office.appendListItem(
                           store::ListKind::Employees,
                           [](std::int64_t n) { return encode(EmployeeRecord{"Ann", Currency::fromWhole(60), std::int16_t(n)}); },
                           at)
                    .ok());
    std::vector<std::string> empty;
    EXPECT_TRUE(office.readList(store::ListKind::Jobs, empty).ok()); // an empty list file, made by its first read
    // The order matters to callers: it is the order in which the move is expected to list its
    // files.
    return {"clients.dat", "employ.dat", "jobnames.dat", "time01.hvt", "time02.hvt"};
}

// Gives each test a server engine with its own empty schema. GTEST_SKIP in SetUp keeps the test
// body from running when the engine isn't ready; a failure the engine has already recorded still
// stands.
class MoveTest : public testing::Test {
protected:
    void SetUp() override
    {
        engine = std::make_unique<EngineUnderTest>(Engine::Server);
        if (!engine->ready())
            GTEST_SKIP();
    }
    std::unique_ptr<EngineUnderTest> engine;
};

// Follows one office through the whole cycle: folder to server, a refused late writer, then two
// ways back into a folder, one from the archive the move left and one from a backup the server
// store writes.
TEST_F(MoveTest, AFolderMovesWholeAndComesBackByteForByteFromItsZip)
{
    TempDir office;
    const std::vector<std::string> names = makeOffice(office.path());
    // Read before the move, which takes these files away; both restored folders are compared with
    // this copy at the end.
    std::map<std::string, std::string> before;
    for (const std::string& n : names)
        before[n] = fileBytes(office / n);

    const store::MoveResult moved = store::moveFolderToServer(office.path(), engine->schema()->settings());
    ASSERT_TRUE(moved.status.ok()) << moved.status.error;
    EXPECT_EQ(moved.warning, "");
    // The number beside each name is its record count. The job list has none and must still be
    // listed, since an empty file is part of the office too.
    EXPECT_EQ(moved.files, (std::vector<std::pair<std::string, std::int64_t>>{
                               {"clients.dat", 2}, {"employ.dat", 1}, {"jobnames.dat", 0}, {"time01.hvt", 700},
                               {"time02.hvt", 13}}));
    // The old files are gone from the folder and the folder now names the server.
    for (const std::string& n : names)
        EXPECT_FALSE(std::filesystem::exists(office / n)) << n;
    // Only the folder is passed in, so the choice of the server has to come from what the move
    // left there.
    const auto opened = store::openStore(office.path());
    ASSERT_TRUE(opened.store) << opened.status.error;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(opened.store->describe().rfind("server ", 0), 0u);
    std::vector<std::string> files;
    ASSERT_TRUE(opened.store->entryFiles(files).ok());
    EXPECT_EQ(files, (std::vector<std::string>{"time01.hvt", "time02.hvt"}));

    // A machine still running on the folder is refused instead of writing beside the server.
    store::FolderStore stale(office.path());
    std::int64_t at = 0;
    const store::Status refused = stale.postEntries("time01.hvt", encode(line(1)), at);
    EXPECT_EQ(refused.status, FileStatus::Failed);
    EXPECT_NE(refused.error.find("moved to a server"), std::string::npos) << refused.error;
    // The refusal must come before the file is opened for writing; a recreated time01.hvt would
    // start a second set of entries beside the server's.
    EXPECT_FALSE(std::filesystem::exists(office / "time01.hvt"));

    // Moving back: the zip restores into a folder as a backup does, every file as it was; a
    // backup taken from the server now restores the same.
    TempDir back, again;
    store::FolderStore restored(back.path()), fromBackup(again.path());
    ASSERT_EQ(restored.restore(moved.archive), ZipResult::Ok);
    // The office folder serves only as a place for the zip here; the records in it come from the
    // server.
    ASSERT_EQ(opened.store->backup(office / "timesheets.zip"), ZipResult::Ok);
    ASSERT_EQ(fromBackup.restore(office / "timesheets.zip"), ZipResult::Ok);
    // Equal bytes in both folders show that the archive kept the files and that the server can
    // give back every record unchanged, in its order.
    for (const std::string& n : names) {
        EXPECT_EQ(fileBytes(back / n), before[n]) << n;
        EXPECT_EQ(fileBytes(again / n), before[n]) << n;
    }
}

// A single record already on the server is enough to refuse the move, and the refusal has to leave
// both sides as they were.
TEST_F(MoveTest, NothingChangesWhenTheDatabaseAlreadyHoldsAnOffice)
{
    TempDir office;
    const std::vector<std::string> names = makeOffice(office.path());
    std::int64_t at = 0;
    // The name is one the office also uses, so the final count tells the cases apart: 1 means
    // untouched, while an append of the office's 700 lines would give 701.
    ASSERT_TRUE(engine->store().postEntries("time01.hvt", encode(line(5)), at).ok());

    const store::MoveResult moved = store::moveFolderToServer(office.path(), engine->schema()->settings());
    EXPECT_EQ(moved.status.status, FileStatus::Failed);
    EXPECT_NE(moved.status.error.find("already holds"), std::string::npos) << moved.status.error;
    for (const std::string& n : names)
        EXPECT_TRUE(std::filesystem::exists(office / n)) << n;
    // Without a settings file the folder goes on opening as a folder, which it must while its data
    // is still there.
    EXPECT_FALSE(std::filesystem::exists(office / store::kServerSettingsFile));
    EXPECT_FALSE(std::filesystem::exists(moved.archive));
    std::int64_t count = 0;
    ASSERT_TRUE(engine->store().countEntries("time01.hvt", count).ok());
    EXPECT_EQ(count, 1);
}

// The file held open is the last one in the move's order. A move that sent each file as it reached
// it would have written time01.hvt by then, so an empty server shows that all files are claimed
// first.
TEST_F(MoveTest, AFileInUseStopsTheMoveBeforeAnythingIsWritten)
{
    TempDir office;
    makeOffice(office.path());
    RecordFile held(EntryRecord::kLength);
    ASSERT_EQ(held.open(office / "time02.hvt"), FileStatus::Ok);
    const store::MoveResult moved = store::moveFolderToServer(office.path(), engine->schema()->settings());
    EXPECT_EQ(moved.status.status, FileStatus::InUse);
    // For a file in use, the error is the bare file name and not a sentence.
    EXPECT_EQ(moved.status.error, "time02.hvt");
    held.close();
    EXPECT_FALSE(std::filesystem::exists(office / store::kServerSettingsFile));
    std::vector<std::string> files;
    ASSERT_TRUE(engine->store().entryFiles(files).ok());
    EXPECT_TRUE(files.empty());
}

} // namespace
} // namespace horavia::test

namespace horavia::test {
namespace {

// Needs no server, so it is a plain TEST and runs without a cluster. Arguments that don't ask for
// a move give a result that tests false, while a move asked for wrongly gives 2 and a message on
// err.
TEST(MoveCommand, OnlyItsOwnArgumentsAreTakenAndWrongUseIsTold)
{
    std::ostringstream out, err;
    EXPECT_FALSE(store::runCommandLine({"horavia"}, out, err));
    EXPECT_FALSE(store::runCommandLine({"horavia", "-platform", "offscreen"}, out, err));
    EXPECT_EQ(store::runCommandLine({"horavia", "--move-to-server", "/data"}, out, err), 2);
    EXPECT_NE(err.str().find("usage:"), std::string::npos);
    TempDir dir;
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // command reads it.
    std::ofstream(dir / "server.conf") << "password = x\n";
    // Drops the usage text of the call before, so that the search below sees only the message
    // about the password.
    err.str("");
    EXPECT_EQ(store::runCommandLine({"horavia", "--move-to-server", dir.path().string(), (dir / "server.conf").string()},
                                    out, err),
              2);
    EXPECT_NE(err.str().find("password"), std::string::npos);
}

// Runs the same move through the command line, where the exit code and the printed text are all
// the user gets.
TEST_F(MoveTest, TheCommandMovesAFolderAndSaysWhatItMoved)
{
    // The settings go in a folder of their own, so a settings file found in the office afterwards
    // can only have been put there by the move.
    TempDir office, conf;
    makeOffice(office.path());
    std::ofstream(conf / "server.conf") << store::formatServerSettings(engine->schema()->settings());
    std::ostringstream out, err;
    EXPECT_EQ(store::runCommandLine({"horavia", "--move-to-server", office.path().string(), (conf / "server.conf").string()},
                                    out, err),
              0)
        << err.str();
    // 700 is the number of lines makeOffice posts to time01.hvt.
    EXPECT_NE(out.str().find("time01.hvt: 700 records moved and checked\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("The old files are kept in "), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(office / store::kServerSettingsFile));
}

} // namespace
} // namespace horavia::test
