#pragma once
// "Restore": brings the list and entry files back from a chosen zip archive into the
// data folder.

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;

namespace horavia {

class Shell;
class DriveList;
class FolderList;
class FileList;

class RestoreDialog : public QDialog {
    Q_OBJECT
public:
    RestoreDialog(Shell& shell, const QStringList& drives, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void driveChanged(const QString& root);
    void fileChosen();
    void runRestore();

    Shell& m_shell;
    QString m_drive;
    bool m_centred = false;

    DriveList* m_drive1;
    FolderList* m_dir1;
    FileList* m_file1;
    QLabel* m_label1;
    QLabel* m_label2;
    QLabel* m_label3;
    QPushButton* m_cmdRestore;
    QPushButton* m_command1;
    QLineEdit* m_text2;
};

} // namespace horavia
