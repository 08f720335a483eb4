/*
 * Takes an export from the save dialog to its closing message. The grid and the current choices
 * are made into a table before the dialog opens, because the suggested file name comes from that
 * table. Cancelling ends the run with nothing written. Otherwise the table is saved, and only a
 * successful save goes on to store the folder where the next dialog will start.
 */
#include "reportexportaction.h"

#include <QStandardPaths>

#include "records/forms/formkit.h"
#include "records/forms/shell.h"
#include "records/installationsettings.h"
#include "records/modal.h"
#include "records/programstate.h"
#include "reports/reportexport.h"
#include "reports/reportexportfile.h"
#include "reportswindow.h"

namespace horavia {
namespace {

namespace fs = std::filesystem;

// Dialog answers and settings are UTF-8; a path made from a narrow string on Windows would
// read it in the ANSI code page instead.
fs::path pathOf(const std::string& utf8)
{
    // The bytes are copied unchanged; it is the char8_t type that makes the path constructor read
    // them as UTF-8.
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8Of(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The last export's folder while it is still there, else the user's documents.
std::string initialFolder(const fs::path& installation)
{
    if (const auto remembered = readInstallationSetting(installation, kExportFolderSetting)) {
        // With an error code, a folder that cannot be reached counts as not there instead of
        // throwing.
        std::error_code ec;
        if (!remembered->empty() && fs::is_directory(pathOf(*remembered), ec))
            return *remembered;
    }
    return ss(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

} // namespace

std::string exportFailedMessage(const std::string& file, const std::string& reason)
{
    return "The report could not be saved as " + file + ": " + reason;
}

std::string exportSavedMessage(const std::string& file)
{
    return "The report has been saved as " + file;
}

void exportReport(ReportsWindow& window)
{
    Shell& shell = window.shell();
    ModalService& modal = shell.modal();
    const fs::path installation = installationFolder(shell.state());
    const ExportTable table = reportExportTable(window.grid(), window.selection());

    FileDialogRequest request;
    request.title = "Export Report";
    request.filterName = "Excel Workbook"; // the dialog adds the pattern
    request.filterPattern = "*.xlsx";
    request.moreFilters = {{"CSV UTF-8, comma delimited", "*.csv"}};
    request.initialFolder = initialFolder(installation);
    request.initialName = table.sheetName + ".xlsx";
    request.pathMustExist = true;
    request.overwritePrompt = true;
    const std::optional<std::string> chosen = modal.saveFile(request);
    if (!chosen)
        return;

    const fs::path file = pathOf(*chosen);
    ExportResult result;
    {
        // The inner block ends the guard before any message opens.
        const BusyGuard busy(modal);
        result = saveReportExport(table, file);
    }
    // Returning here keeps the folder of a failed export from being remembered.
    if (!result.ok) {
        modal.inform(exportFailedMessage(*chosen, result.reason), "Message", MsgIcon::Exclamation);
        return;
    }
    std::string error;
    // A bare name such as "a.csv" has no parent path; it is written to the current folder, so that
    // one is stored.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::current_path();
    // The report is already on disk here, so a failure still tells of the save and adds the
    // reason.
    if (writeInstallationSetting(installation, "Reports", kExportFolderSetting, utf8Of(folder), &error) !=
        FileStatus::Ok) {
        modal.inform(exportSavedMessage(*chosen) + ". Its folder could not be remembered for the next export: " +
                         error,
                     "Message", MsgIcon::Exclamation);
        return;
    }
    modal.inform(exportSavedMessage(*chosen), "Message");
}

} // namespace horavia
