/*
 * Drives the backup and restore windows with simulated clicks and keys against a temporary folder
 * tree, and checks the messages, the controls and the files on disk. Each test first builds an
 * Office, which must come before any window because the windows start on the current folder and
 * the Office sets it. Messages go to a fake shell that records them and gives scripted answers, so
 * nothing waits for a user. The two menu entries block while their window is open, so their test
 * queues its clicks beforehand.
 */
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "backup/backup.h"
#include "backup/forms/backupforms.h"
#include "backup/forms/backupdialog.h"
#include "backup/forms/restoredialog.h"
#include "fakeshell.h"
#include "fileholder.h"
#include "tempdir.h"
#include "zipfixture.h"

namespace fs = std::filesystem;
using namespace horavia;

namespace {

// A data folder (made current, as at start-up) with list and entry files, and a
// sibling folder to browse to.
struct Office {
    // Declared first because data and away are initialised from it, and members are initialised in
    // the order of declaration.
    test::TempDir root;
    fs::path data = root / "data";
    fs::path away = root / "away";
    test::FakeShell shell;

    Office()
    {
        fs::create_directory(data);
        fs::create_directory(away);
        // Each file holds its own name and a version, so employ.dat reads "employ.dat v1". A
        // restore that replaced it, or put another file's content in it, shows up when it is read.
        for (const char* name : {"employ.dat", "clients.dat", "time01.hvt"})
            std::ofstream(data / name) << name << " v1";
        // Lies in the data folder but must be kept out of the archive, and does not count as
        // something to back up.
        std::ofstream(data / "notes.txt") << "not data";
        root.enter();
        // Has to follow root.enter(), so that data is the folder left current. Several tests check
        // at their end that it still is.
        fs::current_path(data);
    }
    // Gives a path the way the windows show it, with backslashes on Windows. Message texts are
    // compared with the plain path.string() instead.
    static QString q(const fs::path& p) { return QDir::toNativeSeparators(QString::fromStdString(p.string())); }
    // Reads the bytes unchanged, without newline translation. A file that cannot be opened gives
    // an empty string, so a comparison with the expected content fails instead of the helper
    // stopping the run.
    std::string read(const fs::path& p) const
    {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

// Type and object name must both match, at any depth below the form. A missing control ends the
// whole run, not just the test, so the pointer returned is never null.
template <class T> T* child(QWidget* form, const char* name)
{
    T* w = form->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// Opens a folder in Dir1 the way a user does: double click on its entry.
bool openFolder(QWidget* form, const fs::path& folder)
{
    auto* dir1 = child<QListWidget>(form, "Dir1");
    // Both sides go through cleanPath, so different separators or a trailing slash do not hide a
    // match.
    const QString wanted = QDir::cleanPath(QString::fromStdString(folder.string()));
    for (int i = 0; i < dir1->count(); ++i) {
        QListWidgetItem* item = dir1->item(i);
        if (QDir::cleanPath(item->data(Qt::UserRole).toString()) == wanted) {
            // The rectangle is in viewport coordinates, so the clicks go to the viewport and not
            // to the list widget. It is taken first, as the double click changes the list's
            // entries.
            const QPoint at = dir1->visualItemRect(item).center();
            QTest::mouseClick(dir1->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(dir1->viewport(), Qt::LeftButton, {}, at);
            return true;
        }
    }
    return false;
}

// Every visible control can be told apart by assistive technology.
void expectAccessibleNames(QWidget* form)
{
    // A failed QVERIFY2 here leaves this helper only: the test is marked as failed, but its
    // remaining lines still run. Labels, hidden controls, unnamed widgets and Qt's own qt_
    // children are left out.
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(form) || qobject_cast<QLabel*>(w) || w->objectName().isEmpty() ||
            w->objectName().startsWith(QStringLiteral("qt_")))
            continue;
        // A widget without a text property, such as a list, gives an empty string here, so it
        // passes only with an accessible name.
        const QString name = w->accessibleName().isEmpty() ? w->property("text").toString() : w->accessibleName();
        QVERIFY2(!name.isEmpty(), qPrintable(w->objectName()));
    }
}

} // namespace

// The slots run in the order of declaration, each with a fresh Office. Where one slot tries both
// windows with the same shell, it clears the recorded messages in between.
class BackupFormsTest : public QObject {
    Q_OBJECT

private slots:
    void backupWindowStartsOnTheDataFolder()
    {
        Office office;
        BackupDialog form(office.shell, {QStringLiteral("/")});
        form.show();
        QCOMPARE(form.windowTitle(), QStringLiteral("Zip data files"));
        QCOMPARE(child<QLabel>(&form, "Label1")->text(), QStringLiteral("Backup Name & Location"));
        QCOMPARE(child<QPushButton>(&form, "CmdOK")->text(), QStringLiteral("Backup"));
        QCOMPARE(child<QPushButton>(&form, "Command1")->text(), QStringLiteral("Cancel"));
        // The location offered is the current folder joined with the fixed name timesheets.zip.
        QCOMPARE(child<QLabel>(&form, "Label2")->text(), Office::q(office.data / "timesheets.zip"));
        QCOMPARE(child<QLineEdit>(&form, "Text2")->text(), Office::q(office.data));
        // Hidden from the user, yet it holds the error number after a failed backup, where another
        // test reads it.
        QVERIFY(!child<QLineEdit>(&form, "Text1")->isVisible());
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        expectAccessibleNames(&form);
    }

