// The restore window asks before it replaces anything, keeps what it replaces in an archive
// of its own, and never leaves the folder half restored.
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <cstdlib>
#include <ctime>
#include <fstream>

#include "backup/backup.h"
#include "backup/forms/restoredialog.h"
#include "fakeshell.h"
#include "faultscope.h"
#include "records/forms/qtmodal.h"
#include "records/recordfile.h"
#include "records/recordfault.h"
#include "tempdir.h"
#include "zipfixture.h"

namespace fs = std::filesystem;
using namespace horavia;

namespace {

EntryRecord line(int n)
{
    EntryRecord r;
    r.EntryDate = dateToCurrency(Date{2026, 11, 1 + n % 28});
    r.EmployeeNo = 1;
    r.EmployeeName = "Murphy";
    r.ClientNo = 2;
    r.ClientName = "Acme Ltd";
    r.CategoryNo = 1;
    r.CategoryName = "Audit";
    r.Comment = "line " + std::to_string(n);
    r.Hours = Currency::fromWhole(n + 1);
    return r;
}

// A data folder (current, as at start-up) whose entry file holds 20 lines, and a folder
// the archives are kept in.
struct Office {
    // Declared before data and away, because their initializers build on it and members are
    // initialized in declaration order.
    test::TempDir root;
    fs::path data = root / "data";
    fs::path away = root / "away";
    test::FakeShell shell;

