#pragma once
// The folders the forced tree deletion never removes, nor anything that holds one of them, known by
// their identity on the volume so that another spelling of the same folder (a short name, a junction,
// a mapped drive) is caught too.

#include <windows.h>

#include <string>
#include <vector>

namespace horavia::uninstall {

struct FileIdentity {
    DWORD volume = 0;
    DWORD high = 0;
    DWORD low = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the object `path` leads to (links followed); false when it cannot be opened.
bool identityOf(const std::wstring& path, FileIdentity& identity);

// A path of the ANSI calls in the wide form.
std::wstring widePath(const std::string& path);

// The system's shell folders: the Windows and system folders, both Program Files folders, the profile,
// Desktop, Documents, the Start menu's Programs folder and the temporary folder, for the user and for
// all users.
std::vector<std::string> wellKnownFoldersWin32();

// The shell folders above, every profile root, every known folder of every profile (another profile's
// taken at the place this user's lies within this user's profile) and every folder above any of them.
std::vector<FileIdentity> protectedFolderIdentities();

} // namespace horavia::uninstall