    void backupGoesToTheBrowsedFolderWhileTheDataFolderStays()
    {
        Office office;
        BackupDialog form(office.shell, {QStringLiteral("/")});
        form.show();
        // Dir1 starts on the data folder, so the way to its sibling goes up to the parent and then
        // down.
        QVERIFY(openFolder(&form, office.root.path()));
        QVERIFY(openFolder(&form, office.away));
        QCOMPARE(child<QLabel>(&form, "Label2")->text(), Office::q(office.away / "timesheets.zip"));

        QTest::mouseClick(child<QPushButton>(&form, "CmdOK"), Qt::LeftButton);
        QCOMPARE(office.shell.scripted.texts(), std::vector<std::string>{"Files successfully backed up."});
        QCOMPARE(office.shell.scripted.lastMessage().title, std::string("Success"));
        QCOMPARE(office.shell.scripted.lastMessage().icon, MsgIcon::Information);
        QCOMPARE(office.shell.scripted.busyDepth, 0);
        QVERIFY(office.shell.scripted.busyCalls > 0);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(!form.isVisible());
        // Browsing changes where the archive goes, not the process's current folder, from which
        // the data files are found.
        QCOMPARE(fs::current_path(), office.data);

        // What was saved is the data folder's, not the browsed folder's.
        const fs::path check = office.root / "check";
        // Restoring into an empty folder shows what the archive holds: the three data files,
        // without notes.txt.
        fs::create_directory(check);
        QCOMPARE(RestoreDataFiles(office.away / "timesheets.zip", check), ZipResult::Ok);
        QCOMPARE(test::filesIn(check), (std::vector<std::string>{"clients.dat", "employ.dat", "time01.hvt"}));
    }

