#include "foldertree_win32.h"

#include "protectedfolders_win32.h"
#include "treepath.h"

#include <windows.h>

#include <algorithm>

namespace horavia::uninstall {

namespace {

// Only for the test hook: the entry's name as the ANSI calls would show it.
std::string narrow(const std::wstring& text)
{
    const int length = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string result(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), result.data(), length, nullptr,
                            nullptr);
    return result;
}

class Entry {
public:
    explicit Entry(const std::wstring& path)
        : m_path(path), m_handle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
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
    const FileIdentity& identity() const { return m_identity; }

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
            RemoveDirectoryW(m_path.c_str());
        else
            DeleteFileW(m_path.c_str());
    }
    void close()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }

private:
    std::wstring m_path;
    HANDLE m_handle;
    DWORD m_attributes = 0;
    FileIdentity m_identity;
    bool m_known = false;
};

// Whether the entry at `path` is a link, judged by the opened handle and by its name. Wine opens what
// a host link points to even when asked not to; only the name then tells that a link is there, and the
// link is removed by that name.
bool isLinkEntry(const Entry& entry, const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return entry.isLink() || (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT));
}

// Whether the name still leads to the opened object: under Wine the link may have been swapped back for
// a folder between the open and the look at its name.
bool stillNamed(const Entry& entry, const std::wstring& path)
{
    FileIdentity now;
    return identityOf(path, now) && now == entry.identity();
}

// A name a folder listing may hand back that would lead out of the folder when joined to its path.
bool escapesFolder(const std::wstring& name)
{
    return name.empty() || name == L"." || name == L".." || name.find_first_of(L"\\/:") != std::wstring::npos;
}

std::vector<std::wstring> entryNames(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = found.cFileName;
        if (!escapesFolder(name))
            names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

// Deletes everything inside the opened `folder` (held open, so its path keeps naming it), then the
// folder itself. Failures of single deletions are passed over.
void deleteOpenedFolder(Entry& folder, const std::wstring& path, const TreeEntryHook& beforeEntry)
{
    for (const std::wstring& name : entryNames(path)) {
        const std::wstring entryPath = path + L"\\" + name;
        if (beforeEntry)
            beforeEntry(narrow(entryPath));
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
} // namespace

bool deleteFolderTreeWin32(const std::string& given, const TreeEntryHook& beforeEntry)
{
    const std::string checked = removableTreePath(given, PathStyle::Windows);
    if (checked.empty())
        return false;
    const std::wstring path = widePath(checked);
    Entry folder(path);
    if (!folder.known())
        return false;
    // A well-known folder may itself be a link or junction (Wine's Desktop, "Documents and Settings"):
    // neither it nor what it leads to is touched.
    const std::vector<FileIdentity> protectedFolders = protectedFolderIdentities();
    const auto isProtected = [&](const FileIdentity& identity) {
        return std::find(protectedFolders.begin(), protectedFolders.end(), identity) != protectedFolders.end();
    };
    FileIdentity followed;
    if (isProtected(folder.identity()) || (identityOf(path, followed) && isProtected(followed)))
        return false;
    if (isLinkEntry(folder, path))
        folder.remove();
    else if (folder.isFolder() && stillNamed(folder, path))
        deleteOpenedFolder(folder, path, beforeEntry);
    return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

} // namespace horavia::uninstall
