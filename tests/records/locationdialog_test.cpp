// The start-up window driven through its real widgets.

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

#include "fakeshell.h"
#include "records/forms/locationdialog.h"
#include "records/forms/formkit.h"
#include "records/text.h"
#include "tempdir.h"

#ifndef _WIN32
#include <unistd.h>
#endif
#include <cerrno>
#include <system_error>

using namespace horavia;
namespace fs = std::filesystem;

namespace {

// Paths the tests expect and paths they store are turned into text by this one function, so both
// sides of a comparison have the same form. Native separators are kept; folderItem() converts them
// where the tree needs forward slashes.
QString pathString(const fs::path& p)
{
    const auto u = p.u8string();
    // u8string() gives char or char8_t elements depending on the language standard; the cast reads
    // the same UTF-8 bytes in either case.
    return QString::fromUtf8(reinterpret_cast<const char*>(u.data()), static_cast<qsizetype>(u.size()));
}

// One start of the program: a program folder, a data folder, the window and the frame it opens.
struct Start {
    test::TempDir program;
    test::TempDir data;
    test::FakeShell shell;
    // Both counters run for the whole life of a Start and are not reset by open(), so a test that
    // opens the window twice sees the sum.
    int framesOpened = 0;
    int endCalls = 0;
    // Declared last, so it is destroyed first: the window was built on shell.programState and
    // shell.scripted, and its hooks capture this object.
    std::unique_ptr<LocationDialog> form;

    // Both folders start out the same. A test for a system-wide install points InstallationFolder
    // elsewhere before it calls open().
    Start() { state().ProgramFolder = state().InstallationFolder = program.path(); }
    ProgramState& state() { return shell.programState; }
    // Puts a location record in the program folder as if a former start had saved it, so it has to
    // be called before open(). The folder itself need not exist. The length stored beside the text
    // is its size in bytes, narrowed to 16 bits.
    void saveLocation(const fs::path& folder)
    {
        const std::string text = ss(pathString(folder));
        program.writeFile(kSavedDirFile, encode(LocationRecord{text, static_cast<std::int16_t>(text.size())}));
    }
    // Calling this again plays the next start of the program: the folders and the state stay, the
    // window is new. Assigning the new window destroys the old one, so widget pointers fetched
    // earlier must be fetched again with child().
    LocationDialog& open()
    {
        StartupHooks hooks;
        // Each opening hands out the same shell, which stays owned by Start, so its lock and
        // unlock counts can be checked afterwards.
        hooks.openMainWindow = [this]() -> Shell* {
            ++framesOpened;
            return &shell;
        };
        // Ending the program is only counted here, so the test process runs on and can look at the
        // closed window.
        hooks.endProgram = [this] { ++endCalls; };
        form = std::make_unique<LocationDialog>(state(), shell.scripted, hooks);
        form->show();
        return *form;
    }
    // Finds a widget by object name and type in the current window. The result is null when either
    // does not match, and text1() and label7() use it at once, so a renamed control breaks them.
    template <typename W> W* child(const char* name) { return form->findChild<W*>(QString::fromLatin1(name)); }
    QString text1() { return child<QLineEdit>("Text1")->text(); }
    QString label7() { return child<QLabel>("Label7")->text(); }
    // The key goes to the focused widget, as a user's would, and to the window itself when nothing
    // has the focus.
    void pressReturn() { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), Qt::Key_Return); }
    // Finds a folder by the path kept in the item's user data, not by its label. It returns null
    // when the tree holds no such item, so a deeper folder may have to be reached by opening its
    // parents first.
    QTreeWidgetItem* folderItem(const fs::path& folder)
    {
        // The tree keeps Qt's form of a path ("C:/data" on Windows).
        const QString wanted = QDir::fromNativeSeparators(pathString(folder));
        auto* tree = child<QTreeWidget>("Dir1");
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toString() == wanted)
                return *it;
        return nullptr;
    }
    void doubleClickFolder(const fs::path& folder)
    {
        auto* tree = child<QTreeWidget>("Dir1");
        QTreeWidgetItem* item = folderItem(folder);
        // A failed check returns from this helper only; the calling test goes on with the failure
        // recorded.
        QVERIFY2(item, qPrintable(pathString(folder)));
        // The signal is emitted directly, so the item need not be scrolled into view or have a
        // place on the screen.
        emit tree->itemDoubleClicked(item, 0);
    }
    void clickFile(const QString& name)
    {
        auto* list = child<QListWidget>("File1");
        const auto found = list->findItems(name, Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        // visualItemRect() is measured in the viewport's coordinates, which is why the click below
        // goes to the viewport and not to the list.
        const QRect r = list->visualItemRect(found.front());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }
};

} // namespace