    void failedBackupShowsItsNumberAndStaysOpen()
    {
        Office office;
        // A file cannot be written over a folder of the same name, so the backup fails when it
        // comes to its archive.
        fs::create_directory(office.away / "timesheets.zip"); // a folder in the archive's way
        BackupDialog form(office.shell, {QStringLiteral("/")});
        form.show();
        QVERIFY(openFolder(&form, office.root.path()));
        QVERIFY(openFolder(&form, office.away));
        QTest::mouseClick(child<QPushButton>(&form, "CmdOK"), Qt::LeftButton);

        // The number is taken from the window and not fixed here; it must be other than zero and
        // be the same one the message shows.
        const QString number = child<QLineEdit>(&form, "Text1")->text();
        QVERIFY(number.toInt() != 0);
        // The number, then the archive that could not be written and the system's reason.
        const std::string head = "There was an error. Backup failed. Error is " + number.toStdString() +
                                 "\r\rFile: " + (office.away / "timesheets.zip").string() + "\r";
        QCOMPARE(office.shell.scripted.texts().size(), std::size_t(1));
        const std::string text = office.shell.scripted.lastMessage().text;
        // rfind from position 0 matches only at the start, so this tests for a prefix. The
        // system's reason after it varies between platforms, so the next check asks only that
        // something follows.
        QVERIFY2(text.rfind(head, 0) == 0, text.c_str());
        QVERIFY2(text.size() > head.size(), "no reason given");
        QCOMPARE(office.shell.scripted.lastMessage().title, std::string("Fail"));
        QCOMPARE(office.shell.scripted.lastMessage().icon, MsgIcon::Exclamation);
        QCOMPARE(office.shell.scripted.busyDepth, 0);
        QVERIFY(form.isVisible());
    }

    void nothingSavedOrRestoredIsNeverReportedAsSuccess()
    {
        Office office;
        // A sound archive without a single data file in it. The restore must report
        // NothingToRestore and not succeed with nothing done.
        QVERIFY(test::writeArchive(office.data / "photos.zip", {{"holiday.jpg", "jpeg"}}));
        RestoreDialog restore(office.shell, {QStringLiteral("/")});
        restore.show();
        auto* file1 = child<QListWidget>(&restore, "File1");
        QCOMPARE(file1->count(), 1);
        QTest::mouseClick(file1->viewport(), Qt::LeftButton, {}, file1->visualItemRect(file1->item(0)).center());
        QTest::mouseClick(child<QPushButton>(&restore, "CmdRestore"), Qt::LeftButton);
        // Just one message is recorded, so the user is not asked to confirm a restore that has
        // nothing to replace.
        QCOMPARE(office.shell.scripted.texts(),
                 std::vector<std::string>{"There was an error. The function failed. Error is " +
                                          std::to_string(code(ZipResult::NothingToRestore))});
        QCOMPARE(office.shell.scripted.lastMessage().title, std::string("Horavia"));
        // The restore window closes after this failure, while the backup window further down stays
        // open after its own.
        QVERIFY(!restore.isVisible());

        office.shell.scripted.messages.clear();
        // Leaves notes.txt and photos.zip in the folder. Neither is a data file, so the backup
        // still finds nothing to save.
        for (const char* name : {"employ.dat", "clients.dat", "time01.hvt"})
            fs::remove(office.data / name);
        BackupDialog backup(office.shell, {QStringLiteral("/")});
        backup.show();
        QTest::mouseClick(child<QPushButton>(&backup, "CmdOK"), Qt::LeftButton);
        QCOMPARE(office.shell.scripted.texts(),
                 std::vector<std::string>{"There was an error. Backup failed. Error is " +
                                          std::to_string(code(ZipResult::NothingToBackUp)) +
                                          "\r\rFile: " + office.data.string()});
        QCOMPARE(office.shell.scripted.lastMessage().title, std::string("Fail"));
        QVERIFY(backup.isVisible());
        // A backup with nothing to save must not leave an empty archive behind.
        QVERIFY(!fs::exists(office.data / "timesheets.zip"));
    }

