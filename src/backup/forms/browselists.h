#pragma once
// Drive, folder and file lists for choosing where a backup goes and which archive to
// restore. A system without drive letters has one root that stands in for them.

#include <QComboBox>
#include <QListWidget>
#include <QStringList>

class QLabel;

namespace horavia {

// A read-only white box that shows a path.
QLabel* makeWhiteBox(QWidget* parent);

// The roots to offer: drive letters on Windows, the single root elsewhere.
QStringList systemDrives();
// True when a drive can be browsed now.
bool driveAvailable(const QString& root);

class DriveList : public QComboBox {
    Q_OBJECT
public:
    explicit DriveList(const QStringList& drives, QWidget* parent = nullptr);
    QString drive() const;
    // Shows the drive that holds `path`, without announcing a change.
    void showDriveOf(const QString& path);
    // Goes back to a drive without announcing a change (after an unavailable one was picked).
    void restoreDrive(const QString& root);

signals:
    void driveChanged(const QString& root);
};

// The folders from the root down to the current one, then the current one's subfolders.
// Opening an entry (double click or Return) makes it the current folder.
class FolderList : public QListWidget {
    Q_OBJECT
public:
    explicit FolderList(QWidget* parent = nullptr);
    QString path() const { return m_path; }
    void setPath(const QString& path);

signals:
    void pathChanged(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_path;
};

// The files of one folder that match a pattern (without regard to case), by name.
class FileList : public QListWidget {
    Q_OBJECT
public:
    explicit FileList(const QString& pattern, QWidget* parent = nullptr);
    QString folder() const { return m_folder; }
    void setFolder(const QString& folder);
    // The selected file's name, or empty.
    QString fileName() const;

private:
    QString m_pattern;
    QString m_folder;
};

} // namespace horavia
