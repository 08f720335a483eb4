#pragma once
// "Zip data files": saves the data folder's list and entry files to timesheets.zip in a
// folder the user picks.

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;

namespace horavia {

class Shell;
class DriveList;
class FolderList;

class BackupDialog : public QDialog {
    Q_OBJECT
public:
    BackupDialog(Shell& shell, const QStringList& drives, QWidget* parent = nullptr);

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void driveChanged(const QString& root);
    void folderChanged();
    void runBackup();

    Shell& m_shell;
    QString m_dataFolder; // the current directory at opening; never changed by browsing
    QString m_drive;
    bool m_centred = false;

    DriveList* m_drive1;
    FolderList* m_dir1;
    QLabel* m_label1;
    QLabel* m_label2;
    QPushButton* m_cmdOK;
    QPushButton* m_command1;
    QLineEdit* m_text1;
    QLineEdit* m_text2;
};

} // namespace horavia