    void unavailableDriveLeavesTheLocationAlone()
    {
        Office office;
        const QString spare = Office::q(office.away);
        // Never created, so choosing it stands for a drive that is not there.
        const QString gone = Office::q(office.root / "gone");
        // Both windows have the same drive and folder lists, so the same steps run on each. Only
        // the backup window shows its location in Label2, hence the checks on which.
        for (int which = 0; which < 2; ++which) {
            office.shell.scripted.messages.clear();
            std::unique_ptr<QDialog> form;
            if (which == 0)
                form = std::make_unique<BackupDialog>(office.shell, QStringList{QStringLiteral("/"), spare, gone});
            else
                form = std::make_unique<RestoreDialog>(office.shell, QStringList{QStringLiteral("/"), spare, gone});
            form->show();
            auto* drive1 = child<QComboBox>(form.get(), "Drive1");
            auto* dir1 = child<QListWidget>(form.get(), "Dir1");

            // The drives are "/", spare and gone, so index 2 is the missing one. The choice must
            // fall back to "/", with the folder list still on the data folder.
            drive1->setCurrentIndex(2);
            QCOMPARE(office.shell.scripted.texts(), std::vector<std::string>{"Device Unavailable"});
            QCOMPARE(office.shell.scripted.lastMessage().title, std::string("Error"));
            QCOMPARE(office.shell.scripted.lastMessage().icon, MsgIcon::Exclamation);
            QCOMPARE(drive1->currentText(), QStringLiteral("/"));
            QCOMPARE(dir1->currentItem()->data(Qt::UserRole).toString(), QDir::currentPath());
            if (which == 0)
                QCOMPARE(child<QLabel>(form.get(), "Label2")->text(), Office::q(office.data / "timesheets.zip"));

            // An available drive moves the folder list (and the backup location) to it.
            drive1->setCurrentIndex(1);
            // The count is still 1: neither the fall back to "/" nor the move to a drive that
            // exists may bring a second message.
            QCOMPARE(office.shell.scripted.messages.size(), std::size_t(1));
            QCOMPARE(dir1->currentItem()->data(Qt::UserRole).toString(),
                     QDir::cleanPath(QString::fromStdString(office.away.string())));
            if (which == 0)
                QCOMPARE(child<QLabel>(form.get(), "Label2")->text(), Office::q(office.away / "timesheets.zip"));
            QCOMPARE(fs::current_path(), office.data);
        }
    }

    void returnInTheFolderListOnlyOpensTheFolder()
    {
        // Return opens the highlighted folder; it must not also press the window's default button.
        Office office;
        // Gives the restore window an archive to choose; its content does not matter, as it is
        // never restored.
        std::ofstream(office.data / "old.zip") << "x";
        for (int which = 0; which < 2; ++which) {
            office.shell.scripted.messages.clear();
            std::unique_ptr<QDialog> form;
            if (which == 0)
                form = std::make_unique<BackupDialog>(office.shell, QStringList{QStringLiteral("/")});
            else
                form = std::make_unique<RestoreDialog>(office.shell, QStringList{QStringLiteral("/")});
            form->show();
            // With an archive chosen, a press of Restore would go ahead and bring up a message, so
            // the empty message list below does prove that Return did not reach the button.
            if (which == 1) {
                auto* file1 = child<QListWidget>(form.get(), "File1");
                QTest::mouseClick(file1->viewport(), Qt::LeftButton, {}, file1->visualItemRect(file1->item(0)).center());
            }
            auto* dir1 = child<QListWidget>(form.get(), "Dir1");
            const QString parent = QDir::cleanPath(QString::fromStdString(office.root.path().string()));
            // Only moves the highlight to the parent folder; it is the Return key that opens it.
            for (int i = 0; i < dir1->count(); ++i)
                if (dir1->item(i)->data(Qt::UserRole).toString() == parent)
                    dir1->setCurrentRow(i);
            dir1->setFocus();
            QTest::keyClick(dir1, Qt::Key_Return);

            QCOMPARE(dir1->currentItem()->data(Qt::UserRole).toString(), parent);
            // The new folder shows in both windows: the backup location moves to it, and the
            // archive list becomes empty because old.zip is in the data folder.
            if (which == 0)
                QCOMPARE(child<QLabel>(form.get(), "Label2")->text(), Office::q(office.root / "timesheets.zip"));
            else
                QCOMPARE(child<QListWidget>(form.get(), "File1")->count(), 0);
            QVERIFY(office.shell.scripted.messages.empty());
            QVERIFY(form->isVisible());
            QVERIFY(!fs::exists(office.root / "timesheets.zip"));
            QCOMPARE(office.read(office.data / "employ.dat"), std::string("employ.dat v1"));
        }
    }

