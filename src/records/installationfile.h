#pragma once
// The files one installation keeps for itself ("saveddir.dat", "employee.dat", "horavia.ini").
// Only this machine uses them, so they are not written like the shared data files (in place, under
// the lock, with notes and journals beside them) but whole: to "<name>.new" in the same folder,
// flushed, then put in the file's place in one step, so the file is always the old or the new one
// and nothing else stays beside it. The uninstall script names each of these names.

#include <filesystem>
#include <string>
#include <string_view>

#include "recordfile.h"

namespace horavia {

// The name the new contents are written under before they replace the file.
inline constexpr const char* kReplacementSuffix = ".new";
// Side files an earlier version left beside these files, when it wrote them as shared files.
inline constexpr const char* kEarlierSideFileSuffixes[] = {".hva", ".hvj", ".hvj.new"};

// Makes `file` hold exactly `bytes`. InUse when another process has the file open (on Windows) or
// locked (another instance reading it); Failed otherwise, with the system's words in `error`. On any
// failure the file is as it was and the replacement name is gone.
FileStatus replaceInstallationFile(const std::filesystem::path& file, std::string_view bytes,
                                   std::string* error = nullptr);

// Removes what an earlier version left beside `file`: its append note and journals. Missing ones
// are fine; one that cannot be removed stays for the next time.
void removeEarlierSideFiles(const std::filesystem::path& file);

} // namespace horavia
