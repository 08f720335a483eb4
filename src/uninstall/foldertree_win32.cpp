#include "foldertree_win32.h"

#include "treepath.h"

#include <shlobj.h>
#include <windows.h>

namespace horavia::uninstall {

namespace {

struct Identity {
    DWORD volume = 0;
    DWORD high = 0;
    DWORD low = 0;
    bool operator==(const Identity&) const = default;
};

// One entry of the tree, opened without following a reparse point and held without delete sharing, so
// that nobody can rename, delete or swap it while it is decided on and emptied. The handle carries no
// delete right (which would shut out the folder listing); the entry is removed by its name once the
// handle is closed, and a name inside the tree can only ever remove what is inside the tree.
class Entry {
public:
    explicit Entry(const std::string& path)
        : m_path(path), m_handle(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr))
    {
        BY_HANDLE_FILE_INFORMATION info;
        if (m_handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(m_handle, &info)) {
            m_attributes = info.dwFileAttributes;
            m_identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
            m_known = true;
        }
    }
    ~Entry() { close(); }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    bool known() const { return m_known; }
    bool isFolder() const { return m_attributes & FILE_ATTRIBUTE_DIRECTORY; }
    bool isLink() const { return m_attributes & FILE_ATTRIBUTE_REPARSE_POINT; }
    const Identity& identity() const { return m_identity; }

    // Removes the entry by its name: a file, an emptied folder, or a link (never what it points to).
    void remove()
    {
        if (!isFolder() && !isLink() && (m_attributes & ~FILE_ATTRIBUTE_ARCHIVE) != 0) {
            // Read-only, hidden and system files become deletable with the archive attribute alone.
            FILE_BASIC_INFO basic = {};
            basic.FileAttributes = FILE_ATTRIBUTE_ARCHIVE;
            SetFileInformationByHandle(m_handle, FileBasicInfo, &basic, sizeof basic);
        }
        close();
        if (isFolder())
            RemoveDirectoryA(m_path.c_str());
        else
            DeleteFileA(m_path.c_str());
    }
    void close()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }

private:
    std::string m_path;
    HANDLE m_handle;
    DWORD m_attributes = 0;
    Identity m_identity;
    bool m_known = false;
};

bool identityOf(const std::string& path, Identity& identity)
{
    HANDLE handle =
        CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(handle, &info);
    if (known)
        identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    CloseHandle(handle);
    return known;
}

// Compared by identity, so another spelling of the same folder (a short name, a junction, a mapped
// drive) is caught too.
bool isProtected(const Identity& folder)
{
    for (const std::string& known : wellKnownFoldersWin32()) {
        char full[MAX_PATH];
        const DWORD length = GetFullPathNameA(known.c_str(), MAX_PATH, full, nullptr);
        if (length == 0 || length >= MAX_PATH)
            continue;
        for (const std::string& path : pathAndAncestors(std::string(full, length), PathStyle::Windows)) {
            Identity identity;
            if (identityOf(path, identity) && identity == folder)
                return true;
        }
    }
    return false;
}

// Whether the entry at `path` is a link, judged by the opened handle and by its name. Wine opens what
// a host link points to even when asked not to; only the name then tells that a link is there, and the
// link is removed by that name.
bool isLinkEntry(const Entry& entry, const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return entry.isLink() || (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT));
}

// Whether the name still leads to the opened object: under Wine the link may have been swapped back for
// a folder between the open and the look at its name.
bool stillNamed(const Entry& entry, const std::string& path)
{
    Identity now;
    return identityOf(path, now) && now == entry.identity();
}

std::vector<std::string> entryNames(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

// Deletes everything inside the opened `folder` (held open, so its path keeps naming it), then the
// folder itself. Failures of single deletions are passed over.
void deleteOpenedFolder(Entry& folder, const std::string& path, const TreeEntryHook& beforeEntry)
{
    for (const std::string& name : entryNames(path)) {
        const std::string entryPath = path + "\\" + name;
        if (beforeEntry)
            beforeEntry(entryPath);
        Entry entry(entryPath);
        if (!entry.known())
            continue;
        if (isLinkEntry(entry, entryPath) || !entry.isFolder())
            entry.remove(); // a link goes by its name, never what it points to
        else if (stillNamed(entry, entryPath))
            deleteOpenedFolder(entry, entryPath, beforeEntry);
    }
    folder.remove();
}

std::string shellFolder(int id)
{
    char path[MAX_PATH];
    return SUCCEEDED(SHGetFolderPathA(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path)) ? path : "";
}

std::string environment(const char* name)
{
    char value[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA(name, value, MAX_PATH);
    return (length > 0 && length < MAX_PATH) ? std::string(value, length) : "";
}

} // namespace

std::vector<std::string> wellKnownFoldersWin32()
{
    std::vector<std::string> folders;
    for (const int id :
         {CSIDL_WINDOWS, CSIDL_SYSTEM, CSIDL_SYSTEMX86, CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86,
          CSIDL_PROGRAM_FILES_COMMON, CSIDL_PROFILE, CSIDL_DESKTOPDIRECTORY, CSIDL_PERSONAL, CSIDL_STARTMENU,
          CSIDL_PROGRAMS, CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_DOCUMENTS, CSIDL_COMMON_STARTMENU,
          CSIDL_COMMON_PROGRAMS, CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_COMMON_APPDATA, CSIDL_FONTS})
        folders.push_back(shellFolder(id));
    // A 32-bit program is shown the 32-bit folders under the usual names; these name the others.
    for (const char* name : {"ProgramW6432", "ProgramFiles", "ProgramFiles(x86)", "SystemRoot", "USERPROFILE"})
        folders.push_back(environment(name));
    char windows[MAX_PATH];
    const UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        folders.push_back(std::string(windows, length) + "\\Sysnative");
    char temp[MAX_PATH + 1];
    const DWORD tempLength = GetTempPathA(sizeof temp, temp);
    if (tempLength > 0 && tempLength < sizeof temp)
        folders.emplace_back(temp, tempLength);
    std::erase(folders, std::string());
    return folders;
}

bool deleteFolderTreeWin32(const std::string& given, const TreeEntryHook& beforeEntry)
{
    const std::string path = removableTreePath(given, PathStyle::Windows);
    if (path.empty())
        return false;
    Entry folder(path);
    if (!folder.known())
        return false;
    // A well-known folder may itself be a link or junction (Wine's Desktop, "Documents and Settings"):
    // neither it nor what it leads to is touched.
    Identity followed;
    if (isProtected(folder.identity()) || (identityOf(path, followed) && isProtected(followed)))
        return false;
    if (isLinkEntry(folder, path))
        folder.remove();
    else if (folder.isFolder() && stillNamed(folder, path))
        deleteOpenedFolder(folder, path, beforeEntry);
    return GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

} // namespace horavia::uninstall