    void fileMenuEntriesRunModallyAndLeaveTheDataFolderCurrent()
    {
        Office office;
        // Browse away, then close by Cancel (or the close box): nothing written, nothing moved.
        QString seen;
        bool browsed = false;
        // execBackup does not return until its window closes, so the steps are queued first and
        // run from the window's own event loop. If no modal window is up, seen stays empty and the
        // check after the call fails.
        QTimer::singleShot(0, [&] {
            QWidget* form = QApplication::activeModalWidget();
            seen = form ? form->objectName() : QString();
            // Stops at the first step that fails, but the window is closed below in either case.
            // Otherwise a failed step would leave execBackup waiting for good.
            browsed = form && openFolder(form, office.root.path()) && openFolder(form, office.away);
            if (form)
                QTest::mouseClick(child<QPushButton>(form, "Command1"), Qt::LeftButton);
        });
        execBackup(office.shell);
        QCOMPARE(seen, QStringLiteral("DZFORM1"));
        QVERIFY(browsed);
        QCOMPARE(office.shell.unlockCalls, 1);
        QVERIFY(office.shell.scripted.messages.empty());
        QVERIFY(!fs::exists(office.away / "timesheets.zip"));
        QCOMPARE(fs::current_path(), office.data);

        // Cleared so that the true left by the first window cannot pass for the second.
        browsed = false;
        // The same steps for the restore window, this time ended with close(), as the close box
        // would, instead of with the Cancel button.
        QTimer::singleShot(0, [&] {
            QWidget* form = QApplication::activeModalWidget();
            seen = form ? form->objectName() : QString();
            browsed = form && openFolder(form, office.root.path()) && openFolder(form, office.away);
            if (form)
                form->close();
        });
        execRestore(office.shell);
        QCOMPARE(seen, QStringLiteral("DZForm2"));
        QVERIFY(browsed);
        QVERIFY(office.shell.scripted.messages.empty());
        QCOMPARE(fs::current_path(), office.data);
    }

    void restoreWindowListsOnlyArchives()
    {
        Office office;
        // A.ZIP shows that the case of the ending does not matter, and notes.zip.txt that .zip
        // must come last. The folder made below shows that a matching name is not enough: it must
        // be a file.
        for (const char* name : {"b.zip", "A.ZIP", "notes.zip.txt"})
            std::ofstream(office.data / name) << "x";
        fs::create_directory(office.data / "folder.zip");
        RestoreDialog form(office.shell, {QStringLiteral("/")});
        form.show();
        QCOMPARE(form.windowTitle(), QStringLiteral("Restore"));
        QCOMPARE(child<QLabel>(&form, "Label2")->text(), QStringLiteral("Name of file to restore"));
        QCOMPARE(child<QPushButton>(&form, "CmdRestore")->text(), QStringLiteral("Restore"));
        QCOMPARE(child<QLabel>(&form, "Label3")->text(), Office::q(office.data));
        QVERIFY(child<QLabel>(&form, "Label1")->text().isEmpty());
        auto* file1 = child<QListWidget>(&form, "File1");
        QStringList shown;
        for (int i = 0; i < file1->count(); ++i)
            shown << file1->item(i)->text();
        // The order expected is by name, not the order in which the files were made.
        QCOMPARE(shown, (QStringList{QStringLiteral("A.ZIP"), QStringLiteral("b.zip")}));
        expectAccessibleNames(&form);

        QVERIFY(openFolder(&form, office.root.path()));
        QVERIFY(openFolder(&form, office.away));
        // The list follows the folder, and the sibling folder holds no archive.
        QCOMPARE(file1->count(), 0);
    }

    void restoreNeedsAChosenArchive()
    {
        Office office;
        RestoreDialog form(office.shell, {QStringLiteral("/")});
        form.show();
        QTest::mouseClick(child<QPushButton>(&form, "CmdRestore"), Qt::LeftButton);
        QCOMPARE(office.shell.scripted.texts(), std::vector<std::string>{"Please select a file to restore."});
        QCOMPARE(office.shell.scripted.lastMessage().title, std::string("Error"));
        QCOMPARE(office.shell.scripted.lastMessage().icon, MsgIcon::Exclamation);
        // The refusal comes before any work starts, so the busy state is never entered.
        QCOMPARE(office.shell.scripted.busyCalls, 0);
        QVERIFY(form.isVisible());
    }

