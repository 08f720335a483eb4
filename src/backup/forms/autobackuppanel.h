#pragma once
// The automatic backup settings on the backup window; they are kept in the data folder, so
// every machine sharing it agrees.

#include <QGroupBox>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace horavia {

class Shell;

class AutoBackupPanel : public QGroupBox {
    Q_OBJECT
public:
    // `chosenFolder` gives the folder the window's lists show, offered as the backups' folder.
    AutoBackupPanel(Shell& shell, QString dataFolder, std::function<QString()> chosenFolder, QWidget* parent = nullptr);

private:
    void load();
    void save();

    Shell& m_shell;
    QString m_dataFolder;
    std::function<QString()> m_chosenFolder;
    QCheckBox* m_chkAuto;
    QLineEdit* m_textAutoFolder;
    QPushButton* m_cmdAutoFolder;
    QSpinBox* m_spinKeep;
    QPushButton* m_cmdAutoSave;
    QLabel* m_lblAutoStatus;
};

} // namespace horavia
