#pragma once
// The entries of the action sections: their fields, the checks around them and the system
// operations they lead to.

#include "platform.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace horavia::uninstall {

enum class Section {
    ExecBeforeUninstall,
    Fonts,
    ActiveX,
    TypeLibrary,
    RegistryValues,
    RegistryKeys,
    INIValues,
    Files,
    Folders,
    ExecAfterUninstall,
};

enum class EntryOutcome {
    Skipped, // too few fields, a wrong root, a text over its limit, or an error on the way
    Done,    // ran to its end; it may have found nothing to do
    Changed, // ran to its end and removed what it names
};

// When an entry is followed by a pause.
enum class PauseAfter { Never, Done, Changed };

struct SectionStep {
    Section section;
    const char* name;
    bool lastToFirst;
    PauseAfter pauseAfter;
    int pauseMilliseconds;
};

// The sections in the order they are worked through.
extern const std::array<SectionStep, 10> kSectionSteps;

// Command-line limits of started programs.
inline constexpr std::size_t kWaitedCommandLineLimit = 255;
inline constexpr std::size_t kShellTextLimit = 79;

ShowMode showModeOf(std::string_view field);
bool registryRootOf(std::string_view name, RegistryRoot& root);

// Carries out one entry; never throws.
EntryOutcome runEntry(Platform& platform, Section section, const std::string& value);

// Something an entry names that is still there after its action, by the name the user knows it by.
struct LeftItem {
    std::string name; // a path, or a registry key ("HKEY_LOCAL_MACHINE\Software\...") or value
    FailureReason reason = FailureReason::Other;
};

// Asked right after runEntry: what a removing entry (file, folder, registry key or value) left in
// place; nothing for the other sections, for entries that were skipped, and for what is gone.
std::optional<LeftItem> leftBehind(Platform& platform, Section section, const std::string& value,
                                   EntryOutcome outcome);

// The closing text when something could not be removed: how many, and the first few by name.
inline constexpr std::size_t kLeftItemsNamed = 8;
std::string leftBehindText(const std::vector<LeftItem>& left);

} // namespace horavia::uninstall
