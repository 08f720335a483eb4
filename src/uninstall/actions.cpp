#include "actions.h"

#include "scripttext.h"

#include <vector>

namespace horavia::uninstall {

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

EntryOutcome done(bool changed)
{
    return changed ? EntryOutcome::Changed : EntryOutcome::Done;
}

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
        const std::string commandLine = "\"" + path + "\" " + parameters;
        // A cut command line could run something other than the script names, so it is not run.
        if (commandLine.size() > kWaitedCommandLineLimit)
            return EntryOutcome::Skipped;
        const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
        return done(platform.runAndWait(commandLine, folder, mode));
    }
    const std::string folder = folderOf(path);
    const std::string file = fileNameOf(path);
    if (folder.size() > kShellTextLimit || parameters.size() > kShellTextLimit || file.size() > kShellTextLimit)
        return EntryOutcome::Skipped;
    return done(platform.shellOpen(file, parameters, folder, mode));
}

// A key path below a root. Every leading backslash goes before the check: what is left must name a
// key, since an empty path (or a lone "\\") would open the root itself and wipe it.
bool registryEntry(const std::vector<std::string>& fields, RegistryRoot& root, std::string& key)
{
    if (!registryRootOf(fields[0], root))
        return false;
    const std::size_t start = fields[1].find_first_not_of('\\');
    key = start == std::string::npos ? std::string() : fields[1].substr(start);
    return !key.empty();
}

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
    return EntryOutcome::Skipped;
}

} // namespace

EntryOutcome runEntry(Platform& platform, Section section, const std::string& value)
{
    try {
        return runChecked(platform, section, value);
    } catch (...) {
        return EntryOutcome::Skipped;
    }
}

} // namespace horavia::uninstall
