/*
 * Lets the user find a zip archive and brings its files back into the data folder that was current
 * when the window opened. Browsing moves from the drive list to the folder list to the file list,
 * and selecting a file writes its full path into m_label1, which is what runRestore works from.
 * The restore goes in two passes: a preview that feeds a yes or no question, then the real run,
 * which first saves the files it is about to replace. The hidden m_label3 holds the destination
 * and the hidden m_text2 the last result code.
 */
#include "restoredialog.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "backup/backup.h"
#include "records/clock.h"
#include "backup/forms/browselists.h"
#include "records/forms/formkit.h"
#include "records/forms/shell.h"

namespace fs = std::filesystem;

namespace horavia {
namespace {

// Texts are UTF-8; a path's narrow form on Windows is the ANSI code page instead.
fs::path pathOf(const std::string& utf8)
{
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// The reverse of pathOf: gives UTF-8 text for messages whatever the system's narrow encoding is.
std::string textOf(const fs::path& p)
{
    const std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
}

} // namespace

RestoreDialog::RestoreDialog(Shell& shell, const QStringList& drives, QWidget* parent) : QDialog(parent), m_shell(shell)
{
    setObjectName(QStringLiteral("DZForm2"));
    setWindowTitle(QStringLiteral("Restore"));
    if (QWidget* frame = shell.dialogParent())
        setWindowIcon(frame->windowIcon());

    m_drive1 = new DriveList(drives, this);
    m_drive1->setObjectName(QStringLiteral("Drive1"));
    m_drive1->setAccessibleName(QStringLiteral("Drive"));
    m_dir1 = new FolderList(this);
    m_dir1->setObjectName(QStringLiteral("Dir1"));
    m_dir1->setAccessibleName(QStringLiteral("Folder"));
    m_file1 = new FileList(QStringLiteral("*.zip"), this);
    m_file1->setObjectName(QStringLiteral("File1"));
    m_file1->setAccessibleName(QStringLiteral("Archives"));
    m_label2 = new QLabel(QStringLiteral("Name of file to restore"), this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label1 = makeWhiteBox(this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setAccessibleName(m_label2->text());
    m_cmdRestore = new QPushButton(QStringLiteral("Restore"), this);
    m_cmdRestore->setObjectName(QStringLiteral("CmdRestore"));
    m_cmdRestore->setDefault(true);
    m_command1 = new QPushButton(QStringLiteral("Cancel"), this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_text2 = new QLineEdit(this);
    m_text2->setObjectName(QStringLiteral("Text2"));
    m_text2->hide();
    // The data folder as found at opening: restores go here whatever is browsed.
    m_label3 = new QLabel(QDir::toNativeSeparators(QDir::currentPath()), this);
    m_label3->setObjectName(QStringLiteral("Label3"));
    m_label3->hide();

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_drive1, 0, 0);
    grid->addWidget(m_dir1, 1, 0, 4, 1);
    grid->addWidget(m_file1, 0, 1, 5, 1);
    grid->addWidget(m_label2, 0, 2);
    grid->addWidget(m_label1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdRestore);
    buttons->addWidget(m_command1);
    grid->addLayout(buttons, 4, 2);
    grid->setRowStretch(3, 1);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    m_dir1->setFixedSize(240, 220);
    m_file1->setFixedSize(200, 250);

    m_drive1->showDriveOf(m_label3->text());
    m_drive = m_drive1->drive();
    m_dir1->setPath(m_label3->text());
    // Filled directly because setPath emits no pathChanged; later folder changes by the user
    // arrive through the connection below.
    m_file1->setFolder(m_dir1->path());

    connect(m_drive1, &DriveList::driveChanged, this, &RestoreDialog::driveChanged);
    connect(m_dir1, &FolderList::pathChanged, m_file1, &FileList::setFolder);
    connect(m_file1, &QListWidget::itemSelectionChanged, this, &RestoreDialog::fileChosen);
    connect(m_cmdRestore, &QPushButton::clicked, this, &RestoreDialog::runRestore);
    connect(m_command1, &QPushButton::clicked, this, &QDialog::reject);
}

// Runs CentreForm on the first showing only, leaving a window the user has moved in place.
void RestoreDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_centred) {
        m_centred = true;
        CentreForm(this);
    }
}

// An unreadable drive puts the list back on m_drive and leaves the folder and file lists
// untouched. On success the file list is refreshed by hand, since setPath is silent.
void RestoreDialog::driveChanged(const QString& root)
{
    if (!driveAvailable(root)) {
        m_drive1->restoreDrive(m_drive);
        m_shell.modal().inform("Device Unavailable", "Error", MsgIcon::Exclamation);
        return;
    }
    m_drive = root;
    m_dir1->setPath(root);
    m_file1->setFolder(m_dir1->path());
}

void RestoreDialog::fileChosen()
{
    const QString name = m_file1->fileName();
    // With nothing selected the label is left alone, so it goes on showing the archive picked
    // last, and that is the one runRestore will use even after browsing to another folder.
    if (!name.isEmpty())
        m_label1->setText(qs(JoinFolder(ss(m_file1->folder()), ss(name))));
}

void RestoreDialog::runRestore()
{
    const std::string archive = ss(m_label1->text());
    // Checked before any work; the window stays open so a file can be picked.
    if (!NamesZipArchive(archive)) {
        m_shell.modal().inform("Please select a file to restore.", "Error", MsgIcon::Exclamation);
        return;
    }
    const std::string dataFolder = ss(m_label3->text());
    // Shared ending for failures that can't be retried here: it shows the message and then closes
    // the dialog through reject, so each caller returns straight after it. With a file and a
    // reason the last line reads "file: reason"; with just one of them, that one stands alone.
    const auto failed = [this](ZipResult result, const std::string& file, const std::string& reason) {
        std::string text = "There was an error. The function failed. Error is " + std::to_string(code(result));
        if (!file.empty())
            text += "\n" + file + (reason.empty() ? std::string() : ": " + reason);
        else if (!reason.empty())
            text += "\n" + reason;
        m_shell.modal().inform(text, "Horavia", MsgIcon::None);
        reject();
    };

    // What the archive would bring back against what the folder holds, before anything changes.
    RestorePreview preview;
    ZipResult result;
    {
        // The busy state covers the preview only and is over before the question is put to the
        // user.
        BusyGuard busy(m_shell.modal());
        result = PreviewRestore(pathOf(archive), pathOf(dataFolder), preview);
    }
    // If the preview fails there is no file or reason to pass on, so the message carries the code
    // alone.
    if (result != ZipResult::Ok) {
        m_text2->setText(QString::number(code(result)));
        failed(result, std::string(), std::string());
        return;
    }
    MessageRequest question{RestoreQuestion(archive, preview), "Restore", MsgIcon::Question, MsgButtons::YesNo, 1};
    // Any answer but Yes goes back to the open window with the data folder as it was.
    if (m_shell.modal().message(question) != MsgAnswer::Yes)
        return;

    // Carries values both ways: the save folder and day are set here before the run, and the
    // outcome details (saveFailed, file, reason and saved) are read from it afterwards. The
    // replaced files are saved beside the chosen archive, so D:\copies\timesheets.zip means a save
    // in D:\copies.
    RestoreRun run;
    run.saveFolder = pathOf(archive).parent_path();
    run.day = m_shell.clock().today();
    {
        BusyGuard busy(m_shell.modal());
        result = RestoreDataFiles(pathOf(archive), pathOf(dataFolder), run);
    }
    // Recorded before the outcomes are told apart, so the code is kept for each of them.
    m_text2->setText(QString::number(code(result)));
    // Tested ahead of the result code, because this case needs its own message: it names the save
    // file that could not be written, not a file from the archive. The window stays open.
    if (run.saveFailed) {
        m_shell.modal().inform("Nothing was restored: the files now in the data folder could not be saved first in\n" +
                                   JoinFolder(textOf(run.saveFolder), run.file) + "\n" + run.reason,
                               "Horavia", MsgIcon::Exclamation);
        return;
    }
    if (result == ZipResult::InUse) {
        // Nothing was replaced; the window stays open for the try again the message asks for.
        std::string text = "File being used by another user. Try again in a few moments";
        // The name is joined to the data folder so that the user sees which copy is in use, not
        // just a bare file name.
        if (!run.file.empty())
            text += "\r\rFile: " + JoinFolder(dataFolder, run.file);
        m_shell.modal().inform(text, "Message");
        return;
    }
    if (result != ZipResult::Ok) {
        // The files as they were before this restore are kept there whatever went wrong after.
        std::string reason = run.reason;
        if (!run.saved.empty())
            reason += "\n\nThe files as they were before the restore are saved in\n" + textOf(run.saved);
        // Closes the window, unlike the in-use case above, so the place of the saved files has to
        // be given in this one message.
        failed(result, run.file, reason);
        return;
    }
    std::string done = "The requested files were successfully restored.";
    // Mentioned only when a save was made; with no saved path the message ends after its first
    // sentence.
    if (!run.saved.empty())
        done += "\n\nThe files they replaced are saved in\n" + textOf(run.saved);
    m_shell.modal().inform(done, "Restore successful", MsgIcon::Information);
    accept();
}

} // namespace horavia
