#include "locationdialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "formkit.h"
#include "records/text.h"
#include "shell.h"

namespace horavia {
namespace {

constexpr int kPathRole = Qt::UserRole;

std::filesystem::path toPath(const QString& text)
{
    const std::string utf8 = ss(text);
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

QString pathString(const std::filesystem::path& p)
{
    const auto u = p.u8string();
    return QString::fromUtf8(reinterpret_cast<const char*>(u.data()), static_cast<qsizetype>(u.size()));
}

QLabel* wrappedLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

bool sameFolder(const QString& a, const QString& b)
{
    return QDir::cleanPath(a).compare(QDir::cleanPath(b), QDir::separator() == QLatin1Char('\\')
                                                              ? Qt::CaseInsensitive
                                                              : Qt::CaseSensitive) == 0;
}

// The entry of the drive list that holds the folder; -1 when none does (a network path).
int driveIndexFor(const QComboBox* drives, const QString& folder)
{
    // The drive list holds "/"-separated roots; Windows hands out the folder with backslashes.
    const QString path = QDir::fromNativeSeparators(folder);
    if (path.isEmpty())
        return -1;
    for (int i = 0; i < drives->count(); ++i)
        if (path.startsWith(drives->itemData(i).toString(), Qt::CaseInsensitive))
            return i;
    return -1;
}

} // namespace

LocationDialog::LocationDialog(ProgramState& state, ModalService& modal, StartupHooks hooks, QWidget* parent)
    : QDialog(parent), m_state(state), m_modal(modal), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("DirSaveFrm"));
    setWindowTitle(QStringLiteral("Specify Location of Timesheet Files"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    auto* label6 = wrappedLabel(QStringLiteral("Label6"), QStringLiteral("Drive"), this);
    m_drive1 = new QComboBox(this);
    m_drive1->setObjectName(QStringLiteral("Drive1"));
    labelFor(label6, m_drive1);
    // A single root stands in for the drive list where the system has no drive letters.
    for (const QFileInfo& drive : QDir::drives())
        m_drive1->addItem(QDir::toNativeSeparators(drive.absoluteFilePath()), drive.absoluteFilePath());

    auto* label5 = wrappedLabel(QStringLiteral("Label5"), QStringLiteral("Directory"), this);
    m_dir1 = new QTreeWidget(this);
    m_dir1->setObjectName(QStringLiteral("Dir1"));
    m_dir1->setHeaderHidden(true);
    m_dir1->setRootIsDecorated(false);
    m_dir1->setIndentation(14);
    m_dir1->setMinimumSize(260, 260);
    m_dir1->installEventFilter(this);
    labelFor(label5, m_dir1);

    auto* label1 = wrappedLabel(QStringLiteral("Label1"),
        QStringLiteral("If the location shown is correct, simply hit Return or Click on OK."), this);
    auto* label2 = wrappedLabel(QStringLiteral("Label2"),
        QStringLiteral("Otherwise, change location by selecting the appropriate drive and directory. When the "
                       "location is correct, Click on OK."), this);
    auto* label3 = wrappedLabel(QStringLiteral("Label3"),
        QStringLiteral("If a new directory is preferred, click on Exit and create the new direcory in the normal "
                       "way."), this);
    auto* label4 = wrappedLabel(QStringLiteral("Label4"), QStringLiteral("Location"), this);
    m_text1 = new QLineEdit(this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setEnabled(false);
    labelFor(label4, m_text1);

    m_label7 = wrappedLabel(QStringLiteral("Label7"), QStringLiteral("Contents"), this);
    m_file1 = new QListWidget(this);
    m_file1->setObjectName(QStringLiteral("File1"));
    m_file1->setMinimumHeight(110);
    labelFor(m_label7, m_file1);

    m_cmdOk = new QPushButton(QStringLiteral("OK"), this);
    m_cmdOk->setObjectName(QStringLiteral("CmdOK"));
    m_cmdOk->setDefault(true);
    m_cmdExit = new QPushButton(QStringLiteral("Exit"), this);
    m_cmdExit->setObjectName(QStringLiteral("CmdExit"));
    m_cmdExit->setAutoDefault(false);

    auto* left = new QVBoxLayout;
    left->addWidget(label6);
    left->addWidget(m_drive1);
    left->addSpacing(6);
    left->addWidget(label5);
    left->addWidget(m_dir1, 1);

    auto* right = new QVBoxLayout;
    right->addWidget(label1);
    right->addWidget(label2);
    right->addWidget(label3);
    right->addSpacing(6);
    right->addWidget(label4);
    right->addWidget(m_text1);
    right->addSpacing(6);
    right->addWidget(m_label7);
    right->addWidget(m_file1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdOk);
    buttons->addWidget(m_cmdExit);
    right->addLayout(buttons);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 2);
    layout->addSpacing(8);
    layout->addLayout(right, 3);
    resize(640, 420);

    connect(m_drive1, &QComboBox::activated, this, &LocationDialog::driveChanged);
    connect(m_dir1, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { openFolder(item->data(0, kPathRole).toString()); });
    connect(m_file1, &QListWidget::itemSelectionChanged, this, &LocationDialog::pickFile);
    connect(m_cmdOk, &QPushButton::clicked, this, &LocationDialog::confirm);
    connect(m_cmdExit, &QPushButton::clicked, this, &LocationDialog::exitProgram);

    display(LoadStartup(m_state));
    // Return confirms from the start, as Label1 tells the user.
    m_cmdOk->setFocus();
}

void LocationDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_centred) {
        m_centred = true;
        CentreForm(this);
    }
}

