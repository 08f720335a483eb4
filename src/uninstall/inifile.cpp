#include "inifile.h"

#include <fstream>
#include <iterator>

namespace horavia::uninstall {

namespace {

// The profile functions count CR and the DOS end-of-file mark (^Z) as white space too.
bool isProfileSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\x1a';
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isProfileSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isProfileSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

IniFile::IniFile(std::string bytes)
    : m_bytes(std::move(bytes))
{
    parse();
}

IniFile IniFile::load(const std::string& path, bool* ok)
{
    std::ifstream in(path, std::ios::binary);
    if (ok)
        *ok = static_cast<bool>(in);
    if (!in)
        return IniFile();
    return IniFile(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

void IniFile::parse()
{
    m_lines.clear();
    std::size_t pos = 0;
    // A UTF-8 byte-order mark is not part of the first line.
    if (m_bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        pos = 3;
    while (pos < m_bytes.size()) {
        Line line;
        line.begin = pos;
        std::size_t stop = m_bytes.find_first_of("\r\n", pos);
        if (stop == std::string::npos)
            stop = m_bytes.size();
        line.end = stop;
        if (line.end < m_bytes.size() && m_bytes[line.end] == '\r')
            ++line.end;
        if (line.end < m_bytes.size() && m_bytes[line.end] == '\n')
            ++line.end;
        pos = line.end;

        std::string_view text = trim(std::string_view(m_bytes).substr(line.begin, stop - line.begin));
        if (text.empty())
            continue;
        if (text.front() == '[') {
            std::size_t close = text.rfind(']');
            if (close != std::string_view::npos && close > 0) {
                line.isSection = true;
                line.name = std::string(trim(text.substr(1, close - 1)));
                m_lines.push_back(std::move(line));
                continue;
            }
            // A "[" line without "]" is an ordinary key line.
        }
        std::size_t equals = text.find('=');
        if (equals == std::string_view::npos) {
            line.name = std::string(text);
        } else {
            line.name = std::string(trim(text.substr(0, equals)));
            line.hasValue = true;
            line.value = std::string(trim(text.substr(equals + 1)));
        }
        m_lines.push_back(std::move(line));
    }
}

std::size_t IniFile::findSection(std::string_view section) const
{
    // An empty name stands for the lines before the first section header.
    if (section.empty())
        return 0;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].isSection && equalsNoCase(m_lines[i].name, section))
            return i + 1;
    }
    return std::string::npos;
}

std::string IniFile::readString(std::string_view section, std::string_view key, std::size_t bufferSize) const
{
    // A single value is looked up with both names trimmed; a key list (below) with the section as given.
    key = trim(key);
    if (bufferSize == 0)
        return {};
    std::size_t at = findSection(trim(section));
    if (at == std::string::npos)
        return {};
    for (std::size_t i = at; i < m_lines.size() && !m_lines[i].isSection; ++i) {
        const Line& line = m_lines[i];
        if (!equalsNoCase(line.name, key))
            continue;
        if (!line.hasValue)
            return {}; // a bare name reads as the default text
        std::string_view value = line.value;
        bool quoted = false;
        if (value.size() > 1 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
            quoted = true;
            value.remove_prefix(1);
        }
        std::string out(value.substr(0, bufferSize - 1));
        // The closing quote is dropped only when the whole value fitted, as the system does.
        if (quoted && bufferSize >= value.size() && !out.empty())
            out.pop_back();
        return out;
    }
    return {};
}

std::vector<std::string> IniFile::readKeys(std::string_view section, std::size_t bufferSize) const
{
    std::vector<std::string> keys;
    std::size_t at = findSection(section);
    if (at == std::string::npos)
        return keys;
    std::size_t left = bufferSize;
    for (std::size_t i = at; i < m_lines.size() && !m_lines[i].isSection; ++i) {
        const Line& line = m_lines[i];
        if (left <= 2)
            break;
        if (line.name.empty() || line.name.front() == ';' || !line.hasValue)
            continue;
        std::string name = line.name.substr(0, left - 2);
        left -= name.size() + 1;
        keys.push_back(std::move(name));
        if (left < 2)
            break;
    }
    return keys;
}

bool IniFile::removeKey(std::string_view section, std::string_view key)
{
    auto removeFrom = [&](std::size_t first) {
        for (std::size_t k = first; k < m_lines.size() && !m_lines[k].isSection; ++k) {
            if (equalsNoCase(m_lines[k].name, key)) {
                m_bytes.erase(m_lines[k].begin, m_lines[k].end - m_lines[k].begin);
                parse();
                return true;
            }
        }
        return false;
    };
    // Sections of the same name are searched in turn; an empty name means the lines before the first.
    if (section.empty() && removeFrom(0))
        return true;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].isSection && equalsNoCase(m_lines[i].name, section) && removeFrom(i + 1))
            return true;
    }
    return false;
}

} // namespace horavia::uninstall
