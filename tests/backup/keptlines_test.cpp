// Lines kept from deletions travel with the data files: a backup takes the deleted-lines file
// beside its entry file, and after a restore the kept line can still be put back.
#include <gtest/gtest.h>

#include <fstream>

#include "backup/backup.h"
#include "records/recordfile.h"
#include "reports/deletedlines.h"
#include "reports/reportdelete.h"
#include "sidefiles.h"
#include "tempdir.h"
#include "zipfixture.h"

namespace fs = std::filesystem;
using namespace horavia;

namespace {

std::string lineBytes(int n)
{
    EntryRecord r;
    r.EntryDate = Currency::fromWhole(20050100 + n);
    r.EmployeeName = "Employee " + std::to_string(n);
    r.ClientName = "Client";
    r.CategoryName = "Audit";
    r.Comment = "line " + std::to_string(n);
    r.JobName = " N/A";
    return encode(r);
}

// Gives an empty string when the file cannot be opened, so a caller comparing two files must first
// know that one of them has content.
std::string read(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

TEST(KeptLinesBackup, TheDeletedLinesFileIsBackedUpAndRestoredWithItsEntryFile)
{
    test::TempDir root;
    const fs::path data = root / "data";
    const fs::path back = root / "back";
    fs::create_directory(data);
    fs::create_directory(back);
    const std::string whole = lineBytes(1) + lineBytes(2) + lineBytes(3);
    std::ofstream(data / "time01.hvt", std::ios::binary) << whole;
    const DeletionStamp stamp{{{2026, 12, 18}, 9, 0, 0}, "front-desk"};
    ASSERT_EQ(deleteEntryRecord(data / "time01.hvt", 2, [](const EntryRecord&) { return true; }, &stamp).status,
              DeleteStatus::Deleted);
    const std::string kept = read(data / "time01-deleted.dat");
    // Exactly one kept line. This also rules out an empty read, which would let the later
    // comparison pass with both files missing.
    ASSERT_EQ(kept.size(), kKeptLineLength);

    const fs::path archive = root / "timesheets.zip";
    ASSERT_EQ(BackupDataFiles(archive, data), ZipResult::Ok);
    // The target is a second, empty folder, so whatever is found there came out of the archive.
    ASSERT_EQ(RestoreDataFiles(archive, back), ZipResult::Ok);
    // The kept file comes back whole beside its entry file.
    EXPECT_EQ(test::filesIn(back), (std::vector<std::string>{"time01-deleted.dat", "time01.hvt"}));
    EXPECT_TRUE(read(back / "time01-deleted.dat") == kept);

    const KeptEntries listed = listKeptLines(back / "time01.hvt");
    ASSERT_EQ(listed.status, FileStatus::Ok) << listed.error;
    ASSERT_EQ(listed.lines.size(), 1u);
    EXPECT_EQ(listed.lines[0].machine, "front-desk");
    ASSERT_EQ(putBackKeptLine(back / "time01.hvt", listed.lines[0], false).status, PutBackStatus::PutBack);
    // The line must return to its old place: appended at the end, the order would be 1, 3, 2 and
    // the bytes would differ from the original file.
    EXPECT_TRUE(read(back / "time01.hvt") == whole);
}
