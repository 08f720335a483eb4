/*
 * Drives the choice of data folder from start-up to OK against real temporary folders, and checks
 * what is left on disk. LoadStartup turns the saved location into a LocationView and makes that
 * folder current, ChangeFolder gives a view of another folder, and ConfirmLocation takes a view
 * and stores it. They share the ProgramState, the files in the program folder and the process's
 * current directory, so a case calls LoadStartup before it confirms anything. The later tests call
 * chooseInstallationFolder and replaceInstallationFile directly, without that state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "fileholder.h"
#include "records/installationfile.h"
#include "records/startup.h"
#include "records/text.h"
#include "tempdir.h"

using namespace horavia;
namespace fs = std::filesystem;

namespace {

// Every case moves the current directory; put it back for the next one.
class StartupTest : public ::testing::Test {
protected:
    // Both folders of the state point at one temporary folder, so a case finds saveddir.dat and
    // employee.dat in `program` and keeps `data` for the folder the user picks.
    void SetUp() override
    {
        m_previous = fs::current_path();
        state.ProgramFolder = program.path();
        state.InstallationFolder = program.path();
    }
    // Runs before the fixture's members are destroyed, also after a failed ASSERT, so the process
    // has left the temporary folders by the time their TempDir objects go.
    void TearDown() override { fs::current_path(m_previous); }

    // The length is passed separately from the path so that a case can store a record whose two
    // fields disagree, such as a real folder with length 0 or -5.
    void saveLocation(const std::string& path, int length)
    {
        program.writeFile(kSavedDirFile, encode(LocationRecord{path, static_cast<std::int16_t>(length)}));
    }

    test::TempDir program;
    test::TempDir data;
    ProgramState state;

private:
    fs::path m_previous;
};

// Copies the UTF-8 bytes one by one, which works whether u8string() returns std::string or, from
// C++20, std::u8string.
std::string pathText(const fs::path& p)
{
    const auto u = p.u8string();
    return std::string(u.begin(), u.end());
}

} // namespace

TEST_F(StartupTest, FirstStartShowsTheProgramFolderAndOkStoresIt)
{
    const LocationView view = LoadStartup(state);
    EXPECT_EQ(fs::current_path(), program.path());
    EXPECT_EQ(view.text, pathText(program.path()));
    EXPECT_EQ(view.pathLength, static_cast<int>(view.text.size()));
    EXPECT_EQ(view.contents, "No files found");
    EXPECT_FALSE(state.PersonalisedEmployee);
    EXPECT_TRUE(state.SavedDataPath.empty());

    const ConfirmOutcome outcome = ConfirmLocation(state, view);
    EXPECT_TRUE(outcome.accepted);
    EXPECT_FALSE(outcome.problem);

    const std::string bytes = program.readFile(kSavedDirFile);
    // 200 bytes of path followed by the two bytes of the 16-bit length.
    ASSERT_EQ(bytes.size(), 202u);
    const LocationRecord stored = decodeLocation(bytes);
    EXPECT_EQ(stored.PathLength, view.pathLength);
    EXPECT_EQ(savedFolder(stored), view.text);
    // The padding stays in SavedDataPath, so it has to go through trimSpaces before it is compared
    // with a folder's text.
    EXPECT_EQ(state.SavedDataPath.size(), 200u) << "kept as stored, padding included";
    EXPECT_EQ(trimSpaces(state.SavedDataPath), view.text);
}

// The upper-case .HVT counts as an entry file. Left out are clients.dat, notes.hvt.txt, which only
// has .hvt in the middle of its name, and old.hvt, which is a folder. time02.HVT is created first
// but expected second, so the list cannot simply be in order of creation.
TEST_F(StartupTest, SavedFolderBecomesCurrentAndListsItsEntryFiles)
{
    data.writeFile("time02.HVT", "");
    data.writeFile("Time01.hvt", "");
    data.writeFile("clients.dat", "");
    data.writeFile("notes.hvt.txt", "");
    fs::create_directory(data / "old.hvt");
    const std::string path = pathText(data.path());
    saveLocation(path, static_cast<int>(path.size()));

    const LocationView view = LoadStartup(state);
    EXPECT_EQ(fs::current_path(), data.path());
    EXPECT_EQ(view.text, path);
    EXPECT_EQ(view.entryFiles, (std::vector<std::string>{"Time01.hvt", "time02.HVT"}));
    EXPECT_EQ(view.contents, "Optional: - Please choose a file to automatically save entries to");
    EXPECT_EQ(trimSpaces(state.SavedDataPath), path);
}

TEST_F(StartupTest, UnusableSavedLocationsFallBackSilentlyToTheProgramFolder)
{
    const std::string gone = pathText(data / "gone");
    // The two bad lengths go with a folder that does exist, so only the length can cause the
    // fallback; the first case has a correct length and a folder that is never created.
    const struct {
        const char* what;
        std::string path;
        int length;
    } cases[] = {
        {"folder no longer exists", gone, static_cast<int>(gone.size())},
        {"zero length", pathText(data.path()), 0},
        {"negative length", pathText(data.path()), -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        saveLocation(c.path, c.length);
        const LocationView view = LoadStartup(state);
        EXPECT_EQ(fs::current_path(), program.path());
        EXPECT_EQ(view.text, pathText(program.path()));
    }
}

TEST_F(StartupTest, PersonalisationRecordIsReadStripped)
{
    // This first call also creates employee.dat, with no record in it, so the optional must stay
    // empty although the file is there.
    LoadStartup(state);
    EXPECT_FALSE(state.PersonalisedEmployee) << "an empty employee.dat is not a personalisation";

    program.writeFile(kEmployeeFile, encode(EmployeeRecord{"  Murphy, J", {}, 0}));
    // Loading again into the same state picks up the record written since; nothing from the first
    // call hides it.
    LoadStartup(state);
    ASSERT_TRUE(state.PersonalisedEmployee);
    EXPECT_EQ(*state.PersonalisedEmployee, "Murphy, J");
}

TEST_F(StartupTest, PathOverTwoHundredCharactersIsStoredCut)
{
    // Each level adds 41 characters, a separator and 40 letters, so the path passes 230 without
    // any single name being too long for the file system. From a base of 30 characters it grows
    // 71, 112, 153, 194, 235 and stops after five levels.
    fs::path deep = data.path();
    while (pathText(deep).size() <= 230)
        deep /= std::string(40, 'd');
    fs::create_directories(deep);
    LoadStartup(state);
    const auto view = ChangeFolder(deep);
    ASSERT_TRUE(view);
    ASSERT_GT(view->pathLength, 200);

    ASSERT_TRUE(ConfirmLocation(state, *view).accepted);
    // Only the stored record is cut; the session itself works in the full-length folder.
    EXPECT_EQ(fs::current_path(), deep);
    const std::string bytes = program.readFile(kSavedDirFile);
    ASSERT_EQ(bytes.size(), 202u);
    const LocationRecord stored = decodeLocation(bytes);
    // The length is cut along with the text, so the record never claims more characters than it
    // holds.
    EXPECT_EQ(stored.PathLength, 200);
    EXPECT_EQ(stored.Path, view->text.substr(0, 200));
}

TEST_F(StartupTest, OkOnAFolderRemovedMeanwhileStoresNothing)
{
    fs::create_directory(data / "sub");
    LoadStartup(state);
    const auto view = ChangeFolder(data / "sub");
    ASSERT_TRUE(view);
    // The process steps out of the folder first, because Windows refuses to remove a folder that
    // is some process's current directory.
    fs::current_path(program.path());
    fs::remove(data / "sub");

    const ConfirmOutcome outcome = ConfirmLocation(state, *view);
    EXPECT_FALSE(outcome.accepted);
    ASSERT_TRUE(outcome.problem);
    EXPECT_EQ(outcome.problem->icon, MsgIcon::Exclamation);
    EXPECT_EQ(program.readFile(kSavedDirFile).size(), 0u);
    EXPECT_FALSE(ChangeFolder(data / "sub"));
}

TEST_F(StartupTest, SavedDirHeldByAnotherProcessStillOpensTheDataFolder)
{
    // LoadStartup runs before the holder takes the file, so the save inside ConfirmLocation is
    // what meets the hold.
    const LocationView first = LoadStartup(state);
    const auto view = ChangeFolder(data.path());
    ASSERT_TRUE(view);
    test::FileHolder holder(program / kSavedDirFile);
    ASSERT_TRUE(holder.holding());

    // `accepted` and `saved` are separate answers: the folder is taken into use although storing
    // it failed, and `problem` carries the warning to show.
    const ConfirmOutcome outcome = ConfirmLocation(state, *view);
    EXPECT_TRUE(outcome.accepted);
    EXPECT_EQ(outcome.saved, FileStatus::InUse);
    ASSERT_TRUE(outcome.problem);
    EXPECT_NE(outcome.problem->text.find("another user"), std::string::npos);
    EXPECT_EQ(fs::current_path(), data.path());
    EXPECT_EQ(trimSpaces(state.SavedDataPath), view->text);
}

// The picked name is trimmed before it is shown, and other.hvt is confirmed although no such file
// exists. The last row picks a name too, yet a folder without entry files gives no message.
TEST_F(StartupTest, EntryFileMessageDependsOnTheDataFolderHoldingEntryFiles)
{
    data.writeFile("time01.hvt", "");
    const struct {
        const char* picked;
        bool folderHasEntries;
        const char* expected; // nullptr: no message
    } cases[] = {
        {"", true, "No file name has been selected"},
        {" time01.hvt ", true, "Entries will be saved to time01.hvt"},
        {"other.hvt", true, "Entries will be saved to other.hvt"},
        {"time01.hvt", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picked);
        state.EntryFileName = c.picked;
        const auto message = entryFileMessage(state, c.folderHasEntries ? data.path() : program.path());
        // A row without a message ends here, since the checks below read through the optional.
        if (!c.expected) {
            EXPECT_FALSE(message);
            continue;
        }
        ASSERT_TRUE(message);
        EXPECT_EQ(message->text, c.expected);
        EXPECT_EQ(message->title, "Horavia");
        EXPECT_EQ(message->icon, MsgIcon::Information);
    }
}

TEST(InstallationFolder, UnwritableProgramFolderFallsBackToTheUserFolder)
{
    test::TempDir dir;
    // Running as root defeats permission bits, so "cannot be written" is a folder under a plain file.
    dir.writeFile("plainfile", "x");
    const fs::path user = dir / "config" / "Horavia";
    // Neither `config` nor the folder below it exists yet, so choosing the user folder has to
    // create both levels.
    EXPECT_EQ(chooseInstallationFolder(dir / "plainfile" / "bin", user), user);
    EXPECT_TRUE(fs::is_directory(user));

    // The user folder exists by now, and a writable program folder still comes first.
    EXPECT_EQ(chooseInstallationFolder(dir.path(), user), dir.path());
    EXPECT_TRUE(fs::exists(dir / kSavedDirFile)) << "the first start creates it";
}

// A folder name the record cannot hold: used for this run, the user is told, and the
// location stored before is kept rather than replaced by a name with "?" in it.
TEST_F(StartupTest, AFolderNameOutsideTheCodePageIsUsedNowAndNotStored)
{
    const fs::path plain = data / "dane";
    const fs::path polish = data.path() / fs::path(u8"dane-łódź");
    fs::create_directory(plain);
    std::error_code ec;
    // The error_code overload reports the failure instead of throwing, so a system that cannot
    // make this name skips the test rather than failing it.
    if (!fs::create_directory(polish, ec))
        GTEST_SKIP() << "this system cannot name a folder dane-łódź here (Wine in the C locale): " << ec.message();
    LoadStartup(state);
    ASSERT_TRUE(ConfirmLocation(state, *ChangeFolder(plain)).accepted);
    const std::string stored = program.readFile(kSavedDirFile);

    // A fresh ProgramState stands for a restart: what it knows of the earlier folder can only come
    // from saveddir.dat.
    ProgramState second;
    second.ProgramFolder = second.InstallationFolder = program.path();
    EXPECT_EQ(LoadStartup(second).folder, plain);
    const auto view = ChangeFolder(polish);
    ASSERT_TRUE(view);
    const ConfirmOutcome outcome = ConfirmLocation(second, *view);
    EXPECT_TRUE(outcome.accepted);
    EXPECT_EQ(outcome.saved, FileStatus::Failed);
    ASSERT_TRUE(outcome.problem);
    EXPECT_EQ(outcome.problem->icon, MsgIcon::Exclamation);
    EXPECT_EQ(outcome.problem->text, "The name of the folder " + view->text +
                                         " cannot be remembered for the next start, because it holds characters "
                                         "that cannot be stored. It is used for this session.");
    EXPECT_EQ(fs::current_path(), polish);
    // Memory and disk differ on purpose from here on: the state holds the new folder for this
    // session, while the file still names `plain`.
    EXPECT_EQ(trimSpaces(second.SavedDataPath), view->text);
    EXPECT_EQ(program.readFile(kSavedDirFile), stored);

    // The next start shows the folder it was told it would, not the program folder.
    ProgramState third;
    third.ProgramFolder = third.InstallationFolder = program.path();
    const LocationView next = LoadStartup(third);
    EXPECT_EQ(next.folder, plain);
    EXPECT_EQ(fs::current_path(), plain);
}

namespace {

// Directory iteration has no defined order, so the names are sorted to let callers compare the
// whole list, which also catches an unexpected extra file.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(pathText(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// The per-installation files are this machine's own: the first start and OK leave them and nothing
// beside them, which is all the uninstall script knows to remove.
TEST_F(StartupTest, FirstStartAndOkLeaveOnlyTheInstallationFiles)
{
    LoadStartup(state);
    const auto view = ChangeFolder(data.path());
    ASSERT_TRUE(view);
    const ConfirmOutcome outcome = ConfirmLocation(state, *view);
    ASSERT_TRUE(outcome.accepted);
    EXPECT_EQ(outcome.saved, FileStatus::Ok);
    EXPECT_EQ(namesIn(program.path()), (std::vector<std::string>{kEmployeeFile, kSavedDirFile}));
    EXPECT_EQ(program.readFile(kSavedDirFile), encode(LocationRecord{view->text, static_cast<std::int16_t>(view->pathLength)}));

    // Stored again over the first: still the one record.
    const ConfirmOutcome again = ConfirmLocation(state, *view);
    EXPECT_EQ(again.saved, FileStatus::Ok);
    // A record appended instead of replaced would make this 404 bytes rather than 202.
    EXPECT_EQ(program.readFile(kSavedDirFile).size(), LocationRecord::kLength);
    EXPECT_EQ(namesIn(program.path()), (std::vector<std::string>{kEmployeeFile, kSavedDirFile}));
}

// An earlier version wrote saveddir.dat as a shared file and left its append note; the start-up reads
// the record as before and the note goes.
TEST_F(StartupTest, SideFilesAnEarlierVersionLeftGoAtStartUp)
{
    const std::string saved = pathText(data.path());
    {
        // Written through the shared-file class rather than writeFile, so that the side files
        // beside it are the ones that class really makes.
        TypedRecordFile<LocationRecord> earlier;
        ASSERT_EQ(earlier.open(program / kSavedDirFile), FileStatus::Ok);
        ASSERT_TRUE(earlier.write(1, LocationRecord{saved, static_cast<std::int16_t>(textLength(saved))}));
        earlier.close();
    }
    program.writeFile(std::string(kSavedDirFile) + ".hvj.new", "");
    program.writeFile(std::string(kEmployeeFile) + ".hvj.new", "");

    LoadStartup(state);
    // The saved folder becoming current shows that the record was read and not lost in the
    // clean-up.
    EXPECT_EQ(fs::current_path(), data.path());
    EXPECT_EQ(namesIn(program.path()), (std::vector<std::string>{kEmployeeFile, kSavedDirFile}));
}

TEST(InstallationFile, ReplacesTheWholeFileAndRemovesWhatIsBesideIt)
{
    test::TempDir folder;
    // The rows cover a file that does not exist yet, new contents shorter than the old, where 80
    // bytes become 40 and no old tail may remain, and new contents of equal length.
    const struct {
        const char* name;
        std::string before; // "" : no file yet
        std::string after;
    } cases[] = {
        {"saveddir.dat", "", std::string(202, 'a')},
        {"employee.dat", std::string(80, 'x'), std::string(40, 'b')},
        {"horavia.ini", "[Reports]\nExactNameOnly=1\n", "[Reports]\nExactNameOnly=0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.before.empty())
            folder.writeFile(c.name, c.before);
        for (const char* suffix : {".hva", ".hvj", ".hvj.new"})
            folder.writeFile(std::string(c.name) + suffix, "left by an earlier version");
        EXPECT_EQ(replaceInstallationFile(folder / c.name, c.after), FileStatus::Ok);
        EXPECT_EQ(folder.readFile(c.name), c.after);
    }
    // Checked once after all the rows, so it also shows that no replacement file stayed behind
    // under a temporary name.
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"employee.dat", "horavia.ini", "saveddir.dat"}));
}

TEST(InstallationFile, AFailedReplacementLeavesTheFileAsItWas)
{
    test::TempDir folder;
    folder.writeFile("saveddir.dat", "old");
    // The replacement name is taken by a folder: nothing can be written under it.
    fs::create_directory(folder / "saveddir.dat.new");
    std::string error;
    EXPECT_EQ(replaceInstallationFile(folder / "saveddir.dat", "new", &error), FileStatus::Failed);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(folder.readFile("saveddir.dat"), "old");

    // `error` still holds the text of the first failure, so only the status is checked here. The
    // missing folder must not be created as a by-product.
    EXPECT_EQ(replaceInstallationFile(folder / "missing" / "saveddir.dat", "new", &error), FileStatus::Failed);
    EXPECT_FALSE(fs::exists(folder / "missing"));
}
