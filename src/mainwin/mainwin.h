#pragma once
// Toolkit-free half of the main window: version caption, the fixed texts of its messages
// and help window, and the stored exact-name setting. The about box's logic is in
// aboutbox.h, its list rebuild in listrebuild.h.

#include <filesystem>
#include <string>
#include <vector>

namespace horavia {

// Seven spaces, "v", then major.minor.revision.
std::string VersionText(int major, int minor, int revision);
// VersionText of this build.
std::string programVersionText();
// "Horavia " followed by the version text.
std::string MainCaption(const std::string& versionText);

inline constexpr const char* kCloseRefusedText = "Please use File and Exit to end the program";
inline constexpr const char* kCloseRefusedTitle = "Help";
inline constexpr const char* kNotAvailableTitle = "Not available";
inline constexpr const char* kReportsNotAvailableText =
    "Please note that the Reports facility is not available on the personalised version.";
inline constexpr const char* kHoursTodayNotAvailableText =
    "Please note that this report is not available on the personalised version.";

// The help window, top to bottom: a heading on the left (may be empty) and its text.
enum class HelpStyle {
    Plain,
    BoldText,      // the text in bold
    ButtonHeading, // the heading framed like a button
    BoldHeading,   // the heading in bold
};
struct HelpLine {
    std::string heading;
    std::string text;
    HelpStyle style = HelpStyle::Plain;
};
const std::vector<HelpLine>& HelpLines();

// The exact-name reporting option, one value per installation, kept beside "saveddir.dat".
inline constexpr const char* kSettingsFile = "horavia.ini";
bool loadExactNameOnly(const std::filesystem::path& installationFolder); // off when nothing is stored
bool storeExactNameOnly(const std::filesystem::path& installationFolder, bool on, std::string* error = nullptr);

} // namespace horavia
