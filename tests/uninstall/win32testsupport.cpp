/*
 * Gives the Windows tests real folders, files, links, drives, registry checks and child processes
 * to work on. Folders and the TMP override are undone by destructors, while links and drive
 * letters must be taken away by the caller. Links and drives depend on whether Wine's path
 * function can be found: if so, host commands started through run do the work and the result is
 * polled through Windows calls; otherwise links use the Windows API and mapping a drive fails.
 */
#include "win32testsupport.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>

namespace horavia::uninstall::test {

namespace {

void removeTree(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            const std::string path = folder + "\\" + name;
            // A link to a folder is not entered, because that would delete files in its target,
            // outside this tree.
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                && !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                removeTree(path);
            } else {
                // DeleteFileA refuses read-only files, so the attributes are reset first.
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                // DeleteFileA fails on a folder link; RemoveDirectoryA then removes the link and
                // leaves its target alone.
                if (!DeleteFileA(path.c_str()))
                    RemoveDirectoryA(path.c_str());
            }
        } while (FindNextFileA(search, &found));
        // The search holds the folder open, so it is closed before the folder itself is removed.
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

void listInto(const std::string& folder, const std::string& relative, std::vector<std::string>& out)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        const std::string entry = relative.empty() ? name : relative + "\\" + name;
        const bool isFolder = found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        // Folders carry a trailing backslash to tell them from files: inside "sub", a file "a" is
        // listed as "sub\a" and a folder "b" as "sub\b\".
        out.push_back(isFolder ? entry + "\\" : entry);
        // A link is listed but not followed, so a link to a parent folder cannot cause endless
        // recursion.
        if (isFolder && !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            listInto(folder + "\\" + name, entry, out);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

} // namespace

std::string uniqueName(const std::string& stem)
{
    // The process id separates test programs running at once, and the counter separates calls
    // within one clock tick. Stem "hvu", process 120 and tick 5000 give "hvu120_5000_1" on the
    // first call.
    static std::atomic<int> counter{0};
    return stem + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(GetTickCount()) + "_"
        + std::to_string(++counter);
}

TempFolder::TempFolder()
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // GetTempPathA ends its result with a backslash, so none is added here.
    m_path = std::string(temp) + uniqueName("hvu");
    CreateDirectoryA(m_path.c_str(), nullptr);
}

TempFolder::~TempFolder()
{
    removeTree(m_path);
}

TemporaryFolderOverride::TemporaryFolderOverride(const std::string& folder)
{
    char old[MAX_PATH] = {};
    // An unset variable returns 0, and the destructor then passes null, which removes TMP again
    // instead of leaving it empty.
    m_had = GetEnvironmentVariableA("TMP", old, MAX_PATH) > 0;
    m_old = old;
    // This changes the whole process, and programs started by run inherit it. GetTempPathA looks
    // at TMP first, so a TempFolder made meanwhile lands in this folder.
    SetEnvironmentVariableA("TMP", folder.c_str());
}

TemporaryFolderOverride::~TemporaryFolderOverride()
{
    SetEnvironmentVariableA("TMP", m_had ? m_old.c_str() : nullptr);
}

std::string hostPath(const std::string& unixPath)
{
    // For example, "/tmp/a" becomes "Z:\tmp\a".
    std::string path = "Z:" + unixPath;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

void writeFile(const std::string& path, const std::string& bytes, DWORD attributes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (file != INVALID_HANDLE_VALUE) {
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
    }
    // Special attributes such as read-only are applied last, once the content is written and the
    // handle closed.
    if (attributes != FILE_ATTRIBUTE_NORMAL)
        SetFileAttributesA(path.c_str(), attributes);
}

std::string readFile(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string bytes;
    char buffer[4096];
    DWORD read = 0;
    // A successful read of zero bytes marks the end: 5000 bytes arrive as 4096, then 904, then 0.
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

bool exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void makeFolder(const std::string& path)
{
    CreateDirectoryA(path.c_str(), nullptr);
}

std::vector<std::string> listTree(const std::string& folder)
{
    std::vector<std::string> out;
    listInto(folder, "", out);
    // Sorting makes the result independent of the order in which the file system returns entries.
    std::sort(out.begin(), out.end());
    return out;
}

int run(const std::string& commandLine)
{
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    // CreateProcessA takes a writable command line, so it gets a copy.
    std::string line = commandLine;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &process))
        return -1;
    // The wait is limited to 60 seconds; a program still running then yields STILL_ACTIVE (259) as
    // its code.
    WaitForSingleObject(process.hProcess, 60000);
    DWORD code = static_cast<DWORD>(-1);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

namespace {

using UnixName = char*(CDECL*)(const WCHAR*);

// Wine's way to a host file name; null on Windows.
UnixName wineUnixName()
{
    return reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
}

// The host name of a Windows path whose folder exists.
std::string hostName(UnixName unixName, const std::string& path)
{
    // Only the folder part is converted, since the last name may be a link not yet made. If "C:\t"
    // maps to "/p/t", "C:\t\link" gives "/p/t/link".
    const std::size_t cut = path.find_last_of('\\');
    WCHAR wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path.substr(0, cut).c_str(), -1, wide, MAX_PATH);
    char* name = unixName(wide);
    std::string result = name ? name : "";
    // Wine allocates the returned name on the process heap, and the caller must free it.
    HeapFree(GetProcessHeap(), 0, name);
    return result + "/" + path.substr(cut + 1);
}

// Runs a host program and waits until `done` holds: start returns before the host program ends.
template <typename Done>
bool runOnHost(const std::string& commandLine, Done done)
{
    run("start.exe /wait /unix " + commandLine);
    // Polls up to 100 times, 50 ms apart, so about five seconds. The condition decides the result,
    // not the exit code of run.
    for (int i = 0; i < 100 && !done(); ++i)
        Sleep(50);
    return done();
}

} // namespace

