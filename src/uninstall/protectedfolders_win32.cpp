/*
 * Collects the folders a forced tree deletion must leave alone and returns them as volume and file
 * index pairs, so they can be compared without regard to spelling. protectedFolderIdentities joins
 * the paths from wellKnownFoldersWin32, the known folder manager and the registered profiles,
 * projects this user's folders into the other profiles, adds the folders above them and opens each
 * distinct path. A source that has no answer yields an empty string, which is dropped on the way,
 * so one missing folder does not stop the others. Nothing is cached: each call asks the system
 * again.
 */
#include "protectedfolders_win32.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <set>

namespace horavia::uninstall {

// Converts in two calls, the first to measure and the second to fill. The length is passed
// explicitly, so no terminator is counted into the result; empty or unconvertible text measures 0
// and gives an empty string.
std::wstring widePath(const std::string& text)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), result.data(), length);
    return result;
}

bool identityOf(const std::wstring& path, FileIdentity& identity)
{
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder at all. Asking for
    // attributes only, with full sharing, keeps the open from clashing with programs that are
    // using the folder.
    HANDLE handle =
        CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(handle, &info);
    // On failure `identity` keeps its former value, so callers must look at the result before
    // using it.
    if (known)
        identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    CloseHandle(handle);
    return known;
}

namespace {

std::string shellFolder(int id)
{
    // MAX_PATH characters is the buffer size SHGetFolderPathA demands. An id without a folder on
    // this system becomes "", which wellKnownFoldersWin32 erases.
    char path[MAX_PATH];
    return SUCCEEDED(SHGetFolderPathA(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path)) ? path : "";
}

std::string environment(const char* name)
{
    char value[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA(name, value, MAX_PATH);
    // When the buffer is too small the call returns the size it needs instead of the length
    // copied, so MAX_PATH or more means there is no usable value.
    return (length > 0 && length < MAX_PATH) ? std::string(value, length) : "";
}

// Makes the key under which two spellings that differ only in case compare equal. The length does
// not change, so offsets into the original text stay valid.
std::wstring upperWide(std::wstring text)
{
    if (!text.empty())
        CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// An absolute path and each folder above it, up to its drive root or share.
void addWithAncestors(const std::wstring& given, std::set<std::wstring>& paths)
{
    wchar_t full[MAX_PATH];
    const DWORD length = GetFullPathNameW(given.c_str(), MAX_PATH, full, nullptr);
    // Zero is a failure, as for an empty path; MAX_PATH or more is the size needed, with no path
    // in the buffer.
    if (length == 0 || length >= MAX_PATH)
        return;
    std::wstring path(full, length);
    // With a trailing separator left on, the first cut below would only yield the same folder
    // again. Three characters are kept so that "C:\" does not shrink to "C:", which means the
    // current folder of that drive.
    while (path.size() > 3 && path.back() == L'\\')
        path.pop_back();
    // The index of the separator at which the climb stops: 2 for "C:\A", 9 for "\\srv\pub\a". It
    // is npos for a share with nothing below it, which ends the loop after its first insertion.
    const std::size_t rootEnd = path.rfind(L"\\\\", 0) == 0 ? path.find(L'\\', path.find(L'\\', 2) + 1) : 2;
    while (true) {
        paths.insert(path);
        // "C:\A\B" is inserted, cut at 4 to "C:\A" and inserted again; the next cut is at 2, so
        // the loop ends and the drive root is added separately with its separator.
        const std::size_t cut = path.find_last_of(L'\\');
        if (cut == std::wstring::npos || cut <= rootEnd || rootEnd == std::wstring::npos) {
            if (rootEnd == 2 && path.size() > 3)
                paths.insert(path.substr(0, 3)); // "C:\"
            return;
        }
        path.resize(cut);
    }
}

std::wstring knownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    std::wstring result;
    // KF_FLAG_DONT_VERIFY returns the path even if the folder does not exist at the moment.
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path)
        result = path;
    // The shell's buffer belongs to the caller, and CoTaskMemFree accepts null, so one call serves
    // success and failure.
    CoTaskMemFree(path);
    return result;
}

// Every known folder the system lists for this user, and the usual ones by name in case it lists none.
std::vector<std::wstring> knownFoldersOfThisUser()
{
    std::vector<std::wstring> folders;
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IKnownFolderManager* manager = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_KnownFolderManager, nullptr, CLSCTX_INPROC_SERVER, IID_IKnownFolderManager,
                                   reinterpret_cast<void**>(&manager)))
        && manager) {
        KNOWNFOLDERID* ids = nullptr;
        UINT count = 0;
        // The id array is ours to free once the call succeeds. Ids of virtual folders have no path
        // and come back as "", erased at the end.
        if (SUCCEEDED(manager->GetFolderIds(&ids, &count)) && ids) {
            for (UINT i = 0; i < count; ++i)
                folders.push_back(knownFolder(ids[i]));
            CoTaskMemFree(ids);
        }
        manager->Release();
    }
    // Each successful CoInitializeEx, including one that finds COM already initialised, needs its
    // CoUninitialize. A failure because the thread uses another threading mode must not be
    // balanced, yet COM is usable then, which is why the manager is requested regardless.
    if (SUCCEEDED(com))
        CoUninitialize();
    for (const KNOWNFOLDERID* id :
         {&FOLDERID_Profile, &FOLDERID_Desktop, &FOLDERID_Documents, &FOLDERID_Downloads, &FOLDERID_Music,
          &FOLDERID_Pictures, &FOLDERID_Videos, &FOLDERID_Favorites, &FOLDERID_SavedGames, &FOLDERID_Contacts,
          &FOLDERID_Links, &FOLDERID_SavedSearches, &FOLDERID_RoamingAppData, &FOLDERID_LocalAppData,
          &FOLDERID_LocalAppDataLow, &FOLDERID_StartMenu, &FOLDERID_Programs, &FOLDERID_Startup,
          &FOLDERID_Templates, &FOLDERID_SendTo, &FOLDERID_Recent, &FOLDERID_UserProgramFiles,
          &FOLDERID_Public, &FOLDERID_PublicDesktop, &FOLDERID_PublicDocuments, &FOLDERID_PublicDownloads,
          &FOLDERID_PublicMusic, &FOLDERID_PublicPictures, &FOLDERID_PublicVideos, &FOLDERID_ProgramData,
          &FOLDERID_CommonStartMenu, &FOLDERID_CommonPrograms, &FOLDERID_UserProfiles})
        folders.push_back(knownFolder(*id));
    std::erase(folders, std::wstring());
    return folders;
}