// The current folder belongs to the whole process and the window changes it, so init() notes it
// and cleanup() puts it back around each test, and around each row of a test with data. The tests
// share nothing else through the class: each builds its own Start.
class LocationDialogTest : public QObject {
    Q_OBJECT
    fs::path m_previous;

private slots:
    void init() { m_previous = fs::current_path(); }
    void cleanup() { fs::current_path(m_previous); }

    void controlsCarryTheirNamesAndCaptions()
    {
        Start s;
        LocationDialog& form = s.open();
        QCOMPARE(form.windowTitle(), QStringLiteral("Specify Location of Timesheet Files"));
        // The lookup is by QWidget, so only the object names are fixed here, not the widget types.
        // A missing name is printed by the check.
        for (const char* name : {"Drive1", "Dir1", "Text1", "File1", "Label1", "Label2", "Label3", "Label4",
                                 "Label5", "Label6", "Label7"})
            QVERIFY2(form.findChild<QWidget*>(QString::fromLatin1(name)), name);
        QCOMPARE(s.child<QPushButton>("CmdOK")->text(), QStringLiteral("OK"));
        QCOMPARE(s.child<QPushButton>("CmdExit")->text(), QStringLiteral("Exit"));
        QCOMPARE(s.child<QLabel>("Label1")->text(),
                 QStringLiteral("If the location shown is correct, simply hit Return or Click on OK."));
        QVERIFY(!s.child<QLineEdit>("Text1")->isEnabled());
        QCOMPARE(s.child<QComboBox>("Drive1")->accessibleName(), QStringLiteral("Drive"));
        QCOMPARE(s.child<QTreeWidget>("Dir1")->accessibleName(), QStringLiteral("Directory"));
        QCOMPARE(s.child<QLineEdit>("Text1")->accessibleName(), QStringLiteral("Location"));
    }

    void firstStartShowsTheProgramFolderAndReturnSavesIt()
    {
        Start s;
        s.open();
        // No location record was written, so the window falls back to the program folder.
        QCOMPARE(s.text1(), pathString(s.program.path()));
        QCOMPARE(s.label7(), QStringLiteral("No files found"));

        s.pressReturn();
        QCOMPARE(s.framesOpened, 1);
        QVERIFY(!s.form->isVisible());
        QCOMPARE(s.endCalls, 0);
        QCOMPARE(fs::current_path(), s.program.path());
        const std::string bytes = s.program.readFile(kSavedDirFile);
        // One record is 202 bytes: 200 for the path and 2 for its 16-bit length.
        QCOMPARE(bytes.size(), std::size_t{202});
        const LocationRecord saved = decodeLocation(bytes);
        QCOMPARE(qs(savedFolder(saved)), pathString(s.program.path()));
        // The path is padded with blanks, so its length is the index of the last other character
        // plus one: for "/tmp/ab" followed by blanks that is 6 + 1 = 7.
        QCOMPARE(static_cast<int>(saved.PathLength), static_cast<int>(saved.Path.find_last_not_of(' ') + 1));
        QCOMPARE(s.shell.lockCalls, 1);
        QCOMPARE(s.shell.unlockCalls, 1);
        QVERIFY(s.shell.scripted.messages.empty()); // no entry files, no message
        QVERIFY(!s.state().PersonalisedEmployee);
    }

    void savedFolderThatNoLongerExistsOpensQuietlyOnTheProgramFolder()
    {
        Start s;
        // The folder "removed" is never created, so the record names a place that does not exist.
        s.saveLocation(s.data / "removed");
        s.open();
        QCOMPARE(s.text1(), pathString(s.program.path()));
        QVERIFY(s.shell.scripted.messages.empty());
    }

