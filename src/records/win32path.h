#pragma once
// Windows only: names that the file functions take at any length.
//
// Without help, CreateFileW, DeleteFileW and MoveFileExW refuse a name of MAX_PATH (260)
// characters or more, unless the machine enables long paths and the program declares them.
// A data folder deep in a share can be short enough for the data file and too long for the
// files beside it (their names are up to 8 characters longer), so every name the record
// layer hands to the system goes through longPathName().
#ifdef _WIN32

#include <filesystem>
#include <string>

namespace horavia::win32 {

// The name to pass to CreateFileW, DeleteFileW, MoveFileExW and the like. A name whose full
// form is short enough for every call comes back as it was. A longer one comes back
// absolute (resolved against the current folder, with "." and ".." taken out and forward
// slashes turned into backslashes, as the system does for short names), with the "\\?\"
// prefix for a drive path or "\\?\UNC\" for a server share, which lifts the limit and also
// turns off the system's own clean-up, hence ours. Names that already start "\\?\" or
// "\\.\" pass unchanged.
std::wstring longPathName(const std::filesystem::path& name);

// Below this many characters a full name works without the prefix for every call, the
// creation of a folder included (which keeps room for an 8.3 file name inside it).
inline constexpr std::size_t kPlainPathLimit = 260 - 12;

} // namespace horavia::win32

#endif
