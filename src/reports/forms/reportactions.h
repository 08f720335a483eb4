#pragma once
// What the Reports window's lower buttons do: the printout, the two alphabetical
// summaries with their progress panel, the clipboard copy, marking the listed entries,
// the layout on resizing, and Escape on "Alpha Summary- Screen".

#include <QObject>

#include "records/modal.h"
#include "reports/alphasummary.h"

namespace horavia {

class ReportsWindow;

class ReportActions final : public QObject {
public:
    explicit ReportActions(ReportsWindow& window);

    // PrintReport: the grid as shown, through the printer set-up dialog straight to the printer.
    void printReport();
    // The same printout in the print preview, from which it can also be printed.
    void previewReport();
    // ShowAlphaSummary and PrintAlphaSummary; the printed summary also into the preview.
    void showAlphaSummary();
    void printAlphaSummary() { runPrintedSummary(false); }
    void previewAlphaSummary() { runPrintedSummary(true); }
    // CopyReportToClipboard.
    void copyReportToClipboard();
    // MarkReportEntries, after a click on chkTag.
    void markReportEntries(bool ticked);
    // LayoutReportsWindow: the fraction table, applied only while the main window is maximised.
    void layoutReportsWindow();

    bool summaryRunning() const { return m_running; }
    // A close of the window while a summary runs: the run stops at its next client and the
    // window closes then, since the run still writes into it.
    void closeWhenStopped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Step 1 of the summaries' common preparation, and its undoing.
    void beginSummary();
    void endSummary();
    // The client chooser's items after "  ALL", whole item texts in chooser order.
    std::vector<std::string> clientItems() const;
    // Puts the client chooser on item k (0 is "  ALL"), as if the user had chosen it.
    void chooseClient(std::size_t k);
    void showProgress(int percent, int barTwips);
    // Closes the window when a close came during the run; true when it did.
    bool closeIfAsked();
    // Reports a summary's file failure; false when there was none.
    bool reportFailure(const SummaryRun& run);
    std::string entryFileNamed() const; // the entry file, as the in-use and failure messages name it
    // Widens the Hours and Charge columns of the grid to the sums they hold.
    void fitSumColumns();
    // An unexpected failure is told as "Error: n description".
    void sendToPrinter(PrintTarget& target, const PrintDocument& document);
    // Keeps the marking box inside a window of that inner size, clear of the lower buttons.
    void fitMarkBox(int width, int height);
    // PrintAlphaSummary, to the printer chosen first or into the preview once the walk is done.
    void runPrintedSummary(bool preview);

    ReportsWindow& m_window;
    bool m_running = false;
    bool m_cancel = false;
    bool m_closeAsked = false;
};

} // namespace horavia
