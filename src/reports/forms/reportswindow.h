#pragma once
// "Reports": the selection controls, the report grid and the window's buttons. It works on
// one entry file, chosen when it opens, until it is closed.
//
// The printout, the alphabetical summaries, the clipboard copy, marking and the layout on
// resizing are built on top of this window through its accessors: the buttons are here,
// in their initial states, unconnected.

#include <QWidget>
#include <array>
#include <filesystem>
#include <optional>

#include "reports/reportgrid.h"
#include "reports/reportrun.h"
#include "reports/selection.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;

namespace horavia {

class ReportActions;
class ReportGridModel;
class Shell;

class ReportsWindow final : public QWidget {
public:
    explicit ReportsWindow(Shell& shell);

    // OpenReportsWindow: shows the window maximised, locks the menus, asks for the entry
    // file and fills the choosers. The window stays open whatever the answer.
    void openReports();

    // RunOnScreenReport with the selection as the controls hold it; also run after a
    // deletion and after marking.
    ReportRunResult runOnScreenReport();
    // The same after a deletion or a marking: the rows keep the order of the heading the
    // user last clicked.
    ReportRunResult rerunReport();
    // The selection as the controls hold it now.
    ReportSelection selection() const;
    // The entry file chosen on opening; empty when the dialog was cancelled.
    const std::filesystem::path& entryFile() const { return m_entryFile; }

    // The grid content and the view over it; call gridChanged() after writing into it.
    ReportGrid& grid() { return m_grid; }
    void gridChanged();
    QTableView* gridView() const { return m_view; }

    // CloseReportsWindow.
    void closeReports();

    Shell& shell() { return m_shell; }

    // --- controls, by their names ---
    // Combo1 client, Combo2 employee, Combo3 category, Combo4 job.
    QComboBox* clientChooser() const { return m_choosers[0]; }
    QComboBox* employeeChooser() const { return m_choosers[1]; }
    QComboBox* categoryChooser() const { return m_choosers[2]; }
    QComboBox* jobChooser() const { return m_choosers[3]; }
    QLineEdit* fromBox() const { return m_from; }                        // Text1
    QLineEdit* toBox() const { return m_to; }                            // Text2
    QCheckBox* ignoreInvoicesBox() const { return m_ignoreInvoices; }    // chkIgnoreInvoices
    QCheckBox* invoicesOnlyBox() const { return m_invoicesOnly; }        // chkInvoices
    QPushButton* reportButton() const { return m_report; }               // CmdReport "On Screen"
    QPushButton* printButton() const { return m_print; }                 // CmdPrint "Printout"
    QPushButton* previewButton() const { return m_preview; }             // CmdPreview "Preview"
    QPushButton* summaryScreenButton() const { return m_summaryScreen; } // Command1
    QPushButton* summaryPrintButton() const { return m_summaryPrint; }   // Command2
    QPushButton* summaryPreviewButton() const { return m_summaryPreview; } // CmdSummaryPreview
    QPushButton* clipboardButton() const { return m_clipboard; }         // Command3
    QPushButton* exportButton() const { return m_export; }               // cmdExport "Export..."
    QPushButton* closeButton() const { return m_exit; }                  // CmdExit
    QLabel* sortHint() const { return m_sortHint; }                      // Label9
    QProgressBar* progressBar() const { return m_progress; }             // ProgressBar1
    QCheckBox* markBox() const { return m_tag; }                         // chkTag
    QFrame* summaryPanel() const { return m_summaryPanel; }              // Frame1
    QLabel* summaryPercent() const { return m_summaryPercent; }          // Label7
    QLabel* summaryBar() const { return m_summaryBar; }                  // Label8
    QPushButton* summaryCancel() const { return m_summaryCancel; }       // Command4
    // The text labels of the selection controls: Label1..Label6.
    QLabel* label(int number) const { return m_labels.at(static_cast<std::size_t>(number - 1)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void arrangeControls();
    void chooserChanged(int which);
    void checkDateBox(QLineEdit* box);
    void gridClicked(int gridRow, int column);
    void gridKey(int key);
    void fillChoosers(const ReportChoosers& items);

    Shell& m_shell;
    std::filesystem::path m_entryFile;
    ReportGrid m_grid;
    ReportGridModel* m_model = nullptr;
    ReportActions* m_actions = nullptr;
    std::array<bool, 4> m_filterOn{};
    std::optional<int> m_sortColumn; // the heading that last sorted this report
    bool m_closed = false;
    bool m_openFailed = false; // a file was chosen on opening but could not be opened

    std::array<QComboBox*, 4> m_choosers{};
    std::array<QLabel*, 6> m_labels{};
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    QCheckBox* m_ignoreInvoices = nullptr;
    QCheckBox* m_invoicesOnly = nullptr;
    QPushButton* m_report = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_preview = nullptr;
    QPushButton* m_summaryScreen = nullptr;
    QPushButton* m_summaryPrint = nullptr;
    QPushButton* m_summaryPreview = nullptr;
    QPushButton* m_clipboard = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_exit = nullptr;
    QLabel* m_sortHint = nullptr;
    QTableView* m_view = nullptr;
    QProgressBar* m_progress = nullptr;
    QCheckBox* m_tag = nullptr;
    QFrame* m_summaryPanel = nullptr;
    QLabel* m_summaryPercent = nullptr;
    QLabel* m_summaryBar = nullptr;
    QPushButton* m_summaryCancel = nullptr;
};

// Reports > Prepare Reports: opens the window as a maximised child of the frame.
ReportsWindow* openReportsWindow(Shell& shell);

} // namespace horavia
