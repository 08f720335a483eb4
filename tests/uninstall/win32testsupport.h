#pragma once
// Helpers of the Windows tests: temporary folders, files, registry checks and started programs.

#include <windows.h>

#include <string>
#include <vector>

namespace horavia::uninstall::test {

// A folder of the test's own under the system's temporary folder, removed with all it holds.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "\\" + name; }

private:
    std::string m_path;
};

bool underWine();
// Points the system's temporary folder (TMP) at `folder` while it lives.
class TemporaryFolderOverride {
public:
    explicit TemporaryFolderOverride(const std::string& folder);
    ~TemporaryFolderOverride();
    TemporaryFolderOverride(const TemporaryFolderOverride&) = delete;
    TemporaryFolderOverride& operator=(const TemporaryFolderOverride&) = delete;

private:
    bool m_had = false;
    std::string m_old;
};

// A Windows path for a path of the Linux host (Wine shows / as drive Z:).
std::string hostPath(const std::string& unixPath);

void writeFile(const std::string& path, const std::string& bytes, DWORD attributes = FILE_ATTRIBUTE_NORMAL);
std::string readFile(const std::string& path);
bool exists(const std::string& path);
void makeFolder(const std::string& path);
// Every file and folder below `folder`, relative to it, sorted.
std::vector<std::string> listTree(const std::string& folder);

// Makes `link` a symbolic link to the folder `target`: under Wine a link of the host system, which
// Wine shows as a reparse point; on Windows a symbolic link (which needs the right to make one).
bool makeFolderLink(const std::string& link, const std::string& target);
// Removes such a link where the test's own clean-up cannot (Wine keeps links to folders with files).
void removeFolderLink(const std::string& link);
// Maps a drive letter to `folder` in the Wine prefix's dosdevices, as a network drive or SUBST would;
// false on Windows or when the drive cannot be made. unmapDrive takes it away again.
bool mapDrive(char letter, const std::string& folder);
void unmapDrive(char letter);
// A drive letter no drive uses, or 0.
char freeDriveLetter();
// Runs a command line (such as "reg add ...") and returns its exit code, or -1.
int run(const std::string& commandLine);
bool keyExists(HKEY root, const std::string& key);
bool valueExists(HKEY root, const std::string& key, const std::string& name);
// A name no other test run uses at the same time.
std::string uniqueName(const std::string& stem);

} // namespace horavia::uninstall::test