    void restoreFromABrowsedArchiveReplacesDataFiles()
    {
        Office office;
        // The name's mixed case must still be listed. The second entry sits in a folder inside the
        // archive and has to land as time01.hvt directly in the data folder.
        QVERIFY(test::writeArchive(office.away / "Saved.Zip",
                                   {{"employ.dat", "employees v2"}, {"old/time01.hvt", "entries v2"}}));
        RestoreDialog form(office.shell, {QStringLiteral("/")});
        form.show();
        QVERIFY(openFolder(&form, office.root.path()));
        QVERIFY(openFolder(&form, office.away));
        auto* file1 = child<QListWidget>(&form, "File1");
        QCOMPARE(file1->count(), 1);
        QTest::mouseClick(file1->viewport(), Qt::LeftButton, {}, file1->visualItemRect(file1->item(0)).center());
        QCOMPARE(child<QLabel>(&form, "Label1")->text(), Office::q(office.away / "Saved.Zip"));

        // Replacing data needs a confirmation, and this is the scripted answer to it. Two messages
        // are therefore expected: the question, then the result.
        office.shell.scripted.messageAnswers = {MsgAnswer::Yes};
        QTest::mouseClick(child<QPushButton>(&form, "CmdRestore"), Qt::LeftButton);
        QCOMPARE(office.shell.scripted.messages.size(), std::size_t(2));
        QCOMPARE(office.shell.scripted.messages[0].title, std::string("Restore"));
        QVERIFY(office.shell.scripted.lastMessage().text.starts_with("The requested files were successfully restored."));
        QCOMPARE(office.shell.scripted.lastMessage().title, std::string("Restore successful"));
        QCOMPARE(office.shell.scripted.lastMessage().icon, MsgIcon::Information);
        QVERIFY(!form.isVisible());
        QCOMPARE(office.read(office.data / "employ.dat"), std::string("employees v2"));
        QCOMPARE(office.read(office.data / "time01.hvt"), std::string("entries v2"));
        // Not in the archive, so the restore leaves the present file as it was and does not delete
        // it.
        QCOMPARE(office.read(office.data / "clients.dat"), std::string("clients.dat v1"));
        // The files go to the data folder, not beside the archive that was browsed to.
        QVERIFY(!fs::exists(office.away / "employ.dat"));
        QCOMPARE(fs::current_path(), office.data);
    }

    // A list or an entry file another machine holds stops the backup, and the message names it
    // so the user knows which one to wait for.
    void backupWhileAFileIsInUseNamesIt()
    {
        for (const char* held : {"employ.dat", "time01.hvt"}) {
            // Built anew for each held file. The window and the holder are declared after it and
            // so are destroyed before it, which lets go of the file before the temporary folder
            // goes.
            Office office;
            test::FileHolder holder(office.data / held);
            // Makes sure the file is really held; without that the backup would simply succeed and
            // the failure would point at the wrong place.
            QVERIFY(holder.holding());
            BackupDialog form(office.shell, {QStringLiteral("/")});
            form.show();
            QTest::mouseClick(child<QPushButton>(&form, "CmdOK"), Qt::LeftButton);

            QCOMPARE(office.shell.scripted.texts(),
                     std::vector<std::string>{"File being used by another user. Try again in a few moments\r\rFile: " +
                                              (office.data / held).string()});
            QCOMPARE(office.shell.scripted.lastMessage().title, std::string("Message"));
            QCOMPARE(office.shell.scripted.busyDepth, 0);
            QVERIFY(form.isVisible());
        }
    }