    void okNamesThePickedEntryFile_data()
    {
        QTest::addColumn<QString>("pick");
        QTest::addColumn<QString>("expected");
        // Each row runs the test below once with a fresh Start. An empty pick stands for a user
        // who clicks no file.
        QTest::newRow("picked") << QStringLiteral("time02.hvt") << QStringLiteral("Entries will be saved to time02.hvt");
        QTest::newRow("none picked") << QString() << QStringLiteral("No file name has been selected");
    }
    void okNamesThePickedEntryFile()
    {
        QFETCH(QString, pick);
        QFETCH(QString, expected);
        Start s;
        s.data.writeFile("time01.hvt", "");
        s.data.writeFile("time02.hvt", "");
        s.saveLocation(s.data.path());
        s.open();
        QCOMPARE(s.text1(), pathString(s.data.path()));
        QCOMPARE(s.label7(), QStringLiteral("Optional: - Please choose a file to automatically save entries to"));
        QCOMPARE(s.child<QListWidget>("File1")->count(), 2);
        if (!pick.isEmpty())
            s.clickFile(pick);
        // The click alone sets the name, before OK is pressed. A null QString equals an empty one,
        // so this check also serves the row without a pick.
        QCOMPARE(qs(s.state().EntryFileName), pick);

        QTest::mouseClick(s.child<QPushButton>("CmdOK"), Qt::LeftButton);
        QCOMPARE(fs::current_path(), s.data.path());
        QCOMPARE(s.shell.scripted.messages.size(), std::size_t{1});
        const MessageRequest& m = s.shell.scripted.lastMessage();
        QCOMPARE(qs(m.text), expected);
        QCOMPARE(qs(m.title), QStringLiteral("Horavia"));
        QCOMPARE(m.icon, MsgIcon::Information);
    }

    void pickedFileSurvivesAFolderChangeAndAFolderWithoutEntriesSaysNothing()
    {
        Start s;
        s.data.writeFile("time01.hvt", "");
        fs::create_directory(s.data / "empty");
        s.saveLocation(s.data.path());
        s.open();
        s.clickFile(QStringLiteral("time01.hvt"));
        s.doubleClickFolder(s.data / "empty");
        QCOMPARE(s.text1(), pathString(s.data / "empty"));
        QCOMPARE(s.label7(), QStringLiteral("No files found"));
        QCOMPARE(s.child<QListWidget>("File1")->count(), 0);
        // The name outlives the list it was picked from: File1 is empty by now, yet the state
        // still holds time01.hvt.
        QCOMPARE(qs(s.state().EntryFileName), QStringLiteral("time01.hvt"));

        QTest::mouseClick(s.child<QPushButton>("CmdOK"), Qt::LeftButton);
        QCOMPARE(fs::current_path(), s.data / "empty");
        // A name is set, but the chosen folder holds no entry files, and that is what keeps OK
        // silent here.
        QVERIFY(s.shell.scripted.messages.empty());
    }

    void returnInTheFolderListOpensTheHighlightedFolderFirst()
    {
        Start s;
        fs::create_directory(s.program / "shared");
        s.open();
        auto* tree = s.child<QTreeWidget>("Dir1");
        tree->setFocus();
        // This only moves the highlight. The first Return opens the highlighted folder; the second
        // finds it already shown and confirms it.
        tree->setCurrentItem(s.folderItem(s.program / "shared"));
        QTest::keyClick(tree, Qt::Key_Return);
        QCOMPARE(s.text1(), pathString(s.program / "shared"));
        QCOMPARE(s.framesOpened, 0);
        QTest::keyClick(tree, Qt::Key_Return); // now on the folder shown: confirms
        QCOMPARE(s.framesOpened, 1);
        QCOMPARE(fs::current_path(), s.program / "shared");
    }

    void pickingTheDriveAlreadyShownKeepsTheFolder()
    {
        Start s;
        s.saveLocation(s.data.path());
        s.open();
        auto* drive1 = s.child<QComboBox>("Drive1");
        QVERIFY(drive1->currentIndex() >= 0);
        // The drive's data has to be the beginning of the folder's path. Case is ignored because
        // Windows may write a drive letter either way.
        QVERIFY(QDir::fromNativeSeparators(pathString(s.data.path()))
                    .startsWith(QDir::fromNativeSeparators(drive1->currentData().toString()), Qt::CaseInsensitive));
        // Qt sends activated even when the user chooses the entry already current, so the window
        // has to cope with a choice that changes nothing.
        emit drive1->activated(drive1->currentIndex());
        QCOMPARE(s.text1(), pathString(s.data.path()));
        // OK was not pressed: the current folder already follows the folder shown.
        QCOMPARE(fs::current_path(), s.data.path());
        QVERIFY(s.shell.scripted.messages.empty());
    }

