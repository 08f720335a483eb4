/*
 * Builds the group of controls that edits the automatic backup settings kept for one data folder.
 * The constructor creates the controls, connects the two buttons and ends with load, which fills
 * the controls from the stored settings. Nothing typed takes effect until save gathers the
 * controls into a fresh settings value, checks it and writes it back. Both directions go through
 * the data folder handed over at construction, while the folder offered by the other button comes
 * from a callback owned by the surrounding window.
 */
#include "autobackuppanel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "backup/autobackup.h"
#include "records/forms/formkit.h"
#include "records/forms/shell.h"

namespace fs = std::filesystem;

namespace horavia {
namespace {

// Goes through char8_t text so that std::filesystem reads the bytes as UTF-8. A path built from a
// plain std::string would be read in the ANSI code page on Windows, and accented folder names
// would then point elsewhere.
fs::path pathOf(const QString& text)
{
    const std::string utf8 = ss(text);
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

constexpr const char* kTitle = "Zip data files";

} // namespace

AutoBackupPanel::AutoBackupPanel(Shell& shell, QString dataFolder, std::function<QString()> chosenFolder,
                                 QWidget* parent)
    : QGroupBox(QStringLiteral("Automatic backups"), parent), m_shell(shell), m_dataFolder(std::move(dataFolder)),
      m_chosenFolder(std::move(chosenFolder))
{
    setObjectName(QStringLiteral("FraAuto"));
    setAccessibleName(title());
    m_chkAuto = new QCheckBox(QStringLiteral("Back up automatically at the first start of each day"), this);
    m_chkAuto->setObjectName(QStringLiteral("ChkAuto"));
    auto* folderLabel = new QLabel(QStringLiteral("Folder:"), this);
    m_textAutoFolder = new QLineEdit(this);
    m_textAutoFolder->setObjectName(QStringLiteral("TextAutoFolder"));
    m_textAutoFolder->setAccessibleName(QStringLiteral("Folder for automatic backups"));
    folderLabel->setBuddy(m_textAutoFolder);
    m_cmdAutoFolder = new QPushButton(QStringLiteral("Use Chosen Folder"), this);
    m_cmdAutoFolder->setObjectName(QStringLiteral("CmdAutoFolder"));
    // A push button inside a dialog is otherwise an auto-default one, and Return could press it in
    // place of the window's own default button.
    m_cmdAutoFolder->setAutoDefault(false);
    auto* keepLabel = new QLabel(QStringLiteral("Backups to keep:"), this);
    m_spinKeep = new QSpinBox(this);
    m_spinKeep->setObjectName(QStringLiteral("SpinKeep"));
    m_spinKeep->setAccessibleName(QStringLiteral("Backups to keep"));
    // The spin box holds typed numbers to this range too, so save can't pass on a count of 0 or a
    // negative one.
    m_spinKeep->setRange(1, 999);
    m_spinKeep->setValue(DefaultAutoBackupKeep);
    keepLabel->setBuddy(m_spinKeep);
    m_cmdAutoSave = new QPushButton(QStringLiteral("Save Settings"), this);
    m_cmdAutoSave->setObjectName(QStringLiteral("CmdAutoSave"));
    m_cmdAutoSave->setAutoDefault(false);
    m_lblAutoStatus = new QLabel(this);
    m_lblAutoStatus->setObjectName(QStringLiteral("LblAutoStatus"));
    m_lblAutoStatus->setWordWrap(true);
    m_lblAutoStatus->hide();

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_chkAuto, 0, 0, 1, 3);
    grid->addWidget(folderLabel, 1, 0);
    grid->addWidget(m_textAutoFolder, 1, 1);
    grid->addWidget(m_cmdAutoFolder, 1, 2);
    grid->addWidget(keepLabel, 2, 0);
    grid->addWidget(m_spinKeep, 2, 1, Qt::AlignLeft);
    grid->addWidget(m_cmdAutoSave, 2, 2);
    grid->addWidget(m_lblAutoStatus, 3, 0, 1, 3);
    m_textAutoFolder->setMinimumWidth(260);

    // The callback runs at each click, not at construction, so it gives the folder being browsed
    // at that moment. It only fills the field; the choice is stored when save runs.
    connect(m_cmdAutoFolder, &QPushButton::clicked, this, [this] { m_textAutoFolder->setText(m_chosenFolder()); });
    connect(m_cmdAutoSave, &QPushButton::clicked, this, &AutoBackupPanel::save);
    load();
}

void AutoBackupPanel::load()
{
    AutoBackupSettings settings;
    std::string error;
    // On failure the controls keep what the constructor gave them: box unticked, folder empty and
    // the default count. These are not the stored settings, which is why they must not be written
    // back.
    const FileStatus status = ReadAutoBackupSettings(pathOf(m_dataFolder), settings, error);
    if (status != FileStatus::Ok) {
        // The rest of the window still works; saving now could undo another machine's choice.
        m_lblAutoStatus->setText(qs("The settings could not be read: " + error));
        m_lblAutoStatus->show();
        m_cmdAutoSave->setEnabled(false);
        return;
    }
    m_chkAuto->setChecked(settings.enabled);
    m_textAutoFolder->setText(qs(settings.folder));
    m_spinKeep->setValue(settings.keep);
}

void AutoBackupPanel::save()
{
    AutoBackupSettings chosen;
    chosen.enabled = m_chkAuto->isChecked();
    chosen.folder = ss(m_textAutoFolder->text().trimmed());
    chosen.keep = m_spinKeep->value();
    ModalService& modal = m_shell.modal();
    // The folder has to be present and exist only while backups are switched on. With the box
    // unticked, an empty or vanished folder can still be saved, so a user can turn backups off
    // when the drive is gone.
    if (chosen.enabled) {
        std::error_code ec;
        if (chosen.folder.empty()) {
            modal.inform("Choose the folder for automatic backups.", kTitle, MsgIcon::Exclamation);
            m_textAutoFolder->setFocus();
            return;
        }
        // The error_code overload doesn't throw. A folder that can't be examined, such as one on a
        // lost network share, gives false and is reported as not found.
        if (!fs::is_directory(pathOf(m_textAutoFolder->text().trimmed()), ec)) {
            modal.inform("The folder " + chosen.folder + " cannot be found.", kTitle, MsgIcon::Exclamation);
            m_textAutoFolder->setFocus();
            return;
        }
    }
    // This applies whether or not backups are on. The size counts UTF-8 bytes, not characters, so
    // a name with accented letters reaches the limit sooner: "é" takes two.
    if (chosen.folder.size() > AutoBackupSettings::kFolderWidth) {
        modal.inform("The folder's name is too long to be kept.", kTitle, MsgIcon::Exclamation);
        return;
    }
    std::string error;
    FileStatus status;
    {
        // The inner block ends the busy state before one of the messages below waits for the user.
        BusyGuard busy(modal);
        status = SaveAutoBackupSettings(pathOf(m_dataFolder), chosen, error);
    }
    if (status == FileStatus::InUse)
        modal.inform("File being used by another user. Try again in a few moments\n" + error, "Message");
    else if (status != FileStatus::Ok)
        modal.inform("The automatic backup settings could not be saved in " + error, kTitle, MsgIcon::Exclamation);
    else
        modal.inform("The automatic backup settings are saved.", kTitle, MsgIcon::Information);
}

} // namespace horavia
