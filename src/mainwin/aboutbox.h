#pragma once
// What the about box does, apart from its window: the exact-name option, the F9 switch
// that shows marked entries again, the F10 list rebuild with its messages, and the two
// bundled pages its links open.

#include <filesystem>
#include <string>

#include "listrebuild.h"
#include "records/modal.h"
#include "records/programstate.h"

namespace horavia {

inline constexpr const char* kExactNameCaption =
    "Tick here to change reporting to exact name only. Normally this is unticked.";
inline constexpr const char* kExactNameHelpText =
    "You should only tick this if you needed to rebuild your client files or employee files. If you tick this and "
    "you have at some stage renamed clients, then only an exact name match will appear in reports.";
inline constexpr const char* kHelpTitle = "Help";
inline constexpr const char* kMarkedItemsText =
    "For the remainder of this session (until you exit out of the program) any items previously marked will now "
    "appear in the reports.";
inline constexpr const char* kRebuildStartText =
    "Main file needs to be renamed as 'time01.hvt' - Rebuilding client, employee, category and job files. This may "
    "take a moment. Click on OK to continue.";
// The warning's own title; Cancel (and Escape) backs out, as F10 is easily pressed by accident.
inline constexpr const char* kRebuildTitle = "Rebuild";
inline constexpr const char* kEntryFileNotFoundText = "'time01.hvt' not found.";
inline constexpr const char* kNotFoundTitle = "Not found";
inline constexpr const char* kRebuiltText = "Client, employee, category and job files rebuilt.";
inline constexpr const char* kProgramTitle = "Horavia";

// The about box's version line: "v" then major.minor.revision of this build.
std::string AboutVersionText();

// Check1 clicked: the option follows the box and is stored for the next start. A store
// that fails is reported; the option still holds for this run.
void SetExactNameOnly(ProgramState& state, ModalService& modal, bool on);

// F9: marked entries appear in reports until the main window next loads; the message
// shows only when the switch changes.
void ShowMarkedItemsAgain(ProgramState& state, ModalService& modal);

// F10: the rebuild in the data folder with every message of it. When any list changed,
// ExactNameOnly is switched on and stored. Returns what the rebuild did.
RebuildOutcome RunListRebuild(ProgramState& state, ModalService& modal, const std::filesystem::path& dataFolder);

// The message for a rebuild that could not do everything: what was rebuilt, what was not
// and why.
std::string RebuildIncompleteText(const RebuildOutcome& outcome);

// The pages the two links open: shipped in the program folder (a build folder, an unpacked
// Windows copy), or, for a system-wide install with the program in <prefix>/bin, in
// <prefix>/share/horavia.
inline constexpr const char* kGuidePage = "help.html";
inline constexpr const char* kReadmePage = "readme.html";
// The shared-data folder of an install, relative to the program folder.
std::filesystem::path InstalledPagesFolder(const std::filesystem::path& programFolder);
// The page's full path, or a message to show when it is in neither place.
struct BundledPage {
    std::filesystem::path path;
    std::string missingText; // empty when the page exists
};
BundledPage FindBundledPage(const ProgramState& state, const std::string& page);
std::string BrowserFailedText(const std::filesystem::path& page);

} // namespace horavia
