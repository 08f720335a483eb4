#pragma once
// A portable reader and key remover for Windows INI files. It reads a file the way the Win32
// private-profile functions do (trimmed names, case-insensitive look-ups, first section and first key
// win, one pair of surrounding quotes stripped, values cut to the caller's buffer), so the POSIX build
// reads an uninstall script exactly as Windows would.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace horavia::uninstall {

// Buffer sizes used for script reading: a value is cut at 2047 characters, key names fill 16384 bytes.
inline constexpr std::size_t kValueBufferSize = 2048;
inline constexpr std::size_t kKeyListBufferSize = 16384;

class IniFile {
public:
    IniFile() = default;
    explicit IniFile(std::string bytes);

    // A missing file reads as an empty one; `ok` tells whether it could be read.
    static IniFile load(const std::string& path, bool* ok = nullptr);

    // GetPrivateProfileString with a key: the value, or "" when the key or section is absent.
    std::string readString(std::string_view section, std::string_view key,
                           std::size_t bufferSize = kValueBufferSize) const;
    // GetPrivateProfileString with no key: the key names as far as they fit into bufferSize characters,
    // each followed by a zero; comments (";"), empty names and lines without "=" are not listed.
    std::vector<std::string> readKeys(std::string_view section, std::size_t bufferSize = kKeyListBufferSize) const;

    // Removes the first line holding `key` (any letter case) in a section named `section`; every other
    // byte stays as it was. Returns false when there is no such line.
    bool removeKey(std::string_view section, std::string_view key);

    const std::string& bytes() const { return m_bytes; }

private:
    struct Line {
        std::size_t begin = 0;     // first byte of the line
        std::size_t end = 0;       // one past its line break(s)
        bool isSection = false;
        std::string name;          // section name, or key name (trimmed)
        bool hasValue = false;     // key lines: whether there is an "="
        std::string value;         // key lines: trimmed value
    };

    void parse();
    // Index of the first line inside the first section called `section`, or npos.
    std::size_t findSection(std::string_view section) const;

    std::string m_bytes;
    std::vector<Line> m_lines;
};

bool equalsNoCase(std::string_view a, std::string_view b);

} // namespace horavia::uninstall