    Office()
    {
        fs::create_directory(data);
        fs::create_directory(away);
        // Filler of known length and letter: these tests compare the list files byte for byte and
        // do not decode them.
        std::ofstream(data / "employ.dat", std::ios::binary) << std::string(40, 'e');
        std::ofstream(data / "clients.dat", std::ios::binary) << std::string(64, 'c');
        for (int n = 0; n < 20; ++n)
            post(n);
        root.enter();
        // The tests hand RestoreDialog a shell and a start folder but no data folder, so the
        // process must already stand in the one to be restored.
        fs::current_path(data);
    }
    // A failed QCOMPARE here returns from post only. The failure is recorded, but the calling test
    // carries on.
    void post(int n) const { QCOMPARE(appendRecord(data / "time01.hvt", line(n)), FileStatus::Ok); }
    static std::string read(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The messages show paths with the platform's own separators, so an expected path has to be
    // converted the same way before it is compared.
    static QString q(const fs::path& p) { return QDir::toNativeSeparators(QString::fromStdString(p.string())); }
};

// Finds a control by its object name. A wrong name stops the run with that name in the output,
// where a null pointer would crash at the next click without saying which control was missing.
template <class T> T* child(QWidget* form, const char* name)
{
    T* w = form->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// Browses the restore window to `folder` (a sibling of the data folder) and picks `archive`
// there with a click, as a user does.
void chooseArchive(QWidget* form, const fs::path& folder, const std::string& archive)
{
    auto* dir1 = child<QListWidget>(form, "Dir1");
    // Goes to the parent first and then into the folder, one double-click for each step. A step
    // whose path is not in the list does nothing.
    for (const fs::path& step : {folder.parent_path(), folder}) {
        const QString wanted = QDir::cleanPath(QString::fromStdString(step.string()));
        for (int i = 0; i < dir1->count(); ++i) {
            // Both paths go through cleanPath, so a trailing slash or a doubled separator does not
            // stop them from matching.
            if (QDir::cleanPath(dir1->item(i)->data(Qt::UserRole).toString()) == wanted) {
                // visualItemRect gives viewport coordinates, so the clicks go to the viewport and
                // not to the list widget itself. The point is taken before the first click, as the
                // double-click may refill the list.
                const QPoint at = dir1->visualItemRect(dir1->item(i)).center();
                QTest::mouseClick(dir1->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(dir1->viewport(), Qt::LeftButton, {}, at);
                // After the double-click the list may hold other folders, so the loop must not go
                // on with the old positions.
                break;
            }
        }
    }
    auto* file1 = child<QListWidget>(form, "File1");
    const auto found = file1->findItems(QString::fromStdString(archive), Qt::MatchExactly);
    // As in post, a failure here leaves only this helper; the test goes on with no archive picked
    // and is still reported as failed.
    QVERIFY2(!found.isEmpty(), archive.c_str());
    QTest::mouseClick(file1->viewport(), Qt::LeftButton, {}, file1->visualItemRect(found.front()).center());
}

// The restore window over the real message boxes, for what a scripted answer cannot show:
// the box a user sees, and what Escape answers.
class RealDialogShell final : public Shell {
public:
    ProgramState programState;
    QtModalService real;
    test::FixedClock fixedClock;
    ProgramState& state() override { return programState; }
    ModalService& modal() override { return real; }
    const Clock& clock() const override { return fixedClock; }
    // The window is tested alone, so there are no menus to lock, no main window to hold it and no
    // program to end. These overrides do nothing or hand back what they were given.
    void lockMenus() override {}
    void unlockMenus() override {}
    QWidget* addChildWindow(QWidget* form, bool = false) override { return form; }
    QWidget* dialogParent() override { return nullptr; }
    void reopenEntryForm() override {}
    void endProgram() override {}
};

} // namespace

// Qt Test runs the private slots one after another. Each builds its own Office, so no files or
// scripted answers carry over from one case to the next.
class RestoreQuestionTest : public QObject {
    Q_OBJECT

private slots:
    // A line posted after the backup is what a careless restore loses: the question shows it,
    // and the archive of the replaced files brings it back.
    void restoreAsksAndItsSavedFilesBringBackLaterLines()
    {
        Office office;
        const fs::path first = office.away / "timesheets.zip";
        QCOMPARE(BackupDataFiles(first, office.data), ZipResult::Ok);
        const std::string atBackup = Office::read(office.data / "time01.hvt");
        // The twenty-first line, in the folder but not in the archive. Restoring the archive must
        // drop it, and restoring the saved files must bring it back.
        office.post(20);
        const std::string withLater = Office::read(office.data / "time01.hvt");
        QCOMPARE(withLater.size(), 21 * EntryRecord::kLength);

        {
            RestoreDialog form(office.shell, {QStringLiteral("/")});
            form.show();
            chooseArchive(&form, office.away, "timesheets.zip");
            // The answer has to be queued before the click, because the question is asked and
            // answered while the click is being handled.
            office.shell.scripted.messageAnswers = {MsgAnswer::Yes};
            QTest::mouseClick(child<QPushButton>(&form, "CmdRestore"), Qt::LeftButton);

            // The question comes first and the outcome second.
            QCOMPARE(office.shell.scripted.messages.size(), std::size_t(2));
            const MessageRequest& question = office.shell.scripted.messages[0];
            QCOMPARE(question.title, std::string("Restore"));
            QCOMPARE(question.icon, MsgIcon::Question);
            QCOMPARE(question.buttons, MsgButtons::YesNo);
            QCOMPARE(question.defaultButton, 1); // No
            ArchiveListing listing;
            QCOMPARE(ListArchive(first, DataFilePatterns, listing), ZipResult::Ok);
            // Checked against the system clock, since the archived files were written moments ago.
            // The name of the saved archive carries the fixed date 20240615 instead. Two minutes
            // leave room for a slow run.
            QVERIFY(std::abs(std::time(nullptr) - listing.newest) < 120); // the time of the backup
            // Each part is searched for on its own, so the wording between them may change. The 21
            // entries are the 20 from Office and the one posted later; the two list files are
            // employ.dat and clients.dat.
            for (const std::string& part :
                 {Office::q(first).toStdString(), "saved on " + ShownDateTime(listing.newest),
                  std::string("time01.hvt: 20 entries in the archive, 21 entries in the folder now"),
                  std::string("2 list files"), std::string("posted since")})
                QVERIFY2(question.text.find(part) != std::string::npos, (part + " in: " + question.text).c_str());

            // The replaced files are saved beside the chosen archive, outside the data folder,
            // under the archive's name with the date added.
            const fs::path saved = office.away / "timesheets-before-restore-20240615.zip";
            QVERIFY(fs::exists(saved));
            const MessageRequest& done = office.shell.scripted.lastMessage();
            QCOMPARE(done.title, std::string("Restore successful"));
            QCOMPARE(done.text, "The requested files were successfully restored.\n\nThe files they replaced are saved in\n" +
                                    Office::q(saved).toStdString());
            // A successful restore closes the window, while an answer of No leaves it open for
            // another choice.
            QVERIFY(!form.isVisible());
            QCOMPARE(Office::read(office.data / "time01.hvt"), atBackup);
        }

        // The saved archive is an ordinary backup: restoring it gives the later line back.
        office.shell.scripted.messages.clear();
        // Read before the second restore, which saves its own archive on the same date and could
        // otherwise overwrite this one unnoticed.
        const std::string savedBytes = Office::read(office.away / "timesheets-before-restore-20240615.zip");
        RestoreDialog again(office.shell, {QStringLiteral("/")});
        again.show();
        chooseArchive(&again, office.away, "timesheets-before-restore-20240615.zip");
        office.shell.scripted.messageAnswers = {MsgAnswer::Yes};
        QTest::mouseClick(child<QPushButton>(&again, "CmdRestore"), Qt::LeftButton);
        // The counts are now the other way round: 21 in the archive, 20 in the folder. Index 0 is
        // the new question only because the messages were cleared above.
        QVERIFY(office.shell.scripted.messages[0].text.find(
                    "time01.hvt: 21 entries in the archive, 20 entries in the folder now") != std::string::npos);
        // Only the start is compared, because the rest names this restore's own saved archive.
        QVERIFY(office.shell.scripted.lastMessage().text.starts_with("The requested files were successfully restored."));
        QCOMPARE(Office::read(office.data / "time01.hvt"), withLater);
        QCOMPARE(Office::read(office.data / "employ.dat"), std::string(40, 'e'));
        // The second restore of the day saves under a new name; the first saved archive stays.
        QVERIFY(fs::exists(office.away / "timesheets-before-restore-20240615-2.zip"));
        QCOMPARE(Office::read(office.away / "timesheets-before-restore-20240615.zip"), savedBytes);
    }

    void noLeavesTheFolderUntouched()
    {
        Office office;
        // 230 bytes count as one entry, which the question must then word in the singular.
        QVERIFY(test::writeArchive(office.away / "old.zip", {{"time01.hvt", std::string(230, 'x')}}));
        const std::string before = Office::read(office.data / "time01.hvt");
        RestoreDialog form(office.shell, {QStringLiteral("/")});
        form.show();
        chooseArchive(&form, office.away, "old.zip");
        office.shell.scripted.messageAnswers = {MsgAnswer::No};
        QTest::mouseClick(child<QPushButton>(&form, "CmdRestore"), Qt::LeftButton);

        // Only the question was shown: after No there is no outcome to report.
        QCOMPARE(office.shell.scripted.messages.size(), std::size_t(1));
        QVERIFY(office.shell.scripted.messages[0].text.find(
                    "time01.hvt: 1 entry in the archive, 20 entries in the folder now") != std::string::npos);
        QCOMPARE(Office::read(office.data / "time01.hvt"), before);
        // Nothing may be saved until the answer is Yes, so the chosen archive is still alone in
        // its folder.
        QCOMPARE(test::filesIn(office.away), std::vector<std::string>{"old.zip"});
        QCOMPARE(office.shell.scripted.busyDepth, 0);
        QVERIFY(form.isVisible()); // another archive may be chosen
    }

    // Through the real message box: No is the default button and Escape answers it. The box is
    // saved as a picture when HORAVIA_SHOTS names a folder.
    void escapeOnTheRealQuestionRestoresNothing()
    {
        Office office;
        QVERIFY(BackupDataFiles(office.away / "timesheets.zip", office.data) == ZipResult::Ok);
        // Makes the folder differ from the archive. Without this line a restore that went ahead
        // would write the same bytes, and the comparison at the end could not tell.
        office.post(20);
        const std::string before = Office::read(office.data / "time01.hvt");
        RealDialogShell shell;
        RestoreDialog form(shell, {QStringLiteral("/")});
        form.show();
        chooseArchive(&form, office.away, "timesheets.zip");

        QString text, defaultButton;
        // Queued before the click, because the click does not return while the box is open; the
        // timer fires inside the box's own event loop. If no box is up, text stays empty and the
        // check after the click fails.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Copied now, since the box may be gone once Escape has closed it.
            text = box->text();
            defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            if (const QByteArray shots = qgetenv("HORAVIA_SHOTS"); !shots.isEmpty())
                box->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/restore-question.png"));
            QTest::keyClick(box, Qt::Key_Escape);
        });
        QTest::mouseClick(child<QPushButton>(&form, "CmdRestore"), Qt::LeftButton);
        QVERIFY(text.contains(QStringLiteral("21 entries in the folder now")));
        // The button's text may hold an ampersand marking its shortcut key, which is removed
        // before comparing.
        QCOMPARE(defaultButton.remove(QLatin1Char('&')), QStringLiteral("No"));
        QCOMPARE(Office::read(office.data / "time01.hvt"), before);
        // No archive of replaced files appeared either, so Escape was taken as No before anything
        // was saved.
        QCOMPARE(test::filesIn(office.away), std::vector<std::string>{"timesheets.zip"});
    }

