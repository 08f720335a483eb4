#pragma once
// "Export...": what the Reports window lists, saved as an Excel workbook or a CSV file the
// user names. The save dialog opens in the folder of this installation's last export.

#include <string>

namespace horavia {

class ReportsWindow;

// The installation setting that remembers the last export's folder.
inline constexpr const char* kExportFolderSetting = "ExportFolder";

// Asks for the file, writes it, and says what came of it.
void exportReport(ReportsWindow& window);

// The messages, for the tests.
std::string exportFailedMessage(const std::string& file, const std::string& reason);
std::string exportSavedMessage(const std::string& file);

} // namespace horavia
