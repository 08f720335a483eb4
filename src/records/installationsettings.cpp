/*
 * Reads and changes single settings in the installation's INI file, treating it as a list of
 * lines. A read returns the first line whose key matches. A write loads the whole text, lets
 * withInstallationSetting edit it in memory and hands the result to replaceInstallationFile.
 * Nothing is cached, so each call reads the file again.
 */
#include "installationsettings.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "installationfile.h"
#include "text.h"

namespace horavia {
namespace {

// Splits at line feeds and drops one carriage return before each, so "a\r\nb\n" gives "a" and "b"
// with no empty line after the last break.
std::vector<std::string> linesOf(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line(text.substr(at, end - at));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        at = end + 1;
    }
    return lines;
}

bool isSection(const std::string& line)
{
    const std::string t = trimSpaces(line);
    return t.size() >= 2 && t.front() == '[' && t.back() == ']';
}

// Only the part before the first "=" counts, and case matters. A line such as "; Key=1" does not
// match "Key", because its left part is "; Key".
bool isKeyLine(const std::string& line, std::string_view key)
{
    const auto equals = line.find('=');
    return equals != std::string::npos && trimSpaces(line.substr(0, equals)) == key;
}

} // namespace

std::optional<std::string> readInstallationSetting(const std::filesystem::path& installationFolder,
                                                   std::string_view key)
{
    std::ifstream in(installationFolder / kInstallationSettingsFile, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream all;
    all << in.rdbuf();
    // Section headers play no part in the search, so a key name has to be unique in the whole
    // file.
    for (const std::string& line : linesOf(all.str()))
        if (isKeyLine(line, key))
            return trimSpaces(line.substr(line.find('=') + 1));
    return std::nullopt;
}

std::string withInstallationSetting(std::string_view text, std::string_view section, std::string_view key,
                                    std::string_view value)
{
    // A line break left in the value would start a new line, which later reads could take for a
    // setting or a header.
    std::string clean(value);
    for (char& c : clean)
        if (c == '\r' || c == '\n')
            c = ' ';
    const std::string setting = std::string(key) + "=" + clean;
    const std::string header = "[" + std::string(section) + "]";
    std::vector<std::string> lines = linesOf(text);
    bool done = false;
    for (std::string& line : lines) {
        // Matches as the reader does, whatever the section: an existing line is changed where it
        // stands, even outside `section`.
        if (isKeyLine(line, key)) {
            line = setting;
            done = true;
            break;
        }
    }
    if (!done) {
        // After the section's last line, or a new section at the end.
        std::size_t insertAt = lines.size();
        bool inSection = false;
        // Finds the header that follows the section, or the end of the file when the section comes
        // last: for "[A]", "x=1", "[B]" and section A, insertAt becomes 2.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (isSection(lines[i])) {
                if (inSection) {
                    insertAt = i;
                    break;
                }
                inSection = trimSpaces(lines[i]) == header;
                if (inSection)
                    insertAt = lines.size();
            }
        }
        // insertAt is also the line count when the section is missing, so it cannot tell the two
        // cases apart.
        const bool found = std::any_of(lines.begin(), lines.end(),
                                       [&](const std::string& l) { return trimSpaces(l) == header; });
        if (found) {
            // No blank line between the section's last setting and the next section's header.
            while (insertAt > 0 && trimSpaces(lines[insertAt - 1]).empty())
                --insertAt;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), setting);
        } else {
            lines.push_back(header);
            lines.push_back(setting);
        }
    }
    // Each line ends in a bare line feed, so a file with CRLF endings is converted by its first
    // change.
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

FileStatus writeInstallationSetting(const std::filesystem::path& installationFolder, std::string_view section,
                                    std::string_view key, std::string_view value, std::string* error)
{
    std::string text;
    {
        // The enclosing block closes the stream before the replacement, since on Windows an open
        // handle can keep the file from being replaced. A missing file leaves the text empty.
        std::ifstream in(installationFolder / kInstallationSettingsFile, std::ios::binary);
        if (in) {
            std::ostringstream all;
            all << in.rdbuf();
            text = all.str();
        }
    }
    return replaceInstallationFile(installationFolder / kInstallationSettingsFile,
                                   withInstallationSetting(text, section, key, value), error);
}

} // namespace horavia