    // Every dated name beside the archive is taken: the files cannot be saved first, so
    // nothing is restored, the message says why, and no existing archive is overwritten.
    void restoreThatCannotSaveFirstRestoresNothing()
    {
        Office office;
        QVERIFY(test::writeArchive(office.away / "old.zip", {{"time01.hvt", std::string(230, 'x')}}));
        std::ofstream(office.away / "timesheets-before-restore-20240615.zip") << "kept";
        // With the plain name above, the names ending in -2 to -999 are taken as well, 999 files
        // in all.
        for (int n = 2; n < 1000; ++n)
            std::ofstream(office.away / ("timesheets-before-restore-20240615-" + std::to_string(n) + ".zip")) << "kept";
        const std::string before = Office::read(office.data / "time01.hvt");
        RestoreDialog form(office.shell, {QStringLiteral("/")});
        form.show();
        chooseArchive(&form, office.away, "old.zip");
        office.shell.scripted.messageAnswers = {MsgAnswer::Yes};
        QTest::mouseClick(child<QPushButton>(&form, "CmdRestore"), Qt::LeftButton);

        // Yes was answered, so a second message follows the question, this time telling why
        // nothing was restored.
        QCOMPARE(office.shell.scripted.messages.size(), std::size_t(2));
        const std::string& told = office.shell.scripted.lastMessage().text;
        QVERIFY2(told.starts_with("Nothing was restored: the files now in the data folder could not be saved first in"),
                 told.c_str());
        QVERIFY2(told.find("no free name") != std::string::npos, told.c_str());
        QCOMPARE(Office::read(office.data / "time01.hvt"), before);
        // The marker text shows that the restore did not write over an archive already there to
        // make room for its own.
        QCOMPARE(Office::read(office.away / "timesheets-before-restore-20240615.zip"), std::string("kept"));
        QCOMPARE(office.shell.scripted.busyDepth, 0);
    }

