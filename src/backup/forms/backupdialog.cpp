/*
 * Lets the user pick a destination folder and writes the data folder's backup archive there. The
 * constructor puts the drive and folder lists on the data folder, and from then on driveChanged
 * and folderChanged keep the hidden m_text2 in step with the browsed folder. The white box shows
 * the archive path derived from it, runBackup derives the same path again when pressed, and the
 * automatic backup panel reads the same field. Success closes the window; a failure leaves it open
 * for another try.
 */
#include "backupdialog.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "backup/backup.h"
#include "backup/forms/autobackuppanel.h"
#include "backup/forms/browselists.h"
#include "records/forms/formkit.h"
#include "records/forms/shell.h"

namespace horavia {

BackupDialog::BackupDialog(Shell& shell, const QStringList& drives, QWidget* parent)
    : QDialog(parent), m_shell(shell), m_dataFolder(QDir::toNativeSeparators(QDir::currentPath()))
{
    setObjectName(QStringLiteral("DZFORM1"));
    setWindowTitle(QStringLiteral("Zip data files"));
    if (QWidget* frame = shell.dialogParent())
        setWindowIcon(frame->windowIcon());

    m_drive1 = new DriveList(drives, this);
    m_drive1->setObjectName(QStringLiteral("Drive1"));
    m_drive1->setAccessibleName(QStringLiteral("Drive"));
    m_dir1 = new FolderList(this);
    m_dir1->setObjectName(QStringLiteral("Dir1"));
    m_dir1->setAccessibleName(QStringLiteral("Folder"));
    m_label1 = new QLabel(QStringLiteral("Backup Name & Location"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label2 = makeWhiteBox(this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->setAccessibleName(QStringLiteral("Backup Name & Location"));
    m_cmdOK = new QPushButton(QStringLiteral("Backup"), this);
    m_cmdOK->setObjectName(QStringLiteral("CmdOK"));
    m_cmdOK->setDefault(true);
    m_command1 = new QPushButton(QStringLiteral("Cancel"), this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_text1 = new QLineEdit(this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    // The two hidden fields hold state and are not for input: m_text1 gets the code of the last
    // backup result, m_text2 the folder the lists show.
    m_text1->hide();
    m_text2 = new QLineEdit(this);
    m_text2->setObjectName(QStringLiteral("Text2"));
    m_text2->hide();

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_drive1, 0, 0);
    grid->addWidget(m_dir1, 1, 0, 3, 1);
    grid->addWidget(m_label1, 0, 1);
    grid->addWidget(m_label2, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdOK);
    buttons->addWidget(m_command1);
    grid->addLayout(buttons, 3, 1);
    grid->setRowStretch(2, 1);
    // The lambda reads m_text2 when the panel calls it, so the panel is offered the folder browsed
    // to by then and not the one shown at opening.
    grid->addWidget(new AutoBackupPanel(shell, m_dataFolder, [this] { return m_text2->text(); }, this), 4, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    m_dir1->setFixedSize(260, 220);

    // Set-up: both lists on the data folder, which is also the first choice of location.
    m_drive1->showDriveOf(m_dataFolder);
    // Remembers the last drive that worked, which driveChanged returns to when the user picks one
    // that can't be read.
    m_drive = m_drive1->drive();
    m_dir1->setPath(m_dataFolder);
    // Called by hand because setPath doesn't emit pathChanged and the connections are made below.
    // Without it the white box and m_text2 would start out empty.
    folderChanged();

    connect(m_drive1, &DriveList::driveChanged, this, &BackupDialog::driveChanged);
    connect(m_dir1, &FolderList::pathChanged, this, &BackupDialog::folderChanged);
    connect(m_cmdOK, &QPushButton::clicked, this, &BackupDialog::runBackup);
    connect(m_command1, &QPushButton::clicked, this, &QDialog::reject);
}

// Centres on the first showing only, so a window that is hidden and shown again stays where the
// user moved it.
void BackupDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_centred) {
        m_centred = true;
        CentreForm(this);
    }
}

// Accepting, cancelling, Escape and the window's close button all end up here in QDialog, so this
// one override releases the menus whichever way the dialog finishes.
void BackupDialog::done(int result)
{
    QDialog::done(result);
    m_shell.unlockMenus();
}

// m_drive is replaced only after the new root proves readable. If D: is picked with no disc in it,
// the list goes back to the former drive before the message appears, and the folder list has not
// moved.
void BackupDialog::driveChanged(const QString& root)
{
    if (!driveAvailable(root)) {
        m_drive1->restoreDrive(m_drive);
        m_shell.modal().inform("Device Unavailable", "Error", MsgIcon::Exclamation);
        return;
    }
    m_drive = root;
    m_dir1->setPath(root);
    // setPath is silent, so the location has to be refreshed here as well as from the pathChanged
    // signal.
    folderChanged();
}

// m_text2 keeps the bare folder and m_label2 the full archive path made from it. Both change
// together here, so what the user reads matches what runBackup will write.
void BackupDialog::folderChanged()
{
    m_text2->setText(m_dir1->path());
    m_label2->setText(qs(BackupArchivePath(ss(m_text2->text()))));
}

void BackupDialog::runBackup()
{
    const std::string archive = BackupArchivePath(ss(m_text2->text()));
    ZipResult result;
    AddDetail detail;
    {
        BusyGuard busy(m_shell.modal());
        // The source is the folder noted at opening; browsing affects the destination alone. The
        // guard is gone before any message is shown.
        result = BackupDataFiles(archive, ss(m_dataFolder), &detail);
    }
    m_text1->setText(QString::number(code(result)));
    // Which file stopped the backup, so the user knows whom to ask or what to mend.
    const std::string named = detail.file.empty() ? std::string() : "\r\rFile: " + detail.file;
    if (result == ZipResult::InUse) {
        // A file another machine is using is not left out silently; the window stays open.
        m_shell.modal().inform("File being used by another user. Try again in a few moments" + named, "Message");
        return;
    }
    // Shows the numeric code, then the file and the reason where they are known. The window isn't
    // closed, so another folder can be tried.
    if (result != ZipResult::Ok) {
        const std::string why = detail.reason.empty() ? std::string() : "\r" + detail.reason;
        m_shell.modal().inform("There was an error. Backup failed. Error is " + std::to_string(code(result)) + named +
                                   why,
                               "Fail", MsgIcon::Exclamation);
        return;
    }
    m_shell.modal().inform("Files successfully backed up.", "Success", MsgIcon::Information);
    accept();
}

} // namespace horavia
