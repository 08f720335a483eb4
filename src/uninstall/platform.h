#pragma once
// Every system operation the uninstaller needs, so the run sequence and the entry rules can be built
// and tested apart from any system. Operations never report errors beyond their result: each either
// does its work or leaves the system unchanged.

#include <string>
#include <vector>

namespace horavia::uninstall {

// Window modes of started programs, with their system show codes.
enum class ShowMode { Hide = 0, Normal = 1, Minimize = 2, Maximize = 3 };

enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine, Users };

// Why the last file, folder or registry deletion that failed did not happen.
enum class FailureReason { Other, InUse, AccessDenied, NotEmpty };

class Platform {
public:
    virtual ~Platform() = default;

    // Full path of the running program, or "" when it does not fit the system's buffer.
    virtual std::string programPath() = 0;
    // The folder for temporary files, always with a trailing separator; "" when it does not fit.
    virtual std::string tempPath() = 0;
    virtual bool fileExists(const std::string& path) = 0;
    virtual bool folderExists(const std::string& path) = 0;
    // Copies a file, replacing an existing one.
    virtual bool copyFile(const std::string& from, const std::string& to) = 0;
    virtual bool writeFile(const std::string& path, const std::string& bytes) = 0;
    virtual void sleep(int milliseconds) = 0;

    // Script reading, with the profile functions' buffer limits.
    virtual std::string profileString(const std::string& file, const std::string& section,
                                      const std::string& key) = 0;
    virtual std::vector<std::string> profileKeys(const std::string& file, const std::string& section) = 0;

    // Opens a file or an address through the shell's "open" verb; does not wait.
    virtual bool shellOpen(const std::string& file, const std::string& parameters, const std::string& folder,
                           ShowMode mode) = 0;
    // Starts a program by its path, taken literally, with `folder` as working folder; does not wait.
    virtual bool startProgram(const std::string& program, const std::string& folder) = 0;
    // Starts a command line in a new console with `folder` as working folder and waits for its end.
    virtual bool runAndWait(const std::string& commandLine, const std::string& folder, ShowMode mode) = 0;
    // Starts a command line with a hidden window without waiting.
    virtual bool startHidden(const std::string& commandLine) = 0;

    // Entry actions. Each returns whether it changed something.
    virtual bool removeFont(const std::string& path) = 0;
    virtual bool unregisterServer(const std::string& path) = 0;
    virtual bool unregisterTypeLibrary(const std::string& path) = 0;
    virtual bool deleteRegistryValue(RegistryRoot root, const std::string& key, const std::string& name) = 0;
    virtual bool deleteRegistryKey(RegistryRoot root, const std::string& key) = 0;
    virtual bool deleteIniKey(const std::string& file, const std::string& section, const std::string& key) = 0;
    virtual bool deleteFile(const std::string& path) = 0;
    // Removes a folder only when it is empty.
    virtual bool removeFolder(const std::string& path) = 0;
    // Whether a key, or a value in it, is there; one this program may not read counts as there.
    virtual bool registryKeyExists(RegistryRoot root, const std::string& key) = 0;
    virtual bool registryValueExists(RegistryRoot root, const std::string& key, const std::string& name) = 0;
    // Why the last deletion (file, folder, registry key or value) failed.
    virtual FailureReason lastFailure() = 0;

    // The process id of a running instance of `executable`, or -1.
    virtual long FindProcessByExe(const std::string& executable) = 0;
    // Ends the process with exit code 4.
    virtual void EndProcess(long processId) = 0;
    // Deletes a folder with all it holds; a link inside is removed itself, never what it points to.
    virtual void DeleteFolderTree(const std::string& path) = 0;
    virtual void RestartSystem() = 0;
};

} // namespace horavia::uninstall
