/*
 * Provides the drive, folder and file lists that the backup and restore windows combine, with
 * helpers for finding roots and showing a path. Choices made by the user are announced by signals,
 * while the methods that set a drive or folder from code stay quiet. A window that calls those
 * methods must therefore update its dependent controls itself. The lists know nothing of each
 * other; the window carries a new drive to the folder list and a new folder to the file list.
 */
#include "browselists.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QStyle>

namespace horavia {
namespace {

constexpr int PathRole = Qt::UserRole;

// Climbs until cdUp fails, which it does at the root: C:/data/old becomes C:/data, then C:/.
QString rootOf(const QString& path)
{
    QDir dir(QDir::cleanPath(QDir(path).absolutePath()));
    while (dir.cdUp()) {
    }
    return dir.absolutePath();
}

} // namespace

QLabel* makeWhiteBox(QWidget* parent)
{
    auto* box = new QLabel(parent);
    box->setFrameShape(QFrame::Panel);
    box->setFrameShadow(QFrame::Sunken);
    // A label doesn't normally paint its own background, so without this the white set in the
    // palette would not show.
    box->setAutoFillBackground(true);
    QPalette p = box->palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    box->setPalette(p);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setMinimumWidth(360);
    return box;
}

QStringList systemDrives()
{
    QStringList roots;
    for (const QFileInfo& drive : QDir::drives())
        roots << QDir::toNativeSeparators(drive.absoluteFilePath());
    return roots;
}

bool driveAvailable(const QString& root)
{
    const QFileInfo info(root);
    return info.exists() && info.isDir() && info.isReadable();
}

DriveList::DriveList(const QStringList& drives, QWidget* parent) : QComboBox(parent)
{
    addItems(drives);
    // currentIndexChanged also fires when code changes the index, which is why showDriveOf and
    // restoreDrive block signals around their change.
    connect(this, &QComboBox::currentIndexChanged, this, [this](int) { emit driveChanged(drive()); });
}

QString DriveList::drive() const
{
    return currentText();
}

// Both sides are brought to forward slashes and compared without case, so the entry "C:\" matches
// a root of "c:/". If no entry matches, the selection stays as it was.
void DriveList::showDriveOf(const QString& path)
{
    const QString root = QDir::cleanPath(rootOf(path));
    for (int i = 0; i < count(); ++i) {
        if (QDir::cleanPath(QDir::fromNativeSeparators(itemText(i))).compare(root, Qt::CaseInsensitive) == 0) {
            const QSignalBlocker quiet(this);
            setCurrentIndex(i);
            return;
        }
    }
}

void DriveList::restoreDrive(const QString& root)
{
    const QSignalBlocker quiet(this);
    setCurrentIndex(findText(root));
}

FolderList::FolderList(QWidget* parent) : QListWidget(parent)
{
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // Copied out before setPath, which clears the list and deletes the item.
        const QString target = item->data(PathRole).toString();
        if (target == m_path)
            return;
        setPath(target);
        emit pathChanged(path());
    });
}

void FolderList::keyPressEvent(QKeyEvent* event)
{
    QListWidget::keyPressEvent(event);
    // Return has opened the folder; left unhandled it would also press the window's default
    // button and start a backup or restore the user did not ask for.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        event->accept();
}

// Rebuilds the whole list and doesn't emit pathChanged; the activation handler does that for user
// choices. For C:\data\old the chain is C:/, C:/data and C:/data/old, indented by 0, 3 and 6
// spaces, with the subfolders following at 9.
void FolderList::setPath(const QString& path)
{
    m_path = QDir::toNativeSeparators(QDir::cleanPath(QDir(path).absolutePath()));
    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);

    QStringList chain;
    QDir dir(QDir::fromNativeSeparators(m_path));
    chain.prepend(dir.absolutePath());
    while (dir.cdUp())
        chain.prepend(dir.absolutePath());

    const QString indentStep = QStringLiteral("   ");
    QListWidgetItem* current = nullptr;
    for (int depth = 0; depth < chain.size(); ++depth) {
        const QString& folder = chain[depth];
        // A root has no file name part, so it is shown by its whole path.
        const QString name = depth == 0 ? QDir::toNativeSeparators(folder) : QFileInfo(folder).fileName();
        auto* item = new QListWidgetItem(open, indentStep.repeated(depth) + name, this);
        // The visible text carries indentation and just the last name, so the full path travels
        // with the item for the activation handler.
        item->setData(PathRole, folder);
        current = item;
    }
    const QDir here(chain.back());
    for (const QString& sub : here.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        auto* item = new QListWidgetItem(closed, indentStep.repeated(chain.size()) + sub, this);
        item->setData(PathRole, here.absoluteFilePath(sub));
    }
    // The chain holds at least the folder itself, so current is set by now and marks the open
    // folder, not a subfolder.
    setCurrentItem(current);
}

FileList::FileList(const QString& pattern, QWidget* parent) : QListWidget(parent), m_pattern(pattern)
{
}

void FileList::setFolder(const QString& folder)
{
    m_folder = QDir::toNativeSeparators(QDir::cleanPath(QDir(folder).absolutePath()));
    clear();
    const QDir dir(folder, m_pattern, QDir::Name | QDir::IgnoreCase, QDir::Files);
    addItems(dir.entryList());
}

// Asks for the selection, since a list can have a current item that isn't selected.
QString FileList::fileName() const
{
    const auto selected = selectedItems();
    return selected.isEmpty() ? QString() : selected.front()->text();
}

} // namespace horavia