    // Another machine has a list file open: the restore replaces nothing, says so in the
    // usual words, and stays open for the try again.
    void restoreWhileAFileIsInUseReplacesNothing()
    {
        Office office;
        // The archive has new versions of both files, but only employ.dat is held below. That
        // makes a restore that replaced one file and then stopped visible.
        QVERIFY(test::writeArchive(office.data / "saved.zip",
                                   {{"employ.dat", "employees v2"}, {"time01.hvt", "entries v2"}}));
        test::FileHolder holder(office.data / "employ.dat");
        QVERIFY(holder.holding());
        RestoreDialog form(office.shell, {QStringLiteral("/")});
        form.show();
        auto* file1 = child<QListWidget>(&form, "File1");
        file1->setFocus();
        // With nothing chosen yet, the Down key takes the first row, which is the only archive in
        // the folder.
        QTest::keyClick(file1, Qt::Key_Down);
        office.shell.scripted.messageAnswers = {MsgAnswer::Yes};
        QTest::mouseClick(child<QPushButton>(&form, "CmdRestore"), Qt::LeftButton);

        // The question still comes first; the file in use is reported after the user has answered
        // Yes.
        QCOMPARE(office.shell.scripted.messages.size(), std::size_t(2));
        QCOMPARE(office.shell.scripted.messages[0].title, std::string("Restore"));
        QCOMPARE(office.shell.scripted.lastMessage().text,
                 "File being used by another user. Try again in a few moments\r\rFile: " +
                     (office.data / "employ.dat").string());
        QCOMPARE(office.shell.scripted.lastMessage().title, std::string("Message"));
        QCOMPARE(office.shell.scripted.busyDepth, 0);
        QVERIFY(form.isVisible());
        // This file was free to be replaced and still has its old content, so one held file holds
        // back the whole restore.
        QCOMPARE(office.read(office.data / "time01.hvt"), std::string("time01.hvt v1"));
        // Read once the other machine lets go: Windows refuses a read of a file held elsewhere.
        holder.release();
        QCOMPARE(office.read(office.data / "employ.dat"), std::string("employ.dat v1"));
    }

    void damagedArchiveShowsItsNumberAndLeavesDataAlone()
    {
        Office office;
        // Listed because of its name alone; that it is not an archive is found out when Restore is
        // pressed.
        std::ofstream(office.data / "letter.zip") << "Dear client, this is not an archive.";
        RestoreDialog form(office.shell, {QStringLiteral("/")});
        form.show();
        auto* file1 = child<QListWidget>(&form, "File1");
        file1->setFocus();
        QTest::keyClick(file1, Qt::Key_Down); // choosing by keyboard counts as a click
        QCOMPARE(child<QLabel>(&form, "Label1")->text(), Office::q(office.data / "letter.zip"));

        QTest::mouseClick(child<QPushButton>(&form, "CmdRestore"), Qt::LeftButton);
        const QString number = child<QLineEdit>(&form, "Text2")->text();
        QCOMPARE(number.toInt(), code(ZipResult::NotAnArchive));
        // One message and no scripted answer: the archive is refused before the user is asked to
        // confirm.
        QCOMPARE(office.shell.scripted.texts(),
                 std::vector<std::string>{"There was an error. The function failed. Error is " + number.toStdString()});
        QCOMPARE(office.shell.scripted.lastMessage().title, std::string("Horavia"));
        QCOMPARE(office.shell.scripted.lastMessage().icon, MsgIcon::None);
        QCOMPARE(office.shell.scripted.busyDepth, 0);
        QVERIFY(!form.isVisible());
        QCOMPARE(office.read(office.data / "employ.dat"), std::string("employ.dat v1"));
        // The folder holds what it did before, with no temporary or half-restored file added.
        QCOMPARE(test::filesIn(office.data),
                 (std::vector<std::string>{"clients.dat", "employ.dat", "letter.zip", "notes.txt", "time01.hvt"}));
    }
};

// Creates the QApplication the windows need and runs the slots. The include after it brings in the
// meta-object code for the class above, through which QtTest finds those slots.
QTEST_MAIN(BackupFormsTest)
#include "backupforms_test.moc"