    void okOnAFolderRemovedMeanwhileIsRefusedAndTheWindowStaysUsable()
    {
        Start s;
        fs::create_directory(s.data / "gone");
        s.open();
        // The window starts on the program folder, so the tree is walked up to the parent and down
        // again. This relies on both temporary folders having the same parent.
        s.doubleClickFolder(s.program.path().parent_path());
        s.doubleClickFolder(s.data.path());
        s.doubleClickFolder(s.data / "gone");
        QCOMPARE(s.text1(), pathString(s.data / "gone"));
        std::error_code ec;
        // The error_code form reports a failure instead of throwing, so the Windows case below can
        // skip the test.
        fs::remove(s.data / "gone", ec);
#ifdef _WIN32
        // Windows refuses to remove the folder the program has made current, as a share does.
        if (ec)
            QSKIP("the current folder cannot be removed on this system");
#endif
        QVERIFY2(!ec, ec.message().c_str());

        QTest::mouseClick(s.child<QPushButton>("CmdOK"), Qt::LeftButton);
        QCOMPARE(s.framesOpened, 0);
        QVERIFY(s.form->isVisible());
        QCOMPARE(s.shell.scripted.messages.size(), std::size_t{1});
        QCOMPARE(s.shell.scripted.lastMessage().icon, MsgIcon::Exclamation);
        // The refusal comes before the location is saved, so a next start would not be sent to the
        // lost folder.
        QCOMPARE(s.program.readFile(kSavedDirFile).size(), std::size_t{0});
        // The window shows a folder that exists again, and OK now takes it.
        QVERIFY(!s.text1().isEmpty());
        QVERIFY(fs::is_directory(s.form->view().folder));
        QTest::mouseClick(s.child<QPushButton>("CmdOK"), Qt::LeftButton);
        QCOMPARE(s.framesOpened, 1);
        QCOMPARE(fs::current_path(), s.form->view().folder);
    }

    // A folder the user cannot write is refused at OK with the system's reason, instead of
    // failing later at the first list or posting.
    void aFolderThatCannotBeWrittenIsRefusedWithTheReason()
    {
        Start s;
#ifdef _WIN32
        QSKIP("no folder here refuses new files to this user");
#else
        fs::path locked = s.data / "locked";
        fs::create_directory(locked);
        // Reading and entering stay allowed, so the window can show the folder; only creating
        // files in it is denied.
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
        // Permissions do not stop the superuser; the kernel's own folder does.
        if (::geteuid() == 0)
            locked = "/sys";
        s.saveLocation(locked);
        s.open();
        QCOMPARE(s.text1(), pathString(locked));
        QTest::mouseClick(s.child<QPushButton>("CmdOK"), Qt::LeftButton);
        // The rights are given back before the checks, because a failed check leaves the function
        // at once and the folder must still be removable then. The path is spelled out since
        // locked may name /sys by now.
        fs::permissions(s.data / "locked", fs::perms::owner_all);
        QCOMPARE(s.framesOpened, 0);
        QVERIFY(s.form->isVisible());
        QCOMPARE(s.shell.scripted.messages.size(), std::size_t{1});
        const std::string& told = s.shell.scripted.lastMessage().text;
        QVERIFY2(told.find("cannot be used for the data files") != std::string::npos, told.c_str());
        QVERIFY2(told.find(std::generic_category().message(EACCES)) != std::string::npos, told.c_str());
        QVERIFY(told.find(ss(pathString(locked))) != std::string::npos);
        // Finding out whether the folder can be written must leave no file behind in it.
        QVERIFY(fs::is_empty(s.data / "locked"));
#endif
    }