void LocationDialog::display(const LocationView& view)
{
    m_view = view;
    if (const int drive = driveIndexFor(m_drive1, pathString(m_view.folder)); drive >= 0)
        m_drive1->setCurrentIndex(drive);
    fillFolders();
    m_text1->setText(qs(m_view.text));
    {
        // Refilling must not pick a file or forget the one picked in another folder.
        const QSignalBlocker block(m_file1);
        m_file1->clear();
        for (const std::string& name : m_view.entryFiles)
            m_file1->addItem(qs(name));
        // The file picked (here, in another folder, or remembered from the last start) shows
        // as picked wherever the folder holds it.
        const auto picked = m_file1->findItems(qs(trimSpaces(m_state.EntryFileName)), Qt::MatchExactly);
        if (!picked.isEmpty())
            m_file1->setCurrentItem(picked.front());
    }
    m_label7->setText(qs(m_view.contents));
}

void LocationDialog::fillFolders()
{
    m_dir1->clear();
    const QStyle* st = style();
    // The chain from the root down to the current folder, then the folders inside it.
    // Walked by name, so a proposed folder that does not exist yet still shows where it will be.
    QStringList chain;
    for (QString path = QDir::cleanPath(QDir::fromNativeSeparators(pathString(m_view.folder)));;) {
        chain.prepend(path);
        const QString up = QFileInfo(path).path();
        if (up == path || up.isEmpty() || up == QStringLiteral("."))
            break;
        path = up;
    }
    QTreeWidgetItem* parent = nullptr;
    for (const QString& path : chain) {
        const QString name = QDir(path).isRoot() ? QDir::toNativeSeparators(path) : QDir(path).dirName();
        auto* item = parent ? new QTreeWidgetItem(parent, {name}) : new QTreeWidgetItem(m_dir1, {name});
        item->setIcon(0, st->standardIcon(QStyle::SP_DirOpenIcon));
        item->setData(0, kPathRole, path);
        parent = item;
    }
    QTreeWidgetItem* current = parent;
    const QDir here(pathString(m_view.folder));
    for (const QString& sub : here.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        auto* item = new QTreeWidgetItem(current, {sub});
        item->setIcon(0, st->standardIcon(QStyle::SP_DirClosedIcon));
        item->setData(0, kPathRole, here.absoluteFilePath(sub));
    }
    m_dir1->expandAll();
    m_dir1->setCurrentItem(current);
    if (current)
        m_dir1->scrollToItem(current);
}

void LocationDialog::openFolder(const QString& path)
{
    if (path.isEmpty() || sameFolder(path, pathString(m_view.folder)))
        return;
    std::string why;
    if (auto view = ChangeFolder(toPath(path), &why)) {
        display(*view);
        return;
    }
    m_modal.inform(ss(QStringLiteral("The folder %1 cannot be opened: %2.")
                          .arg(QDir::toNativeSeparators(path), qs(why))),
                   "Horavia", MsgIcon::Exclamation);
    fillFolders();
}

void LocationDialog::driveChanged(int index)
{
    // Picking the drive already shown again is no change: the folder stays.
    if (index == driveIndexFor(m_drive1, pathString(m_view.folder)))
        return;
    const QString root = m_drive1->itemData(index).toString();
    std::string why;
    if (auto view = ChangeFolder(toPath(root), &why)) {
        display(*view);
        return;
    }
    m_modal.inform(ss(QStringLiteral("Drive %1 is not ready: %2.").arg(m_drive1->itemText(index), qs(why))),
                   "Horavia", MsgIcon::Exclamation);
    display(m_view); // back to the drive of the folder still shown
}

void LocationDialog::pickFile()
{
    // Ctrl+click on the picked file takes the pick (also a remembered one) back.
    const auto selected = m_file1->selectedItems();
    m_state.EntryFileName = selected.isEmpty() ? std::string() : ss(selected.front()->text());
}

void LocationDialog::confirm()
{
    const ConfirmOutcome outcome = ConfirmLocation(m_state, m_view);
    if (outcome.problem)
        m_modal.message(*outcome.problem);
    if (!outcome.accepted) {
        // The folder shown has gone, and with it the current directory: show the nearest
        // folder above it that still exists (the program folder when none does).
        std::filesystem::path folder = m_view.folder;
        std::optional<LocationView> view;
        while (!(view = ChangeFolder(folder)) && folder.has_relative_path())
            folder = folder.parent_path();
        if (!view)
            view = ChangeFolder(installationFolder(m_state));
        display(view ? *view : describeCurrentFolder());
        return;
    }
    m_confirmed = true;
    // The frame opens before this window goes, so the program never runs without a window.
    Shell* shell = m_hooks.openMainWindow ? m_hooks.openMainWindow() : nullptr;
    accept();
    if (!shell)
        return;
    shell->lockMenus();
    shell->unlockMenus();
    std::error_code ec;
    if (auto message = entryFileMessage(m_state, std::filesystem::current_path(ec)))
        shell->modal().message(*message);
}

void LocationDialog::exitProgram()
{
    reject();
}

// Exit, Escape and the title bar all end up here: no other window is open yet, so the
// program ends.
void LocationDialog::reject()
{
    QDialog::reject();
    if (!m_confirmed && m_hooks.endProgram)
        m_hooks.endProgram();
}

bool LocationDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Return in the folder list opens the highlighted folder; on the folder already shown
    // it confirms, like everywhere else in the window.
    if (watched == m_dir1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            QTreeWidgetItem* item = m_dir1->currentItem();
            const QString path = item ? item->data(0, kPathRole).toString() : QString();
            if (!path.isEmpty() && !sameFolder(path, pathString(m_view.folder))) {
                openFolder(path);
                return true;
            }
            m_cmdOk->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace horavia
