#pragma once
// A platform that carries out nothing: it records every operation in order, reads scripts from
// memory and keeps a set of files and folders that its deletions take away.

#include "inifile.h"
#include "platform.h"
#include "uninstallui.h"

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace horavia::uninstall::test {

class RecordingPlatform : public Platform {
public:
    std::string program = "C:\\App\\QVUninstall.exe";
    std::string temp = "C:\\Temp\\";
    std::map<std::string, std::string> scripts; // path -> INI text
    std::set<std::string> files;
    std::set<std::string> folders;
    long runningProcess = -1;
    bool copiesSucceed = true;
    std::vector<std::string> log;
    // Registry keys ("HKCU Software\\Example") and values ("HKCU Software\\Example Name") that exist;
    // deleting one takes it away.
    std::set<std::string> registry;
    // Files, folders and registry items whose deletion fails, with why.
    std::map<std::string, FailureReason> stuck;
    FailureReason lastFailureReason = FailureReason::Other;

    void setScript(const std::string& path, const std::string& text)
    {
        scripts[path] = text;
        files.insert(path);
    }
    // The operations other than pauses, in order.
    std::vector<std::string> actions() const;

    std::string programPath() override { return program; }
    std::string tempPath() override { return temp; }
    bool fileExists(const std::string& path) override { return files.count(path) > 0; }
    bool folderExists(const std::string& path) override { return folders.count(path) > 0; }
    bool copyFile(const std::string& from, const std::string& to) override;
    bool writeFile(const std::string& path, const std::string& bytes) override;
    void sleep(int milliseconds) override { record("sleep " + std::to_string(milliseconds)); }

    std::string profileString(const std::string& file, const std::string& section, const std::string& key) override;
    std::vector<std::string> profileKeys(const std::string& file, const std::string& section) override;

    bool shellOpen(const std::string& file, const std::string& parameters, const std::string& folder,
                   ShowMode mode) override;
    bool runAndWait(const std::string& commandLine, const std::string& folder, ShowMode mode) override;
    bool startProgram(const std::string& program, const std::string& folder) override
    {
        return record("startProgram " + program + " | " + folder);
    }
    bool startHidden(const std::string& commandLine) override { return record("startHidden " + commandLine); }

    bool removeFont(const std::string& path) override { return record("removeFont " + path); }
    bool unregisterServer(const std::string& path) override { return record("unregisterServer " + path); }
    bool unregisterTypeLibrary(const std::string& path) override { return record("unregisterTypeLibrary " + path); }
    bool deleteRegistryValue(RegistryRoot root, const std::string& key, const std::string& name) override;
    bool deleteRegistryKey(RegistryRoot root, const std::string& key) override;
    bool deleteIniKey(const std::string& file, const std::string& section, const std::string& key) override;
    bool deleteFile(const std::string& path) override;
    bool removeFolder(const std::string& path) override;
    bool registryKeyExists(RegistryRoot root, const std::string& key) override;
    bool registryValueExists(RegistryRoot root, const std::string& key, const std::string& name) override;
    FailureReason lastFailure() override { return lastFailureReason; }

    long FindProcessByExe(const std::string& executable) override;
    void EndProcess(long processId) override { record("EndProcess " + std::to_string(processId)); }
    void DeleteFolderTree(const std::string& path) override
    {
        record("DeleteFolderTree " + path);
        take(path, folders, false);
    }
    void RestartSystem() override { record("RestartSystem"); }

private:
    // Takes `name` out of `from` unless it is stuck; an absent registry item counts as deleted, as
    // the recording has always answered.
    bool take(const std::string& name, std::set<std::string>& from, bool absentIsDone);
    bool record(const std::string& entry)
    {
        log.push_back(entry);
        return true;
    }
};

// Answers message boxes from a queue (Yes when it runs dry) and records what was shown.
class ScriptedUi : public UninstallUi {
public:
    std::deque<Answer> answers;
    std::vector<Message> shown;
    std::vector<int> progress;
    std::string caption;

    Answer messageBox(const Message& message) override;
    void setCaption(const std::string& text) override { caption = text; }
    void setProgress(int percent) override { progress.push_back(percent); }
    void processEvents() override {}
};

} // namespace horavia::uninstall::test