    // A folder whose data went to a server is refused: files started anew there would split
    // the office's data, and nothing in it is created.
    void aFolderMovedToAServerIsRefused()
    {
        Start s;
        const fs::path moved = s.data / "moved";
        fs::create_directory(moved);
        { std::ofstream(moved / "horavia-server.conf") << "host = db.office.example\n"; }
        s.saveLocation(moved);
        s.open();
        QTest::mouseClick(s.child<QPushButton>("CmdOK"), Qt::LeftButton);
        QCOMPARE(s.framesOpened, 0);
        QVERIFY(s.form->isVisible());
        QCOMPARE(s.shell.scripted.messages.size(), std::size_t{1});
        const std::string& told = s.shell.scripted.lastMessage().text;
        QVERIFY2(told.find("moved to a database server") != std::string::npos, told.c_str());
        // The one entry counted is the configuration file written above, so the refused OK added
        // nothing.
        QCOMPARE(std::distance(fs::directory_iterator(moved), fs::directory_iterator()), 1);
    }

    // The file picked is picked again at the next start (when its folder still holds it),
    // and a pick taken back with Ctrl+click is forgotten too.
    void thePickedEntryFileIsRememberedForTheNextStart()
    {
        Start s;
        s.data.writeFile("time01.hvt", "");
        s.data.writeFile("time02.hvt", "");
        s.saveLocation(s.data.path());
        s.open();
        QVERIFY(s.state().EntryFileName.empty());
        s.clickFile(QStringLiteral("time02.hvt"));
        QTest::mouseClick(s.child<QPushButton>("CmdOK"), Qt::LeftButton);
        QCOMPARE(s.framesOpened, 1);

        // The state outlives the window within one Start. Without clearing it, the name found
        // after the next open() could be left over from the click rather than read from the saved
        // file.
        s.state().EntryFileName.clear();
        s.shell.scripted.messages.clear();
        s.open();
        QCOMPARE(qs(s.state().EntryFileName), QStringLiteral("time02.hvt"));
        auto* list = s.child<QListWidget>("File1");
        // The remembered name has to come back both in the state and as the selected row, so that
        // the user sees where entries will go.
        QCOMPARE(list->selectedItems().size(), qsizetype{1});
        QCOMPARE(list->selectedItems().front()->text(), QStringLiteral("time02.hvt"));
        // Taken back: nothing picked, and nothing picked at the start after.
        const auto picked = list->findItems(QStringLiteral("time02.hvt"), Qt::MatchExactly);
        // Ctrl+click on a selected row takes the selection back, where a plain click would leave
        // it selected.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          list->visualItemRect(picked.front()).center());
        QVERIFY(s.state().EntryFileName.empty());
        QTest::mouseClick(s.child<QPushButton>("CmdOK"), Qt::LeftButton);
        QCOMPARE(qs(s.shell.scripted.lastMessage().text), QStringLiteral("No file name has been selected"));
        // What an earlier version wrote and reads: the location record alone.
        QCOMPARE(s.program.readFile(kSavedDirFile).size(), std::size_t{202});
        s.open();
        QVERIFY(s.state().EntryFileName.empty());
        // The earlier list went with the window that open() replaced, so the pointer is fetched
        // anew; the check is that it is not null.
        QVERIFY(list = s.child<QListWidget>("File1"));
        QVERIFY(list->selectedItems().isEmpty());
    }

    // A remembered file the folder no longer holds is not picked: entries would otherwise go to
    // a new file of that name without the user seeing it in the list.
    void aRememberedFileThatHasGoneIsNotPicked()
    {
        Start s;
        s.data.writeFile("time01.hvt", "");
        const std::string text = ss(pathString(s.data.path()));
        // A remembered pick is a second record of the same layout straight after the location. Its
        // length, 8, is the number of characters in "gone.hvt".
        s.program.writeFile(kSavedDirFile, encode(LocationRecord{text, static_cast<std::int16_t>(text.size())}) +
                                               encode(LocationRecord{"gone.hvt", 8}));
        s.open();
        QCOMPARE(s.text1(), pathString(s.data.path()));
        QVERIFY(s.state().EntryFileName.empty());
        QVERIFY(s.child<QListWidget>("File1")->selectedItems().isEmpty());
    }