    // A file that fails once others are replaced: those go back, and the message names the
    // file and the system's reason beside the number.
    void aFailingFilePutsBackTheOnesBeforeIt()
    {
        Office office;
        const fs::path second = office.data / "time02.hvt";
        for (int n = 0; n < 3; ++n)
            QCOMPARE(appendRecord(second, line(n)), FileStatus::Ok);
        // Every member differs from the file it would replace, so a file not put back shows in the
        // comparisons below. The order matters too: employ.dat is replaced first, time01.hvt
        // fails, and time02.hvt is still to come.
        QVERIFY(test::writeArchive(office.away / "old.zip", {{"employ.dat", std::string(80, 'E')},
                                                              {"time01.hvt", std::string(230, 'x')},
                                                              {"time02.hvt", std::string(460, 'y')}}));
        const std::string employees = Office::read(office.data / "employ.dat");
        const std::string entries = Office::read(office.data / "time01.hvt");
        const std::string entries2 = Office::read(second);
        RestoreDialog form(office.shell, {QStringLiteral("/")});
        form.show();
        chooseArchive(&form, office.away, "old.zip");
        office.shell.scripted.messageAnswers = {MsgAnswer::Yes};
        // Counts only the Commit steps, and only while the seam below is in place, so the lines
        // posted during set-up are left out. Just the second one fails; later ones go through,
        // which lets the first file be put back.
        int commits = 0;
        {
            // The second file's rewrite fails before its journal counts.
            test::FaultScope seam([&](RecordIoStep s) { return s == RecordIoStep::Commit && ++commits == 2; });
            QTest::mouseClick(child<QPushButton>(&form, "CmdRestore"), Qt::LeftButton);
        }
        // One commit replaced employ.dat, the second failed on time01.hvt, and at least one more
        // put employ.dat back.
        QVERIFY(commits >= 3); // the first file was replaced and put back
        const std::string& told = office.shell.scripted.lastMessage().text;
        // The head ends after the file's name. The reason that follows is the system's own
        // wording, so only its presence is checked.
        const std::string head =
            "There was an error. The function failed. Error is " + std::to_string(code(ZipResult::WriteFailed)) +
            "\ntime01.hvt: ";
        QVERIFY2(told.starts_with(head) && told.size() > head.size() + 5, told.c_str());
        // The archive of the replaced files remains after a failed restore, and the message must
        // still say where it is.
        const fs::path saved = office.away / "timesheets-before-restore-20240615.zip";
        QVERIFY2(told.ends_with("saved in\n" + Office::q(saved).toStdString()), told.c_str());
        QCOMPARE(Office::read(office.data / "employ.dat"), employees);
        QCOMPARE(Office::read(office.data / "time01.hvt"), entries);
        QCOMPARE(Office::read(second), entries2);
    }
};

// The test class is defined in this source file, so the moc output has to be included after it for
// its slots to be found and linked.
QTEST_MAIN(RestoreQuestionTest)
#include "restorequestion_test.moc"
