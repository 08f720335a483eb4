// The automatic backup settings on the backup window, and the start-up run.
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <fstream>

#include "backup/autobackup.h"
#include "backup/forms/autobackupstart.h"
#include "backup/forms/backupdialog.h"
#include "fakeshell.h"
#include "tempdir.h"
#include "zipfixture.h"

namespace fs = std::filesystem;
using namespace horavia;

namespace {

// A data folder with one list file and one entry file, plus a sibling folder to send backups to.
// The order of the members matters: data and away are built from root, so root has to be declared,
// and so initialised, before them.
struct Office {
    test::TempDir root;
    fs::path data = root / "data";
    fs::path away = root / "away";
    test::FakeShell shell;

    Office()
    {
        fs::create_directory(data);
        fs::create_directory(away);
        std::ofstream(data / "employ.dat", std::ios::binary) << std::string(40, 'e');
        std::ofstream(data / "time01.hvt", std::ios::binary) << std::string(230, 't');
        root.enter();
        // Comes after root.enter() so that the data folder, not its parent, is current when a
        // window is built.
        fs::current_path(data);
    }
    static QString q(const fs::path& p) { return QDir::toNativeSeparators(QString::fromStdString(p.string())); }
    // Reads the settings back from disk, so a test sees what was saved and not what a window still
    // shows. A failed read ends the run through qFatal, because the QtTest macros return without a
    // value and cannot be used in a function that returns one.
    AutoBackupSettings settings() const
    {
        AutoBackupSettings s;
        std::string error;
        if (ReadAutoBackupSettings(data, s, error) != FileStatus::Ok)
            qFatal("settings unreadable: %s", error.c_str());
        return s;
    }
};

// Finds a control at any depth by type and object name together. A miss aborts the run, so callers
// use the result without checking for null.
template <class T> T* child(QWidget* form, const char* name)
{
    T* w = form->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// Finds the folder among the entries Dir1 lists now and double clicks it. Returns false if it is
// not listed, so a sibling folder takes two calls: first the parent, then the sibling.
bool openFolder(QWidget* form, const fs::path& folder)
{
    auto* dir1 = child<QListWidget>(form, "Dir1");
    const QString wanted = QDir::cleanPath(QString::fromStdString(folder.string()));
    for (int i = 0; i < dir1->count(); ++i) {
        QListWidgetItem* item = dir1->item(i);
        if (QDir::cleanPath(item->data(Qt::UserRole).toString()) == wanted) {
            // The point is worked out before the clicks and the item is not used after them, since
            // opening a folder changes what the list holds.
            const QPoint at = dir1->visualItemRect(item).center();
            QTest::mouseClick(dir1->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(dir1->viewport(), Qt::LeftButton, {}, at);
            return true;
        }
    }
    return false;
}

} // namespace

// QtTest runs the private slots in the order they are declared. Each builds its own Office, so no
// test depends on files left by another.
class AutoBackupFormsTest : public QObject {
    Q_OBJECT

private slots:
    void settingsAreKeptInTheDataFolderForEveryMachine()
    {
        Office office;
        {
            // The inner block destroys this window before the settings are read back, so the later
            // checks rest on the file alone.
            BackupDialog form(office.shell, {QStringLiteral("/")});
            form.show();
            auto* box = child<QCheckBox>(&form, "ChkAuto");
            auto* keep = child<QSpinBox>(&form, "SpinKeep");
            QVERIFY(!box->isChecked());
            QCOMPARE(keep->value(), 14);
            QVERIFY(child<QLineEdit>(&form, "TextAutoFolder")->text().isEmpty());
            // Each visible control in the group needs an accessible name or a text of its own.
            // Labels are passed over, and so are Qt's internal children, such as the line edit
            // inside the spin box, whose names start with qt_.
            for (QWidget* w : child<QGroupBox>(&form, "FraAuto")->findChildren<QWidget*>())
                if (!qobject_cast<QLabel*>(w) && !w->objectName().startsWith(QStringLiteral("qt_")) &&
                    w->isVisibleTo(&form))
                    QVERIFY2(!w->accessibleName().isEmpty() || !w->property("text").toString().isEmpty(),
                             qPrintable(w->objectName()));

            QTest::mouseClick(box, Qt::LeftButton);
            QVERIFY(openFolder(&form, office.root.path()));
            QVERIFY(openFolder(&form, office.away));
            QTest::mouseClick(child<QPushButton>(&form, "CmdAutoFolder"), Qt::LeftButton);
            QCOMPARE(child<QLineEdit>(&form, "TextAutoFolder")->text(), Office::q(office.away));
            keep->setFocus();
            // Selects the 14 already there so that the typed 20 replaces it instead of being added
            // to its digits.
            keep->selectAll();
            QTest::keyClicks(keep, QStringLiteral("20"));
            // Saves a picture of the window only when the environment variable names a folder;
            // otherwise the test runs the same without it.
            if (const QByteArray shots = qgetenv("HORAVIA_SHOTS"); !shots.isEmpty())
                form.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/backup-window-automatic.png"));
            QTest::mouseClick(child<QPushButton>(&form, "CmdAutoSave"), Qt::LeftButton);
            QCOMPARE(office.shell.scripted.texts(), std::vector<std::string>{"The automatic backup settings are saved."});
            QCOMPARE(office.shell.scripted.busyDepth, 0);
            QVERIFY(form.isVisible()); // the backup itself is still to be chosen or cancelled
            // Saving the settings must not make a backup as well.
            QVERIFY(!fs::exists(office.away / "timesheets.zip"));
        }
        const AutoBackupSettings kept = office.settings();
        QVERIFY(kept.enabled);
        QCOMPARE(QString::fromStdString(kept.folder), Office::q(office.away));
        QCOMPARE(kept.keep, 20);

        // Another machine opening the window sees the same.
        BackupDialog again(office.shell, {QStringLiteral("/")});
        QVERIFY(child<QCheckBox>(&again, "ChkAuto")->isChecked());
        QCOMPARE(child<QLineEdit>(&again, "TextAutoFolder")->text(), Office::q(office.away));
        QCOMPARE(child<QSpinBox>(&again, "SpinKeep")->value(), 20);
    }

    void automaticBackupsNeedAFolderThatIsThere()
    {
        Office office;
        BackupDialog form(office.shell, {QStringLiteral("/")});
        form.show();
        QTest::mouseClick(child<QCheckBox>(&form, "ChkAuto"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(&form, "CmdAutoSave"), Qt::LeftButton);
        // The first press, with the folder still empty, gave one message; this name, of a folder
        // never created, gives the second. Both are compared below in the order they came.
        QTest::keyClicks(child<QLineEdit>(&form, "TextAutoFolder"), Office::q(office.root / "gone"));
        QTest::mouseClick(child<QPushButton>(&form, "CmdAutoSave"), Qt::LeftButton);
        QCOMPARE(office.shell.scripted.texts(),
                 (std::vector<std::string>{"Choose the folder for automatic backups.",
                                           "The folder " + Office::q(office.root / "gone").toStdString() +
                                               " cannot be found."}));
        QCOMPARE(office.shell.scripted.lastMessage().icon, MsgIcon::Exclamation);
        // Neither refused save may leave a settings file behind.
        QVERIFY(!fs::exists(office.data / AutoBackupSettingsName));
    }

    // The start of a new day makes its backup; a folder gone missing is told once per start
    // and tried again at the next.
    void startUpMakesTheDaysBackupAndTellsAFailureOnce()
    {
        Office office;
        AutoBackupSettings s;
        s.enabled = true;
        s.folder = office.away.string();
        std::string error;
        QCOMPARE(SaveAutoBackupSettings(office.data, s, error), FileStatus::Ok);

        // The backup's name carries the clock's date: 18 December 2026 gives
        // timesheets-auto-20261218.zip.
        office.shell.fixedClock.set(Date{2026, 12, 18});
        runAutomaticBackupAtStart(office.shell);
        QVERIFY(office.shell.scripted.messages.empty());
        QVERIFY(office.shell.scripted.busyCalls > 0);
        QCOMPARE(office.shell.scripted.busyDepth, 0);
        QCOMPARE(test::filesIn(office.away), std::vector<std::string>{"timesheets-auto-20261218.zip"});
        runAutomaticBackupAtStart(office.shell); // a second start that day
        QCOMPARE(test::filesIn(office.away).size(), std::size_t(1));

        // Takes the first day's backup away with the folder, which is why the last check finds
        // just the file of the 19th.
        fs::remove_all(office.away);
        office.shell.fixedClock.set(Date{2026, 12, 19});
        runAutomaticBackupAtStart(office.shell);
        QCOMPARE(office.shell.scripted.messages.size(), std::size_t(1));
        QCOMPARE(office.shell.scripted.lastMessage().title, std::string("Automatic backup"));
        QCOMPARE(office.shell.scripted.lastMessage().icon, MsgIcon::Exclamation);
        QVERIFY(office.shell.scripted.lastMessage().text.find(office.away.string()) != std::string::npos);
        runAutomaticBackupAtStart(office.shell); // the next start tries again, and tells again
        QCOMPARE(office.shell.scripted.messages.size(), std::size_t(2));

        // The date is still the 19th. The two failed starts did not count as that day's backup, so
        // this one makes it, and the message count stays at 2.
        fs::create_directory(office.away);
        runAutomaticBackupAtStart(office.shell);
        QCOMPARE(office.shell.scripted.messages.size(), std::size_t(2));
        QCOMPARE(test::filesIn(office.away), std::vector<std::string>{"timesheets-auto-20261219.zip"});
    }
};

// Supplies main() with a QApplication, which widgets need. The moc file is included below it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(AutoBackupFormsTest)
#include "autobackupforms_test.moc"
