/*
 * Stands in for the operating system and the user in tests. Operations that would change the
 * machine are appended to one ordered log, so a test can compare the whole sequence afterwards.
 * Script reads and registry existence checks answer from members the test filled in and leave no
 * entry. Deletions of files, folders and registry items are logged first and then go through
 * take(), which settles the result from the stuck items and the set concerned. Dialogs work alike:
 * messages are kept and answers come from a queue.
 */
#include "recordingplatform.h"

namespace horavia::uninstall::test {

namespace {

// These short names are part of the log text and of the strings in `registry` and `stuck`, so a
// test has to seed "HKCU Software\\Example", not the long root name.
const char* rootName(RegistryRoot root)
{
    switch (root) {
    case RegistryRoot::ClassesRoot:
        return "HKCR";
    case RegistryRoot::CurrentUser:
        return "HKCU";
    case RegistryRoot::LocalMachine:
        return "HKLM";
    case RegistryRoot::Users:
        return "HKU";
    }
    return "?";
}

} // namespace

std::vector<std::string> RecordingPlatform::actions() const
{
    std::vector<std::string> result;
    for (const std::string& entry : log) {
        // A search from the end limited to position 0 can match only at the start, which makes
        // this a prefix test.
        if (entry.rfind("sleep ", 0) != 0)
            result.push_back(entry);
    }
    return result;
}

bool RecordingPlatform::copyFile(const std::string& from, const std::string& to)
{
    // Logged before the result is known, so a failed copy still shows as an attempt. The target is
    // not added to `files`.
    record("copyFile " + from + " -> " + to);
    return copiesSucceed;
}

bool RecordingPlatform::writeFile(const std::string& path, const std::string& bytes)
{
    return record("writeFile " + path + " [" + bytes + "]");
}

std::string RecordingPlatform::profileString(const std::string& file, const std::string& section,
                                             const std::string& key)
{
    // Looked up with find() because operator[] would add an empty script for an unknown path.
    auto it = scripts.find(file);
    return it == scripts.end() ? std::string() : IniFile(it->second).readString(section, key);
}

std::vector<std::string> RecordingPlatform::profileKeys(const std::string& file, const std::string& section)
{
    auto it = scripts.find(file);
    return it == scripts.end() ? std::vector<std::string>() : IniFile(it->second).readKeys(section);
}

bool RecordingPlatform::shellOpen(const std::string& file, const std::string& parameters, const std::string& folder,
                                  ShowMode mode)
{
    return record("shellOpen " + file + " | " + parameters + " | " + folder + " | "
                  + std::to_string(static_cast<int>(mode)));
}

bool RecordingPlatform::runAndWait(const std::string& commandLine, const std::string& folder, ShowMode mode)
{
    return record("runAndWait " + commandLine + " | " + folder + " | " + std::to_string(static_cast<int>(mode)));
}

bool RecordingPlatform::deleteRegistryValue(RegistryRoot root, const std::string& key, const std::string& name)
{
    record(std::string("deleteRegistryValue ") + rootName(root) + " " + key + " " + name);
    return take(std::string(rootName(root)) + " " + key + " " + name, registry, true);
}

bool RecordingPlatform::deleteRegistryKey(RegistryRoot root, const std::string& key)
{
    record(std::string("deleteRegistryKey ") + rootName(root) + " " + key);
    // Only the exact string goes: an entry such as "HKCU Software\\Run Example" stays when the key
    // "HKCU Software\\Run" is deleted.
    return take(std::string(rootName(root)) + " " + key, registry, true);
}

bool RecordingPlatform::registryKeyExists(RegistryRoot root, const std::string& key)
{
    return registry.count(std::string(rootName(root)) + " " + key) > 0;
}

bool RecordingPlatform::registryValueExists(RegistryRoot root, const std::string& key, const std::string& name)
{
    return registry.count(std::string(rootName(root)) + " " + key + " " + name) > 0;
}

bool RecordingPlatform::deleteIniKey(const std::string& file, const std::string& section, const std::string& key)
{
    return record("deleteIniKey " + file + " " + section + " " + key);
}

bool RecordingPlatform::deleteFile(const std::string& path)
{
    record("deleteFile " + path);
    return take(path, files, false);
}

bool RecordingPlatform::removeFolder(const std::string& path)
{
    record("removeFolder " + path);
    return take(path, folders, false);
}

bool RecordingPlatform::take(const std::string& name, std::set<std::string>& from, bool absentIsDone)
{
    // Checked before the set, so a stuck item fails and stays where it is. The reason is stored
    // only here; deleting an absent file returns false and leaves the earlier reason standing.
    const auto it = stuck.find(name);
    if (it != stuck.end()) {
        lastFailureReason = it->second;
        return false;
    }
    return from.erase(name) > 0 || absentIsDone;
}

long RecordingPlatform::FindProcessByExe(const std::string& executable)
{
    record("FindProcessByExe " + executable);
    return runningProcess;
}

UninstallUi::Answer ScriptedUi::messageBox(const Message& message)
{
    shown.push_back(message);
    if (answers.empty())
        return message.buttons == Buttons::Ok ? Answer::Ok : Answer::Yes;
    Answer answer = answers.front();
    answers.pop_front();
    return answer;
}

} // namespace horavia::uninstall::test
