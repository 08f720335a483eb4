/*
 * Checks the archive layer and the backup and restore built on it, with real zip files and real
 * folders on disk. Most tests fill a scratch data folder, run one operation, then judge it by its
 * result code and by reading the folder or the archive back. A refused restore must leave the data
 * byte for byte as it was, so failure tests end by comparing the whole folder with its starting
 * contents. The later tests hold files open while a backup or restore runs, because both work
 * under the same file locks as the record layer. The last test needs no disk: it checks the
 * wording of the question put before a restore.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "backup/archive.h"
#include "backup/backup.h"
#include "fileholder.h"
#include "records/recordfile.h"
#include "tempdir.h"
#include "zipfixture.h"

namespace fs = std::filesystem;
using namespace horavia;
using horavia::test::MemberSpec;

namespace {

// A data folder inside a scratch folder, so "outside the data folder" is a place we can look at.
class DataFolder : public ::testing::Test {
protected:
    // Declared before data, whose initialiser uses it; members are built in the order of their
    // declaration.
    test::TempDir root;
    fs::path data = root / "data";
    // Two list files, one entry file and one file that matches neither data pattern. The tests
    // rely on notes.txt staying out of every backup, and the map keeps the names sorted.
    const std::map<std::string, std::string> original = {
        {"employ.dat", "employees v1"}, {"clients.dat", "clients v1"}, {"time01.hvt", "entries v1"},
        {"notes.txt", "not data"}};

    void SetUp() override
    {
        fs::create_directory(data);
        for (const auto& [name, bytes] : original)
            write(data / name, bytes);
    }

    // Opening the stream cuts an existing file to nothing first, so this replaces contents and
    // never appends. Binary mode keeps line ends as given, which the byte comparisons need.
    static void write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
    // A file that can't be opened reads as an empty string, so a missing file and an empty one
    // look alike here. Tests that must tell them apart ask fs::exists or list the folder.
    static std::string read(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Compares contents first, then the number of names. The count catches what the contents
    // can't: a leftover temporary file or a newly created member makes five names where four are
    // expected. It holds only while the test itself has added nothing to the folder.
    void expectDataUntouched() const
    {
        for (const auto& [name, bytes] : original)
            EXPECT_EQ(read(data / name), bytes) << name;
        EXPECT_EQ(test::filesIn(data).size(), original.size()) << "nothing added, no leftovers";
    }
    fs::path archiveOutside(const std::string& name = "in.zip") const { return root / name; }
};

} // namespace

TEST(ArchiveNames, PatternsMatchWholeNameWithoutRegardToCase)
{
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    };
    const Case cases[] = {
        {"employ.dat", "*.dat", true},   {"EMPLOY.DAT", "*.dat", true},  {".dat", "*.dat", true},
        {"time01.hvt", "*.dat", false},  {"x.dat.bak", "*.dat", false},  {"xdat", "*.dat", false},
        {"a.dat.dat", "*.dat", true},    {"time01.hvt", "time??.hvt", true}, {"time1.hvt", "time??.hvt", false},
        {"timesheets.zip", "*.hvt", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.match) << c.name << " vs " << c.pattern;
}

TEST(ArchiveNames, MemberNamesLoseEveryFolderAndDrivePart)
{
    // Both slash directions count as separators on every platform, and a drive prefix goes even
    // without a slash after it, as in "C:x.dat". What remains must be a usable file name: "sub/"
    // leaves nothing and "a/.." leaves only "..", so both give no name at all.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"employ.dat", "employ.dat"},   {"../x.dat", "x.dat"},         {"/tmp/x.dat", "x.dat"},
        {"sub/dir/y.hvt", "y.hvt"},     {"..\\..\\x.dat", "x.dat"},    {"C:\\data\\x.dat", "x.dat"},
        {"C:x.dat", "x.dat"},           {"sub/", std::nullopt},        {"..", std::nullopt},
        {"a/..", std::nullopt},         {"", std::nullopt},            {"./.", std::nullopt},
    };
    for (const auto& [member, plain] : cases)
        EXPECT_EQ(PlainMemberName(member), plain) << member;
}

TEST_F(DataFolder, BackupHoldsExactlyTheDataFilesAndReadsBackWithUnzip)
{
    if (!test::haveTool("unzip"))
        GTEST_SKIP() << "unzip not installed";
    // The upper-case name shows that files are picked without regard to case even where the file
    // system tells cases apart.
    write(data / "TIME02.HVT", "entries 2");
    fs::create_directory(data / "sub");
    write(data / "sub" / "inner.dat", "not in the folder itself");
    // Backing up into the data folder itself: the archive must not swallow itself.
    const fs::path archive = data / "timesheets.zip";
    // Run twice because only the second run finds timesheets.zip already lying in the folder it
    // reads.
    ASSERT_EQ(BackupDataFiles(archive, data), ZipResult::Ok);
    ASSERT_EQ(BackupDataFiles(archive, data), ZipResult::Ok);

    const auto listing = test::runCommand("unzip -Z1 " + test::quoted(archive));
    EXPECT_EQ(listing.status, 0);
    // The order is fixed: the .dat files come first, then the .hvt files, each group sorted by
    // bytes, so "TIME02.HVT" stands before "time01.hvt". The listing also proves that notes.txt,
    // sub/inner.dat and the archive itself were left out.
    EXPECT_EQ(listing.output, "clients.dat\nemploy.dat\nTIME02.HVT\ntime01.hvt\n");
    // unzip -t reads every member and checks its CRC, so status 0 means another program finds the
    // contents whole, not just the list of names.
    EXPECT_EQ(test::runCommand("unzip -tqq " + test::quoted(archive)).status, 0);

    const fs::path out = root / "out";
    ASSERT_EQ(test::runCommand("unzip -qq " + test::quoted(archive) + " -d " + test::quoted(out)).status, 0);
    EXPECT_EQ(read(out / "employ.dat"), "employees v1");
    EXPECT_EQ(read(out / "TIME02.HVT"), "entries 2");
}

TEST_F(DataFolder, SecondBackupReplacesTheFirst)
{
    const fs::path archive = root / "timesheets.zip";
    write(data / "old.dat", "gone before the second backup");
    ASSERT_EQ(BackupDataFiles(archive, data), ZipResult::Ok);
    // With old.dat gone from the folder, it could only come back from the first archive. Its
    // absence after the restore shows that a backup starts a new archive and doesn't add to the
    // old one.
    fs::remove(data / "old.dat");
    write(data / "employ.dat", "employees v2");
    ASSERT_EQ(BackupDataFiles(archive, data), ZipResult::Ok);

    const fs::path back = root / "back";
    // Restoring into a new, empty folder makes the listing below exactly what the archive
    // supplied.
    fs::create_directory(back);
    ASSERT_EQ(RestoreDataFiles(archive, back), ZipResult::Ok);
    EXPECT_EQ(test::filesIn(back), (std::vector<std::string>{"clients.dat", "employ.dat", "time01.hvt"}));
    EXPECT_EQ(read(back / "employ.dat"), "employees v2");
}

TEST_F(DataFolder, AddingKeepsMembersAlreadyInTheArchive)
{
    const fs::path archive = root / "a.zip";
    // One member the pattern won't touch and one it will. AddToArchive has to keep the first and
    // put the folder's current employ.dat in place of the stale one, unlike BackupDataFiles, which
    // replaces the archive as a whole.
    ASSERT_TRUE(test::writeArchive(archive, {{"kept.txt", "old member"}, {"employ.dat", "stale"}}));
    ASSERT_EQ(AddToArchive(archive, data, "*.dat"), ZipResult::Ok);

    const fs::path back = root / "back";
    fs::create_directory(back);
    // The pattern "*" takes every member, so kept.txt comes out too; RestoreDataFiles would pass
    // over it.
    ASSERT_EQ(ExtractFromArchive(archive, back, "*"), ZipResult::Ok);
    EXPECT_EQ(test::filesIn(back), (std::vector<std::string>{"clients.dat", "employ.dat", "kept.txt"}));
    EXPECT_EQ(read(back / "employ.dat"), "employees v1");
}

TEST_F(DataFolder, BackupWithoutEntryFilesSucceeds)
{
    fs::remove(data / "time01.hvt");
    const fs::path archive = root / "timesheets.zip";
    ASSERT_EQ(BackupDataFiles(archive, data), ZipResult::Ok);
    EXPECT_TRUE(fs::is_regular_file(archive));
}

TEST_F(DataFolder, BackupOfAFolderWithoutDataFilesIsAFailure)
{
    // Either kind alone is enough for an archive; neither leaves nothing to report as saved.
    struct Case {
        std::vector<std::string> remove;
        ZipResult expected;
        std::vector<std::string> members;
    };
    const Case cases[] = {
        {{"employ.dat", "clients.dat"}, ZipResult::Ok, {"time01.hvt"}},
        {{"time01.hvt"}, ZipResult::Ok, {"clients.dat", "employ.dat"}},
        {{"employ.dat", "clients.dat", "time01.hvt"}, ZipResult::NothingToBackUp, {}},
    };
    for (const Case& c : cases) {
        // Puts back what the round before removed, so each case starts from the full set and takes
        // away only its own files.
        for (const auto& [name, bytes] : original)
            write(data / name, bytes);
        for (const std::string& name : c.remove)
            fs::remove(data / name);
        const fs::path archive = root / "timesheets.zip";
        // Something already lies at the archive's path in every round. The successful cases must
        // replace it, and the case with nothing to back up must remove it, so that no old file can
        // be taken for today's backup.
        write(archive, "an old archive");
        EXPECT_EQ(BackupDataFiles(archive, data), c.expected) << c.members.size();
        // An empty member list marks the case that must fail; there is no archive to restore from,
        // so the round ends here.
        if (c.members.empty()) {
            EXPECT_FALSE(fs::exists(archive));
            continue;
        }
        const fs::path back = root / "back";
        fs::remove_all(back);
        fs::create_directory(back);
        ASSERT_EQ(RestoreDataFiles(archive, back), ZipResult::Ok);
        EXPECT_EQ(test::filesIn(back), c.members);
    }
}

TEST_F(DataFolder, RestoreFromAnArchiveWithoutDataFilesIsAFailure)
{
    // One kind alone restores; an archive with neither restores nothing and must not say it did.
    const std::pair<std::vector<MemberSpec>, ZipResult> cases[] = {
        {{{"readme.txt", "x"}, {"photos/", ""}, {"time01.hvt.bak", "x"}}, ZipResult::NothingToRestore},
        {{}, ZipResult::NothingToRestore},
        {{{"employ.dat", "employees v2"}, {"readme.txt", "x"}}, ZipResult::Ok},
        {{{"old/time01.hvt", "entries v2"}}, ZipResult::Ok},
    };
    for (const auto& [members, expected] : cases) {
        const fs::path archive = archiveOutside();
        fs::remove(archive);
        // The record is 4 bytes of signature and 18 zero bytes, 22 in all. Both lengths are given
        // outright because a plain C string would end at the first zero byte.
        if (members.empty()) {
            // libzip writes no empty archive; an end-of-directory record alone is one.
            write(archive, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
        } else {
            ASSERT_TRUE(test::writeArchive(archive, members));
        }
        EXPECT_EQ(RestoreDataFiles(archive, data), expected) << members.size();
        if (expected != ZipResult::Ok)
            expectDataUntouched();
    }
    // Each of the two successful cases restored one kind of file, and the second left the result
    // of the first alone.
    EXPECT_EQ(read(data / "employ.dat"), "employees v2");
    EXPECT_EQ(read(data / "time01.hvt"), "entries v2");
}

TEST_F(DataFolder, BackupFailuresGiveDistinctCodes)
{
    // An unreadable source and an unwritable destination must stay distinguishable, so each call
    // has just one thing wrong with it.
    EXPECT_EQ(BackupDataFiles(root / "timesheets.zip", root / "no-such-folder"), ZipResult::SourceUnreadable);
    EXPECT_EQ(BackupDataFiles(root / "no-such-folder" / "timesheets.zip", data), ZipResult::WriteFailed);
    // A folder where the archive should go is not an old archive to delete.
    fs::create_directory(root / "timesheets.zip");
    // Only failure is required here, not a particular code.
    EXPECT_NE(BackupDataFiles(root / "timesheets.zip", data), ZipResult::Ok);
    // A stray non-zip file of that name is simply replaced.
    fs::create_directory(root / "dest");
    write(root / "dest" / "timesheets.zip", "not a zip at all");
    EXPECT_EQ(BackupDataFiles(root / "dest" / "timesheets.zip", data), ZipResult::Ok);
}

TEST_F(DataFolder, RestoresArchiveMadeByTheZipTool)
{
    if (!test::haveTool("zip"))
        GTEST_SKIP() << "zip not installed";
    const fs::path src = root / "src";
    fs::create_directories(src / "sub");
    write(src / "employ.dat", "employees from zip");
    write(src / "sub" / "time07.hvt", "entries from zip");
    write(src / "readme.txt", "not restored");
    const fs::path archive = root / "Office Backup.ZIP";
    // The cd makes zip store names relative to src, such as "sub/time07.hvt", and -r adds the
    // folder "sub/" as a member of its own. The archive lies outside src, so zip doesn't meet its
    // own output, and the space in its name is why the paths are quoted.
    ASSERT_EQ(test::runCommand("cd " + test::quoted(src) + " && zip -qr " + test::quoted(archive) + " .").status, 0);

    ASSERT_EQ(RestoreDataFiles(archive, data), ZipResult::Ok);
    EXPECT_EQ(read(data / "employ.dat"), "employees from zip");
    // The member was stored as "sub/time07.hvt"; it lands directly in the data folder and, as
    // checked below, no sub folder is made for it.
    EXPECT_EQ(read(data / "time07.hvt"), "entries from zip");
    EXPECT_EQ(read(data / "clients.dat"), "clients v1") << "files not in the archive stay";
    EXPECT_FALSE(fs::exists(data / "readme.txt"));
    EXPECT_FALSE(fs::exists(data / "sub"));
}

TEST_F(DataFolder, RestoreReplacesFilesWholeAndKeepsTheirAccessRights)
{
    // Read and write for the owner and read for the group, 0640, differs from the 0600 that
    // private temporary files commonly get. A restore that swapped in a new file without copying
    // the rights over would show up in the comparison below.
    fs::permissions(data / "employ.dat", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // As the system keeps them (Windows keeps no group rights).
    const fs::perms rights = fs::status(data / "employ.dat").permissions() & fs::perms::all;
    const fs::path archive = archiveOutside();
    ASSERT_TRUE(test::writeArchive(archive, {{"employ.dat", "employees v2"}, {"time01.hvt", "entries v2"}}));

    ASSERT_EQ(RestoreDataFiles(archive, data), ZipResult::Ok);
    EXPECT_EQ(read(data / "employ.dat"), "employees v2");
    EXPECT_EQ(read(data / "time01.hvt"), "entries v2");
    EXPECT_EQ(fs::status(data / "employ.dat").permissions() & fs::perms::all, rights);
    EXPECT_EQ(test::filesIn(data), (std::vector<std::string>{"clients.dat", "employ.dat", "notes.txt", "time01.hvt"}))
        << "no temporary files left beside the data";
}

TEST_F(DataFolder, HostileMemberNamesLandInTheDataFolderUnderTheirPlainName)
{
    // The scratch folder's name is part of the marker, so text found in a shared place such as
    // /tmp can be told from what some other program or run left there.
    const std::string marker = "hostile " + root.path().filename().string();
    const fs::path archive = archiveOutside();
    // "../x.dat" and "/tmp/x.dat" both come down to x.dat, so the second one decides the contents.
    // "../" has no plain name left and is passed over without failing the restore.
    ASSERT_TRUE(test::writeArchive(archive, {
                                                {"../x.dat", marker + " 1"},
                                                {"/tmp/x.dat", marker + " 2"},
                                                {(root / "abs.dat").string(), marker + " 3"},
                                                {"sub/dir/y.hvt", marker + " 4"},
                                                {"..\\..\\win.dat", marker + " 5"},
                                                {"C:\\Windows\\drive.hvt", marker + " 6"},
                                                {"../", ""},
                                            }));
    ASSERT_EQ(RestoreDataFiles(archive, data), ZipResult::Ok);

    EXPECT_EQ(read(data / "x.dat"), marker + " 2") << "later member of the same plain name wins";
    EXPECT_EQ(read(data / "abs.dat"), marker + " 3");
    EXPECT_EQ(read(data / "y.hvt"), marker + " 4");
    EXPECT_EQ(read(data / "win.dat"), marker + " 5");
    EXPECT_EQ(read(data / "drive.hvt"), marker + " 6");
    // The abs.dat member names a path directly in this folder, and "../x.dat" would land here too
    // if its folder part were followed. The listing rules out both.
    EXPECT_EQ(test::filesIn(root.path()), (std::vector<std::string>{"data", "in.zip"})) << "nothing beside the data";
    EXPECT_FALSE(fs::exists(data / "sub"));
    // rfind with position 0 only tests whether the text starts with the marker. A missing
    // /tmp/x.dat reads as empty and passes, and so does a file there that this run didn't write.
    EXPECT_NE(read("/tmp/x.dat").rfind(marker, 0), 0u) << "absolute member names are not followed";
}

TEST_F(DataFolder, LinkMembersAreRefusedBeforeAnythingIsWritten)
{
    const fs::path archive = archiveOutside();
    // Mode 0120777 is a Unix symbolic link, and the member's data is the link's target. The
    // ordinary clients.dat stands before it, so a restore that wrote members as it met them would
    // already have replaced that file when it came to the link.
    ASSERT_TRUE(test::writeArchive(archive, {
                                                {"clients.dat", "would replace clients"},
                                                {"link.dat", "../outside.dat", 0120777},
                                            }));
    EXPECT_EQ(RestoreDataFiles(archive, data), ZipResult::UnsafeMember);
    expectDataUntouched();
    EXPECT_FALSE(fs::exists(root / "outside.dat"));

    // A link that matches neither pattern is no business of the restore.
    ASSERT_TRUE(test::writeArchive(archive, {{"clients.dat", "clients v2"}, {"link.txt", "/etc", 0120777}}));
    EXPECT_EQ(RestoreDataFiles(archive, data), ZipResult::Ok);
    EXPECT_EQ(read(data / "clients.dat"), "clients v2");
}

TEST_F(DataFolder, RestoreReplacesALinkInTheDataFolderNotItsTarget)
{
    write(root / "outside.dat", "outside");
    fs::remove(data / "employ.dat");
    std::error_code linkError;
    // The target is relative to the link's own folder, so from data it leads to root/outside.dat.
    // A restore that opened employ.dat for writing would follow it and overwrite that file.
    fs::create_symlink("../outside.dat", data / "employ.dat", linkError);
    if (linkError)
        GTEST_SKIP() << "no symbolic links here: " << linkError.message();
    const fs::path archive = archiveOutside();
    ASSERT_TRUE(test::writeArchive(archive, {{"employ.dat", "employees v2"}}));

    ASSERT_EQ(RestoreDataFiles(archive, data), ZipResult::Ok);
    EXPECT_EQ(read(root / "outside.dat"), "outside");
    // The link itself has been exchanged for a regular file, which is why outside.dat could keep
    // its contents.
    EXPECT_FALSE(fs::is_symlink(data / "employ.dat"));
    EXPECT_EQ(read(data / "employ.dat"), "employees v2");
}

TEST_F(DataFolder, UnreadableArchivesFailBeforeAnythingIsWritten)
{
    ASSERT_TRUE(test::writeArchive(archiveOutside("good.zip"),
                                   {{"employ.dat", std::string(5000, 'e')}, {"time01.hvt", "entries v2"}}));
    const std::string good = read(archiveOutside("good.zip"));
    write(archiveOutside("truncated.zip"), good.substr(0, good.size() / 2));
    // A zip file is found by the record at its very end, 22 bytes long when there is no comment.
    // Cutting 10 bytes leaves 12 of them, so even an archive with all its member data intact can't
    // be opened.
    write(archiveOutside("cut-short.zip"), good.substr(0, good.size() - 10));
    write(archiveOutside("text.zip"), "This is a letter, not an archive.\r\n");
    // A file of no bytes is not an archive, unlike the 22-byte archive without members, which
    // opens and gives NothingToRestore.
    write(archiveOutside("empty.zip"), "");

    // missing.zip is never written: a path with no file gets its own code, apart from a file that
    // can't be read as a zip.
    const std::pair<const char*, ZipResult> cases[] = {
        {"truncated.zip", ZipResult::NotAnArchive}, {"cut-short.zip", ZipResult::NotAnArchive},
        {"text.zip", ZipResult::NotAnArchive},      {"empty.zip", ZipResult::NotAnArchive},
        {"missing.zip", ZipResult::ArchiveMissing},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(RestoreDataFiles(archiveOutside(name), data), expected) << name;
        expectDataUntouched();
    }
}

TEST_F(DataFolder, DamagedMemberDataReplacesNoFileOfThatPass)
{
    // Stored (uncompressed) members so the damage is a plain byte flip that only the CRC catches.
    const fs::path archive = archiveOutside();
    {
        int error = 0;
        zip_t* za = zip_open(archive.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(za, nullptr);
        // zip_source_buffer keeps the pointer and zip_close reads through it, so the strings must
        // live until then. The last argument, 0, tells libzip not to free them.
        static const std::string first = "clients v2", second = "EMPLOYEES-V2-PAYLOAD";
        for (const auto& [name, bytes] : {std::pair{"clients.dat", &first}, std::pair{"employ.dat", &second}}) {
            const zip_int64_t i = zip_file_add(za, name, zip_source_buffer(za, bytes->data(), bytes->size(), 0), 0);
            ASSERT_GE(i, 0);
            // Without this the payload would be deflated and the search for its text below would
            // find nothing to flip.
            zip_set_file_compression(za, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
        }
        // The members are written to disk only here, so the file can't be read back before this
        // call.
        ASSERT_EQ(zip_close(za), 0);
    }
    std::string bytes = read(archive);
    const auto at = bytes.find("EMPLOYEES-V2-PAYLOAD");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'X';
    write(archive, bytes);

    // clients.dat is whole and comes first, yet it must keep its v1 contents too: all members of a
    // pass are read and checked before the first file is replaced.
    EXPECT_EQ(ExtractFromArchive(archive, data, "*.dat"), ZipResult::DamagedMember);
    expectDataUntouched();
}

// Another machine holding a data file: the restore replaces nothing, so the holder can
// never go on writing to a file that is no longer the one in the folder.
TEST_F(DataFolder, AFileHeldByAnotherProcessRefusesTheWholeRestore)
{
    // time02.hvt is not in the data folder yet and comes after both held files, by name and in the
    // archive. A refused restore must not have created it.
    ASSERT_TRUE(test::writeArchive(archiveOutside(), {{"employ.dat", "employees v2"},
                                                      {"clients.dat", "clients v2"},
                                                      {"time01.hvt", "entries v2"},
                                                      {"time02.hvt", "new entries"}}));
    // One held list file and one held entry file: either kind alone refuses the files of both
    // kinds.
    for (const char* held : {"clients.dat", "time01.hvt"}) {
        test::FileHolder holder(data / held);
        // Without a lock really in place the restore would go through, and the test would blame it
        // for a holder that failed.
        ASSERT_TRUE(holder.holding());
        EXPECT_EQ(RestoreDataFiles(archiveOutside(), data), ZipResult::InUse) << held;
        // Let go before the contents are compared, since a file locked by another process can't be
        // read on every system.
        holder.release();
        expectDataUntouched(); // byte for byte, and no time02.hvt or staged copy left
    }
    EXPECT_EQ(RestoreDataFiles(archiveOutside(), data), ZipResult::Ok);
    EXPECT_EQ(read(data / "clients.dat"), "clients v2");
    EXPECT_EQ(read(data / "time02.hvt"), "new entries");
}

// The lock is held through the swap: an append made through the record layer right after
// a restore lands in the restored file.
TEST_F(DataFolder, ARestoredFileIsTheOneTheNextWriterAppendsTo)
{
    ASSERT_TRUE(test::writeArchive(archiveOutside(), {{"clients.dat", std::string(32, 'r')}}));
    // Opened with the record length of 32 that the restored contents also have, so the record
    // appended later starts on a record boundary.
    RecordFile before(32);
    ASSERT_EQ(before.open(data / "clients.dat"), FileStatus::Ok);
    EXPECT_EQ(RestoreDataFiles(archiveOutside(), data), ZipResult::InUse); // held in this process too
    // The restore just before was refused because of this handle; the next one can succeed only
    // once it is closed.
    ASSERT_TRUE(before.close());
    ASSERT_EQ(RestoreDataFiles(archiveOutside(), data), ZipResult::Ok);
    ASSERT_EQ(appendRecord(data / "clients.dat", NameRecord{"Acme", 2}), FileStatus::Ok);
    // The restored 32 bytes followed by the new record: the append went to the file now in the
    // folder, not to the one it replaced.
    EXPECT_EQ(read(data / "clients.dat"), std::string(32, 'r') + encode(NameRecord{"Acme", 2}));
}

// A target the restore had to create before it met a held one stays, empty (a valid empty
// entry file): removing it after letting go could take a line another machine posted to it.
TEST_F(DataFolder, ARefusedRestoreKeepsWhatIsPostedToATargetItCreated)
{
    write(data / "time03.hvt", "held elsewhere");
    // time02.hvt is missing from the folder and comes before the held time03.hvt, so its target is
    // created before the restore meets the lock that refuses it.
    ASSERT_TRUE(test::writeArchive(archiveOutside(), {{"time02.hvt", "new entries"}, {"time03.hvt", "entries v2"}}));
    {
        test::FileHolder holder(data / "time03.hvt");
        ASSERT_TRUE(holder.holding());
        EXPECT_EQ(RestoreDataFiles(archiveOutside(), data), ZipResult::InUse);
        // Posted while time03.hvt is still held: the refused restore must have let go of
        // time02.hvt by the time it returns.
        ASSERT_EQ(appendRecord(data / "time02.hvt", NameRecord{"Posted", 1}), FileStatus::Ok);
    }
    // Exactly the posted record, so the refused restore neither left its own "new entries" there
    // nor cleared the file afterwards.
    EXPECT_EQ(read(data / "time02.hvt"), encode(NameRecord{"Posted", 1}));
    EXPECT_EQ(read(data / "time03.hvt"), "held elsewhere");
}

// A backup reads every file under its lock: one held elsewhere is reported, never left out.
TEST_F(DataFolder, ABackupReportsAFileInUse)
{
    const fs::path archive = archiveOutside();
    {
        // The inner block ends the hold, so the second backup differs from the first only in that
        // the file is free.
        test::FileHolder holder(data / "clients.dat");
        ASSERT_TRUE(holder.holding());
        EXPECT_EQ(BackupDataFiles(archive, data), ZipResult::InUse);
    }
    EXPECT_EQ(BackupDataFiles(archive, data), ZipResult::Ok);
}

TEST_F(DataFolder, ARestoreThatCannotSaveWhatItReplacesReplacesNothing)
{
    ASSERT_TRUE(test::writeArchive(archiveOutside(), {{"employ.dat", "employees v2"}, {"time01.hvt", "entries v2"}}));
    RestoreRun run;
    // The folder doesn't exist, so the copy of the files about to be replaced can't be written.
    // That has to stop the restore before it touches anything.
    run.saveFolder = root / "missing";
    run.day = Date{2026, 12, 18};
    EXPECT_EQ(RestoreDataFiles(archiveOutside(), data, run), ZipResult::WriteFailed);
    // WriteFailed alone doesn't say which write went wrong. saveFailed marks the safety copy, file
    // and reason name it and its trouble, and saved stays empty because no such archive exists.
    EXPECT_TRUE(run.saveFailed);
    EXPECT_EQ(run.file, "timesheets-before-restore-20261218.zip");
    EXPECT_FALSE(run.reason.empty());
    EXPECT_TRUE(run.saved.empty());
    expectDataUntouched();

    // Saved, the archive holds exactly the files that were replaced, as they were.
    fs::create_directory(root / "missing");
    // Keeps the folder and the day, and clears the failure fields so that they can only speak of
    // the second run.
    RestoreRun again = run;
    again.saveFailed = false;
    again.reason.clear();
    ASSERT_EQ(RestoreDataFiles(archiveOutside(), data, again), ZipResult::Ok) << again.reason;
    const fs::path check = root / "check";
    fs::create_directory(check);
    ASSERT_EQ(RestoreDataFiles(again.saved, check), ZipResult::Ok);
    // clients.dat is missing because the restore didn't replace it; the saved archive covers only
    // the files that were overwritten.
    EXPECT_EQ(test::filesIn(check), (std::vector<std::string>{"employ.dat", "time01.hvt"}));
    EXPECT_EQ(read(check / "employ.dat"), "employees v1");
    EXPECT_EQ(read(check / "time01.hvt"), "entries v1");
}

TEST(RestoreQuestionText, SaysWhatEachEntryFileGoesFromAndTo)
{
    struct Case {
        RestorePreview preview;
        std::vector<std::string> says;
        std::vector<std::string> never;
    };
    // The leading 0 in each preview stands for an archive of unknown date, and -1 for an entry
    // file that is not in the folder. The warning "posted since" belongs to 20 entries against 21,
    // where the folder holds more than the archive; 5 against 5 and a file not in the folder must
    // not raise it. Counts of one take the singular, and a count of zero is not mentioned.
    const Case cases[] = {
        {{0, {{"time01.hvt", 20, 21}}, 2, 0},
         {"time01.hvt: 20 entries in the archive, 21 entries in the folder now", "2 list files will be replaced too.",
          "posted since", "(its date is not known)"},
         {}},
        {{0, {{"time02.hvt", 1, -1}, {"time01.hvt", 5, 5}}, 1, 1},
         {"time02.hvt: 1 entry in the archive, not in the folder now", "time01.hvt: 5 entries in the archive, 5 entries",
          "1 list file and 1 other data file will be replaced too."},
         {"posted since"}},
        {{0, {}, 0, 2}, {"The archive holds no entry file.", "2 other data files will be replaced too."}, {"list file"}},
    };
    for (const Case& c : cases) {
        const std::string text = RestoreQuestion("/b/timesheets.zip", c.preview);
        EXPECT_TRUE(text.starts_with("Restore the data files from the archive\n/b/timesheets.zip\n")) << text;
        EXPECT_NE(text.find("first saved in a new archive beside this one"), std::string::npos) << text;
        for (const std::string& part : c.says)
            EXPECT_NE(text.find(part), std::string::npos) << part << " in:\n" << text;
        for (const std::string& part : c.never)
            EXPECT_EQ(text.find(part), std::string::npos) << part << " in:\n" << text;
    }
}
