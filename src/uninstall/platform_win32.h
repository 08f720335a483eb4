#pragma once
// The uninstaller's system operations on Windows, through the Win32 API (ANSI functions).

#include "foldertree_win32.h"
#include "platform.h"

#include <utility>

namespace horavia::uninstall {

// Tells every top-level window that the fonts changed, giving up on hung ones.
void broadcastFontChange();

// The private argument that makes the program unregister one component and end: "<argument> "<path>"".
inline constexpr const char* kUnregisterServerArgument = "/HvUnregisterServer";
// How long the end of a running program is waited for before its files are removed.
inline constexpr int kEndProcessWaitMilliseconds = 10000;
// Exit code of that child when the component faulted.
inline constexpr int kComponentFaultExit = 3;
// Loads the component and calls its DllUnregisterServer in this process; the process exit code (0: done).
int unregisterServerHere(const std::string& path);

class Win32Platform : public Platform {
public:
    std::string programPath() override;
    std::string tempPath() override;
    bool fileExists(const std::string& path) override;
    bool folderExists(const std::string& path) override;
    bool copyFile(const std::string& from, const std::string& to) override;
    bool writeFile(const std::string& path, const std::string& bytes) override;
    void sleep(int milliseconds) override;

    std::string profileString(const std::string& file, const std::string& section, const std::string& key) override;
    std::vector<std::string> profileKeys(const std::string& file, const std::string& section) override;

    bool shellOpen(const std::string& file, const std::string& parameters, const std::string& folder,
                   ShowMode mode) override;
    bool runAndWait(const std::string& commandLine, const std::string& folder, ShowMode mode) override;
    bool startProgram(const std::string& program, const std::string& folder) override;
    bool startHidden(const std::string& commandLine) override;

    bool removeFont(const std::string& path) override;
    bool unregisterServer(const std::string& path) override;
    bool unregisterTypeLibrary(const std::string& path) override;
    bool deleteRegistryValue(RegistryRoot root, const std::string& key, const std::string& name) override;
    bool deleteRegistryKey(RegistryRoot root, const std::string& key) override;
    bool deleteIniKey(const std::string& file, const std::string& section, const std::string& key) override;
    bool deleteFile(const std::string& path) override;
    bool removeFolder(const std::string& path) override;
    bool registryKeyExists(RegistryRoot root, const std::string& key) override;
    bool registryValueExists(RegistryRoot root, const std::string& key, const std::string& name) override;
    FailureReason lastFailure() override { return m_lastFailure; }

    long FindProcessByExe(const std::string& executable) override;
    void EndProcess(long processId) override;
    void DeleteFolderTree(const std::string& path) override;
    void RestartSystem() override;

    // The program that unregisters components in a child process (this program unless set) and how
    // long it may take.
    void setComponentHelper(std::string program) { m_componentHelper = std::move(program); }
    void setComponentTimeLimit(int milliseconds) { m_componentTimeLimit = milliseconds; }

    // Called before each entry of a tree the forced deletion opens; tests swap folders there.
    void setTreeEntryHook(TreeEntryHook hook) { m_treeEntryHook = std::move(hook); }

private:
    FailureReason m_lastFailure = FailureReason::Other;
    TreeEntryHook m_treeEntryHook;
    std::string m_componentHelper;
    int m_componentTimeLimit = 30000;
};

} // namespace horavia::uninstall
