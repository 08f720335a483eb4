#pragma once
// "Deleted Entries": the lines kept from deletions of the Reports window's entry file, newest
// first, and "Put Back", which returns the chosen one to the entry file.

#include <QDialog>
#include <filesystem>
#include <functional>
#include <vector>

#include "reports/deletedlines.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace horavia {

class ModalService;
class ReportsWindow;

class DeletedEntriesWindow final : public QDialog {
public:
    // `putBack` runs after a line went back into the file (the report is then out of date).
    DeletedEntriesWindow(QWidget* parent, std::filesystem::path entryFile, ModalService& modal,
                         std::function<void()> putBack);

    // Reads the kept lines again; false when they could not be read (the user was told).
    bool refresh();
    // PutBackKeptLine on the current row.
    void putBackCurrent();

    QTableWidget* grid() const { return m_grid; }            // GridDeleted
    QPushButton* putBackButton() const { return m_putBack; } // CmdPutBack
    QPushButton* closeButton() const { return m_close; }     // CmdClose
    const std::vector<KeptLine>& lines() const { return m_lines; }

private:
    std::filesystem::path m_entryFile;
    ModalService& m_modal;
    std::function<void()> m_afterPutBack;
    std::vector<KeptLine> m_lines;
    QLabel* m_caption = nullptr;
    QTableWidget* m_grid = nullptr;
    QPushButton* m_putBack = nullptr;
    QPushButton* m_close = nullptr;
};

// Adds "Deleted Entries..." (CmdDeleted) to the Reports window; it opens the window above
// over the entry file the Reports window works on.
QPushButton* addDeletedEntriesButton(ReportsWindow& reports);

} // namespace horavia