bool underWine()
{
    return wineUnixName() != nullptr;
}

bool makeFolderLink(const std::string& link, const std::string& target)
{
    const UnixName unixName = wineUnixName();
    if (!unixName)
        return CreateSymbolicLinkA(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY);
    return runOnHost("/bin/ln -s \"" + hostName(unixName, target) + "\" \"" + hostName(unixName, link) + "\"",
                     [&] { return exists(link); });
}

void removeFolderLink(const std::string& link)
{
    const UnixName unixName = wineUnixName();
    // On Windows this removes the link itself and leaves the target folder untouched.
    if (!unixName)
        RemoveDirectoryA(link.c_str());
    else if (exists(link))
        runOnHost("/bin/rm \"" + hostName(unixName, link) + "\"", [&] { return !exists(link); });
}

namespace {

// The host folder of the prefix's drive letters.
std::string dosDevices(UnixName unixName)
{
    char* name = unixName(L"C:\\");
    std::string drive = name ? name : "";
    HeapFree(GetProcessHeap(), 0, name);
    // A trailing slash would make the cut below remove just that slash instead of the last name.
    while (!drive.empty() && drive.back() == '/')
        drive.pop_back();
    if (drive.empty())
        return drive;
    // Either ".../dosdevices/c:" itself or the folder it points to, ".../drive_c".
    const std::string above = drive.substr(0, drive.find_last_of('/'));
    // Both "/p/dosdevices/c:" and "/p/drive_c" give "/p/dosdevices".
    return drive.ends_with("/c:") ? above : above + "/dosdevices";
}

std::string driveLink(UnixName unixName, char letter)
{
    return dosDevices(unixName) + "/" + static_cast<char>(std::tolower(static_cast<unsigned char>(letter))) + ":";
}

} // namespace

// Expects an unused letter, such as freeDriveLetter returns, because ln -s does not replace an
// existing link.
bool mapDrive(char letter, const std::string& folder)
{
    const UnixName unixName = wineUnixName();
    if (!unixName || dosDevices(unixName).empty())
        return false;
    // The backslash matters: "Q:" alone means the current folder on that drive, not its root.
    const std::string root = std::string(1, letter) + ":\\";
    return runOnHost("/bin/ln -s \"" + hostName(unixName, folder) + "\" \"" + driveLink(unixName, letter) + "\"",
                     [&] { return exists(root); });
}

void unmapDrive(char letter)
{
    const UnixName unixName = wineUnixName();
    const std::string root = std::string(1, letter) + ":\\";
    if (unixName)
        runOnHost("/bin/rm \"" + driveLink(unixName, letter) + "\"", [&] { return !exists(root); });
}

char freeDriveLetter()
{
    const DWORD used = GetLogicalDrives();
    for (char letter = 'Q'; letter <= 'Y'; ++letter) {
        // Bit 0 stands for A, so Q is bit 16. The search ends at Y, leaving out Z, which hostPath
        // relies on.
        if (!(used & (1u << (letter - 'A'))))
            return letter;
    }
    return 0;
}

bool keyExists(HKEY root, const std::string& key)
{
    HKEY handle;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

bool valueExists(HKEY root, const std::string& key, const std::string& name)
{
    HKEY handle;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    // With no buffers given, the query just tests for presence; an empty name asks for the key's
    // default value.
    const bool found = RegQueryValueExA(handle, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(handle);
    return found;
}

} // namespace horavia::uninstall::test
