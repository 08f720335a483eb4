#pragma once
// Which folder paths the forced tree deletion may take as a whole. A script names the folder to wipe,
// so a damaged or hostile script must never reach a drive, a share or the file system's root, nor a
// folder named through "." or "..": those are refused before any system call.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace horavia::uninstall {

enum class PathStyle { Windows, Posix };

// Called by the tree deletion with an entry's path just before the entry is opened; tests swap
// folders there.
using TreeEntryHook = std::function<void(const std::string& path)>;

// The path with one kind of separator and no doubled or trailing separators, or "" when it is refused:
// a relative path (Windows: also "\folder" and "C:folder"), a "." or ".." segment, a root ("C:", "C:\",
// "\\server\share", "/"), a device path ("\\?\", "\\.\"), and on Windows a segment the system would
// silently change (trailing dot or blank) or one holding a character no file name may hold.
std::string removableTreePath(std::string_view path, PathStyle style);

// The path itself and each folder above it, up to and including its root, as the system names them;
// `path` must be absolute in `style`. Used to protect well-known folders and everything that holds one.
std::vector<std::string> pathAndAncestors(std::string_view path, PathStyle style);

} // namespace horavia::uninstall