// The root folder of every profile: each folder in the folder of all profiles, and each profile the
// system has registered elsewhere.
std::vector<std::wstring> profileRoots()
{
    std::vector<std::wstring> roots;
    const std::wstring all = knownFolder(FOLDERID_UserProfiles);
    if (!all.empty()) {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((all + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name != L"." && name != L".." && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    roots.push_back(all + L"\\" + name);
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
    }
    HKEY list;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList", 0,
                      KEY_READ, &list)
        == ERROR_SUCCESS) {
        wchar_t sid[256];
        for (DWORD index = 0;; ++index) {
            // RegEnumKeyExW overwrites this with the length of the name it found, so it must be
            // set back to the buffer's size for every key.
            DWORD length = 256;
            if (RegEnumKeyExW(list, index, sid, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            wchar_t value[MAX_PATH] = {};
            // Counted in bytes, not characters. One character is held back from the zeroed buffer
            // so that the text always ends in a terminator.
            DWORD size = sizeof value - sizeof(wchar_t);
            if (RegGetValueW(list, sid, L"ProfileImagePath", RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ, nullptr, value,
                             &size)
                == ERROR_SUCCESS)
                roots.emplace_back(value);
        }
        RegCloseKey(list);
    }
    std::erase(roots, std::wstring());
    return roots;
}

} // namespace

std::vector<FileIdentity> protectedFolderIdentities()
{
    std::vector<std::wstring> folders;
    for (const std::string& folder : wellKnownFoldersWin32())
        folders.push_back(widePath(folder));
    const std::vector<std::wstring> mine = knownFoldersOfThisUser();
    folders.insert(folders.end(), mine.begin(), mine.end());
    const std::wstring myProfile = knownFolder(FOLDERID_Profile);
    // The closing separator keeps "C:\Users\me2" from passing as a folder inside "C:\Users\me".
    const std::wstring myProfileKey = upperWide(myProfile) + L"\\";
    for (const std::wstring& root : profileRoots()) {
        folders.push_back(root);
        for (const std::wstring& folder : mine) {
            // With the profile "C:\Users\me", "C:\Users\me\Music" leaves "\Music", which becomes
            // "D:\P\you\Music" under the root "D:\P\you". Folders outside the profile are the same
            // for everyone and are not projected.
            if (!myProfile.empty() && upperWide(folder).rfind(myProfileKey, 0) == 0)
                folders.push_back(root + folder.substr(myProfile.size()));
        }
    }
    std::set<std::wstring> paths;
    for (const std::wstring& folder : folders)
        addWithAncestors(folder, paths);
    std::set<std::wstring> seen;
    std::vector<FileIdentity> identities;
    for (const std::wstring& path : paths) {
        FileIdentity identity;
        // The set orders paths by exact case, so the upper-case key drops the remaining duplicates
        // before a handle is opened for them. Paths that cannot be opened, such as projected
        // folders another profile lacks, are left out.
        if (seen.insert(upperWide(path)).second && identityOf(path, identity))
            identities.push_back(identity);
    }
    return identities;
}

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
    // Sysnative is the alias through which a 32-bit program on 64-bit Windows reaches the native
    // system folder. Where it does not exist, identityOf fails and the entry falls away.
    char windows[MAX_PATH];
    const UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        folders.push_back(std::string(windows, length) + "\\Sysnative");
    // GetTempPathA may return MAX_PATH + 1 characters, one more than the other calls here.
    char temp[MAX_PATH + 1];
    const DWORD tempLength = GetTempPathA(sizeof temp, temp);
    if (tempLength > 0 && tempLength < sizeof temp)
        folders.emplace_back(temp, tempLength);
    std::erase(folders, std::string());
    return folders;
}

} // namespace horavia::uninstall
