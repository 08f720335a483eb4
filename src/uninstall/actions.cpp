/*
 * Carries out single entries of an uninstall script through the Platform interface and works out
 * what is still there afterwards. runEntry splits and checks an entry's text before any platform
 * call, and answers Skipped for one it cannot use. leftBehind takes that outcome with the same
 * section and value, looks for the object again and names it with a reason if it remains;
 * leftBehindText makes the user's message from the collected items. Both entry functions catch
 * every exception, so one bad entry does not end the run.
 */
#include "actions.h"

#include "scripttext.h"

#include <vector>

namespace horavia::uninstall {

// In this order fonts, servers and type libraries come before Files, because runChecked acts on
// them only while their file exists. Folders follow Files, so that they can be empty by then.
const std::array<SectionStep, 10> kSectionSteps = {{
    {Section::ExecBeforeUninstall, "ExecBeforeUninstall", true, PauseAfter::Done, 50},
    {Section::Fonts, "Fonts", true, PauseAfter::Done, 50},
    {Section::ActiveX, "ActiveX", true, PauseAfter::Done, 50},
    {Section::TypeLibrary, "TypeLibrary", true, PauseAfter::Never, 0},
    {Section::RegistryValues, "RegistryValues", true, PauseAfter::Never, 0},
    {Section::RegistryKeys, "RegistryKeys", true, PauseAfter::Never, 0},
    {Section::INIValues, "INIValues", true, PauseAfter::Never, 0},
    {Section::Files, "Files", false, PauseAfter::Changed, 5},
    {Section::Folders, "Folders", true, PauseAfter::Changed, 5},
    {Section::ExecAfterUninstall, "ExecAfterUninstall", true, PauseAfter::Done, 50},
}};

// The match is exact and case-sensitive; an empty field or another spelling such as "hide" gives
// Normal.
ShowMode showModeOf(std::string_view field)
{
    if (field == "Maximize")
        return ShowMode::Maximize;
    if (field == "Minimize")
        return ShowMode::Minimize;
    if (field == "Hide")
        return ShowMode::Hide;
    return ShowMode::Normal;
}

// Only these four full names are known; a short form such as "HKLM" is refused. On false, root is
// not written, and callers pass it in uninitialised, so it may be read only after true.
bool registryRootOf(std::string_view name, RegistryRoot& root)
{
    if (name == "HKEY_CLASSES_ROOT")
        root = RegistryRoot::ClassesRoot;
    else if (name == "HKEY_CURRENT_USER")
        root = RegistryRoot::CurrentUser;
    else if (name == "HKEY_LOCAL_MACHINE")
        root = RegistryRoot::LocalMachine;
    else if (name == "HKEY_USERS")
        root = RegistryRoot::Users;
    else
        return false;
    return true;
}

namespace {

// Done covers both an attempt that did not succeed and a target that was already absent.
// leftBehind tells the two apart by looking for the object.
EntryOutcome done(bool changed)
{
    return changed ? EntryOutcome::Changed : EntryOutcome::Done;
}

// An entry needs four fields: path, parameters, show mode, and "Yes" when the uninstall has to
// wait for the program to end.
EntryOutcome runExec(Platform& platform, const std::string& value)
{
    const std::vector<std::string> fields = SplitFields(value);
    if (fields.size() < 4)
        return EntryOutcome::Skipped;
    const std::string& path = fields[0];
    const std::string& parameters = fields[1];
    const ShowMode mode = showModeOf(fields[2]);
    const std::size_t cut = path.find_last_of("\\/");

    if (fields[3] == "Yes") {
        // The quotes keep a path with spaces in one piece. They and the blank count towards the
        // limit, so path and parameters together have three characters less than it.
        const std::string commandLine = "\"" + path + "\" " + parameters;
        // A cut command line could run something other than the script names, so it is not run.
        if (commandLine.size() > kWaitedCommandLineLimit)
            return EntryOutcome::Skipped;
        // The folder keeps its last separator: "C:\App\tool.exe" gives "C:\App\". A bare file name
        // gives an empty folder.
        const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
        return done(platform.runAndWait(commandLine, folder, mode));
    }
    const std::string folder = folderOf(path);
    const std::string file = fileNameOf(path);
    // Each of the three texts has the limit to itself, and one that is too long skips the whole
    // entry instead of being cut.
    if (folder.size() > kShellTextLimit || parameters.size() > kShellTextLimit || file.size() > kShellTextLimit)
        return EntryOutcome::Skipped;
    return done(platform.shellOpen(file, parameters, folder, mode));
}

// A key path below a root. Every leading backslash goes before the check: what is left must name a
// key, since an empty path (or a lone "\\") would open the root itself and wipe it.
bool registryEntry(const std::vector<std::string>& fields, RegistryRoot& root, std::string& key)
{
    // Reads fields 0 and 1 without a check, so callers must first make sure there are at least
    // two.
    if (!registryRootOf(fields[0], root))
        return false;
    // "\Software\App" becomes "Software\App"; a text of backslashes alone finds no start and ends
    // as an empty key, which is refused.
    const std::size_t start = fields[1].find_first_not_of('\\');
    key = start == std::string::npos ? std::string() : fields[1].substr(start);
    return !key.empty();
}

// Fonts, servers, type libraries, files and folders use the whole value as one path; the other
// sections split it into fields. A path that no longer exists is Done, not Skipped, so a repeated
// uninstall passes over what an earlier one removed.
EntryOutcome runChecked(Platform& platform, Section section, const std::string& value)
{
    switch (section) {
    case Section::ExecBeforeUninstall:
    case Section::ExecAfterUninstall:
        return runExec(platform, value);
    case Section::Fonts:
        return platform.fileExists(value) ? done(platform.removeFont(value)) : EntryOutcome::Done;
    case Section::ActiveX:
        return platform.fileExists(value) ? done(platform.unregisterServer(value)) : EntryOutcome::Done;
    case Section::TypeLibrary:
        return platform.fileExists(value) ? done(platform.unregisterTypeLibrary(value)) : EntryOutcome::Done;
    case Section::RegistryValues: {
        const std::vector<std::string> fields = SplitFields(value);
        RegistryRoot root;
        std::string key;
        // The count is tested first, as registryEntry and fields[2] rely on it. The third field is
        // the name of the value to delete.
        if (fields.size() < 3 || !registryEntry(fields, root, key))
            return EntryOutcome::Skipped;
        return done(platform.deleteRegistryValue(root, key, fields[2]));
    }
    case Section::RegistryKeys: {
        const std::vector<std::string> fields = SplitFields(value);
        RegistryRoot root;
        std::string key;
        if (fields.size() < 2 || !registryEntry(fields, root, key))
            return EntryOutcome::Skipped;
        return done(platform.deleteRegistryKey(root, key));
    }
    case Section::INIValues: {
        const std::vector<std::string> fields = SplitFields(value);
        if (fields.size() < 3)
            return EntryOutcome::Skipped;
        return done(platform.deleteIniKey(fields[0], fields[1], fields[2]));
    }
    case Section::Files:
        return platform.fileExists(value) ? done(platform.deleteFile(value)) : EntryOutcome::Done;
    case Section::Folders:
        return platform.folderExists(value) ? done(platform.removeFolder(value)) : EntryOutcome::Done;
    }
    // Each section returns above, so this is reached only by a number that is no Section.
    return EntryOutcome::Skipped;
}

} // namespace

namespace {

// The reverse of registryRootOf; a root added to one must be added to the other.
std::string rootNameOf(RegistryRoot root)
{
    switch (root) {
    case RegistryRoot::ClassesRoot:
        return "HKEY_CLASSES_ROOT";
    case RegistryRoot::CurrentUser:
        return "HKEY_CURRENT_USER";
    case RegistryRoot::LocalMachine:
        return "HKEY_LOCAL_MACHINE";
    case RegistryRoot::Users:
        return "HKEY_USERS";
    }
    return {};
}

// Looks for the object itself, since a false from the platform can also mean there was nothing to
// remove. Only files, folders, registry keys and registry values are looked for; other sections
// report nothing.
std::optional<LeftItem> leftChecked(Platform& platform, Section section, const std::string& value, bool changed)
{
    bool there = false;
    std::string name = value;
    switch (section) {
    case Section::Files:
        there = platform.fileExists(value);
        break;
    case Section::Folders:
        there = platform.folderExists(value);
        break;
    case Section::RegistryKeys:
    case Section::RegistryValues: {
        const std::vector<std::string> fields = SplitFields(value);
        RegistryRoot root;
        std::string key;
        // The same field counts as in runChecked, so an entry is read here just as it was when it
        // was carried out.
        if (fields.size() < (section == Section::RegistryKeys ? 2u : 3u) || !registryEntry(fields, root, key))
            return std::nullopt;
        // Built from the cleaned key, so the user sees the path that was really tried, for example
        // HKEY_LOCAL_MACHINE\Software\App (value "Path").
        name = rootNameOf(root) + "\\" + key;
        if (section == Section::RegistryKeys) {
            there = platform.registryKeyExists(root, key);
        } else {
            there = platform.registryValueExists(root, key, fields[2]);
            name += " (value \"" + fields[2] + "\")";
        }
        break;
    }
    default:
        return std::nullopt;
    }
    // The existence check runs before lastFailure is read, so a Platform has to keep the reason of
    // the failed deletion through that check. For the same reason leftBehind belongs directly
    // after the entry's runEntry, before another entry is carried out.
    if (!there)
        return std::nullopt;
    // A deletion that reported success but left the object knows no reason.
    return LeftItem{name, changed ? FailureReason::Other : platform.lastFailure()};
}

// Each text starts with a blank because it is joined straight to the item's name; Other adds
// nothing.
const char* reasonText(FailureReason reason)
{
    switch (reason) {
    case FailureReason::InUse:
        return " (in use)";
    case FailureReason::AccessDenied:
        return " (access denied)";
    case FailureReason::NotEmpty:
        return " (not empty)";
    case FailureReason::Other:
        break;
    }
    return "";
}

} // namespace

std::optional<LeftItem> leftBehind(Platform& platform, Section section, const std::string& value,
                                   EntryOutcome outcome)
{
    // Nothing was removed under a skipped entry, so its target is not counted as a failed removal.
    if (outcome == EntryOutcome::Skipped)
        return std::nullopt;
    try {
        return leftChecked(platform, section, value, outcome == EntryOutcome::Changed);
    } catch (...) {
        return std::nullopt;
    }
}

// Meant for a list with at least one item; an empty one would read "0 items could not be removed".
std::string leftBehindText(const std::vector<LeftItem>& left)
{
    const std::size_t count = left.size();
    std::string text = count == 1 ? "The removal is not complete: 1 item could not be removed:\n"
                                  : "The removal is not complete: " + std::to_string(count)
            + " items could not be removed:\n";
    for (std::size_t i = 0; i < count && i < kLeftItemsNamed; ++i)
        text += left[i].name + reasonText(left[i].reason) + "\n";
    // The test also guards the subtraction, which is unsigned and would wrap round for a shorter
    // list. With three items over the limit the line reads "... and 3 more."
    if (count > kLeftItemsNamed)
        text += "... and " + std::to_string(count - kLeftItemsNamed) + " more.\n";
    text += "\nEnd any program that uses them, then remove them by hand or run the uninstall again "
            "(as an administrator where access was denied).";
    return text;
}

// An exception from the platform or from splitting the text ends as Skipped, so leftBehind then
// reports nothing for that entry.
EntryOutcome runEntry(Platform& platform, Section section, const std::string& value)
{
    try {
        return runChecked(platform, section, value);
    } catch (...) {
        return EntryOutcome::Skipped;
    }
}

} // namespace horavia::uninstall