    // A system-wide install keeps its own files in the user's hidden configuration folder; the
    // data folder it proposes is a visible one in the user's documents, made when confirmed.
    void aSystemWideInstallProposesAVisibleFolderAndMakesItAtOk()
    {
        Start s;
        // An installation folder apart from the program folder is what brings about a proposal;
        // the last check of this test shows that equal folders give an empty path.
        s.state().InstallationFolder = s.program / "config";
        fs::create_directory(s.state().InstallationFolder);
        const fs::path proposed = proposedDataFolder(s.state(), s.data / "Documents");
        QCOMPARE(pathString(proposed), pathString(s.data / "Documents" / "Horavia"));
        s.state().ProposedDataFolder = proposed;
        s.open();
        QCOMPARE(s.text1(), pathString(proposed));
        QCOMPARE(s.label7(), QStringLiteral("No files found"));
        // The proposed folder is listed in the tree although it is not on the disk yet. Showing it
        // must not create it; only confirming does.
        QVERIFY(s.folderItem(proposed));
        QVERIFY(!fs::exists(proposed));

        s.pressReturn();
        QCOMPARE(s.framesOpened, 1);
        QVERIFY(s.shell.scripted.messages.empty());
        QVERIFY(fs::is_directory(proposed));
        QCOMPARE(fs::current_path(), proposed);
        // The record is written to the installation folder, not to the program folder as in the
        // tests where the two are the same.
        const LocationRecord saved = decodeLocation(s.program.readFile("config/" + std::string(kSavedDirFile)));
        QCOMPARE(qs(savedFolder(saved)), pathString(proposed));

        // Next start: the saved folder, no longer a proposal.
        s.open();
        QCOMPARE(s.text1(), pathString(proposed));

        // A program folder that can be written keeps proposing the folder it starts in.
        s.state().InstallationFolder = s.state().ProgramFolder;
        QVERIFY(proposedDataFolder(s.state(), s.data / "Documents").empty());
    }

    void aProposedFolderThatCannotBeMadeIsRefusedWithTheReason()
    {
        Start s;
        // A plain file takes the name of the parent folder, so creating "Horavia" beneath it fails
        // for any user, whatever the permissions.
        s.data.writeFile("Documents", "a file where the folder should be");
        s.state().InstallationFolder = s.program / "config";
        fs::create_directory(s.state().InstallationFolder);
        s.state().ProposedDataFolder = s.data / "Documents" / "Horavia";
        s.open();
        QTest::mouseClick(s.child<QPushButton>("CmdOK"), Qt::LeftButton);
        QCOMPARE(s.framesOpened, 0);
        QVERIFY(s.form->isVisible());
        QCOMPARE(s.shell.scripted.messages.size(), std::size_t{1});
        const std::string& told = s.shell.scripted.lastMessage().text;
        QVERIFY2(told.find(ss(pathString(s.data / "Documents" / "Horavia")) + " cannot be created: ") !=
                     std::string::npos,
                 told.c_str());
#ifndef _WIN32
        QVERIFY2(told.find(std::generic_category().message(ENOTDIR)) != std::string::npos, told.c_str());
#endif
        // Either outcome counts as nothing saved: no record file, or an empty one.
        QVERIFY(!fs::exists(s.program / "config" / kSavedDirFile) ||
                s.program.readFile("config/" + std::string(kSavedDirFile)).empty());
    }

    // The folder is used for this session all the same; the message names the file that could
    // not be written and the system's reason.
    void aLocationThatCannotBeStoredNamesTheFileAndTheReason()
    {
        Start s;
        s.saveLocation(s.data.path());
        s.open();
        // The folder is switched only after open(), so the saved location is still read; the
        // record that OK writes then has no folder to go to.
        s.state().InstallationFolder = s.program / "gone";
        QTest::mouseClick(s.child<QPushButton>("CmdOK"), Qt::LeftButton);
        QCOMPARE(s.framesOpened, 1);
        QCOMPARE(fs::current_path(), s.data.path());
        QCOMPARE(s.shell.scripted.messages.size(), std::size_t{1});
        const std::string& told = s.shell.scripted.lastMessage().text;
        // The message shows paths with the system's own separators, so the expected text is
        // converted the same way.
        const std::string file = ss(pathString((s.program / "gone" / kSavedDirFile).make_preferred()));
        QVERIFY2(told.find("It is used for this session.\r\rFile: " + file + "\r") != std::string::npos, told.c_str());
        // Text must follow the file name, which is the reason. Leaving out the first letter of "ry
        // again" catches the phrase with a capital or a small t.
        QVERIFY2(!told.ends_with("\r") && told.find("ry again") == std::string::npos, told.c_str());
    }

