#pragma once
// The settings one installation keeps in "horavia.ini" (an INI file: "[Section]" lines and
// "Key=Value" lines). Several settings share the file, so a change rewrites the one line it
// concerns and keeps the others; the file is replaced whole, as every installation file is.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "recordfile.h"

namespace horavia {

inline constexpr const char* kInstallationSettingsFile = "horavia.ini";

// The value of the first "key=" line (key compared without surrounding blanks), or nothing
// when the file or the key is missing.
std::optional<std::string> readInstallationSetting(const std::filesystem::path& installationFolder,
                                                   std::string_view key);

// The settings file's text with `key` set to `value` under `[section]`: the key's line
// changed where it stands, else added at the end of the section, else the section added.
std::string withInstallationSetting(std::string_view text, std::string_view section, std::string_view key,
                                    std::string_view value);

// Stores the setting, keeping the file's other lines. Line breaks in the value become blanks.
FileStatus writeInstallationSetting(const std::filesystem::path& installationFolder, std::string_view section,
                                    std::string_view key, std::string_view value, std::string* error = nullptr);

} // namespace horavia