    void aFolderThatCannotBeOpenedIsSaidWithTheReason()
    {
        Start s;
        fs::create_directory(s.data / "gone");
        s.saveLocation(s.data.path());
        s.open();
        // The tree was filled while the folder existed, so its item remains after the removal and
        // can still be double-clicked.
        QVERIFY(s.folderItem(s.data / "gone"));
        fs::remove(s.data / "gone");
        s.doubleClickFolder(s.data / "gone");
        QCOMPARE(s.shell.scripted.messages.size(), std::size_t{1});
        const std::string& told = s.shell.scripted.lastMessage().text;
        const std::string start = "The folder " + ss(pathString((s.data / "gone").make_preferred())) + " cannot be opened: ";
        // More than one character has to follow the colon and blank, so a lone full stop would not
        // pass as a reason.
        QVERIFY2(told.starts_with(start) && told.size() > start.size() + 1, told.c_str());
        QCOMPARE(s.text1(), pathString(s.data.path()));
    }

    void pathOverTwoHundredCharactersIsSavedCut()
    {
        Start s;
        fs::path deep = s.program.path();
        std::vector<fs::path> steps;
        // Each step adds 31 characters, a separator and 30 letters. From a start of 20 characters,
        // six steps give 206 and the seventh gives 237, which ends the loop. Short names keep each
        // part within the limits of file systems while the whole passes 200.
        while (pathString(deep).size() <= 220) {
            deep /= std::string(30, 'x');
            steps.push_back(deep);
        }
        fs::create_directories(deep);
        s.open();
        // The folders are opened one level at a time, as a user would go down the tree.
        for (const fs::path& step : steps)
            s.doubleClickFolder(step);
        QCOMPARE(s.text1(), pathString(deep));

        s.pressReturn();
        QCOMPARE(fs::current_path(), deep);
        const LocationRecord saved = decodeLocation(s.program.readFile(kSavedDirFile));
        QCOMPARE(static_cast<int>(saved.PathLength), 200);
        // The cut affects only what is saved: the session itself runs in the full path. left(200)
        // counts UTF-16 units, which match the stored bytes as long as the path is plain ASCII.
        QCOMPARE(qs(saved.Path), pathString(deep).left(200));
        QCOMPARE(s.state().SavedDataPath, saved.Path);
    }

    void personalisedMachineIsKnownBeforeTheMenusAreUnlocked()
    {
        Start s;
        s.program.writeFile(kEmployeeFile, encode(EmployeeRecord{"Murphy, J", {}, 0}));
        s.open();
        // The name is known as soon as the window is open, before Return leads to the unlocking.
        // An absent name would show as an empty text in the failure instead of throwing.
        QCOMPARE(qs(s.state().PersonalisedEmployee.value_or("")), QStringLiteral("Murphy, J"));
        s.pressReturn();
        QCOMPARE(s.shell.unlockCalls, 1);
        QCOMPARE(qs(s.state().PersonalisedEmployee.value_or("")), QStringLiteral("Murphy, J"));
    }

    void exitAndClosingEndTheProgramWithoutSaving()
    {
        // Each way out gets its own Start, so the counters begin at zero and the end must be
        // reported exactly once, whether by button, Escape or title bar.
        for (int way : {0, 1, 2}) {
            Start s;
            s.open();
            if (way == 0)
                QTest::mouseClick(s.child<QPushButton>("CmdExit"), Qt::LeftButton);
            else if (way == 1)
                QTest::keyClick(s.form.get(), Qt::Key_Escape);
            else
                s.form->close(); // title bar
            QVERIFY(!s.form->isVisible());
            QCOMPARE(s.endCalls, 1);
            QCOMPARE(s.framesOpened, 0);
            QCOMPARE(s.program.readFile(kSavedDirFile).size(), std::size_t{0});
        }
    }
};

// Creates the QApplication the widgets need and runs the private slots as tests. The class is
// defined in a source file, so its moc output has to be included below.
QTEST_MAIN(LocationDialogTest)
#include "locationdialog_test.moc"
