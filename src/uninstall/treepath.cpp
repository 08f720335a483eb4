#include "treepath.h"

namespace horavia::uninstall {

namespace {

std::vector<std::string> segmentsOf(std::string_view rest, char separator)
{
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = rest.find(separator, start);
        if (end == std::string_view::npos)
            end = rest.size();
        if (end > start)
            segments.emplace_back(rest.substr(start, end - start));
        start = end + 1;
    }
    return segments;
}

bool acceptableSegment(const std::string& segment, PathStyle style)
{
    if (segment == "." || segment == "..")
        return false;
    if (style == PathStyle::Posix)
        return true;
    // Windows drops trailing dots and blanks ("C:\Windows." is the Windows folder), and ":" would
    // name a stream or another drive.
    if (segment.back() == '.' || segment.back() == ' ')
        return false;
    for (const char c : segment) {
        if (static_cast<unsigned char>(c) < 32 || std::string_view(":*?\"<>|").find(c) != std::string_view::npos)
            return false;
    }
    return true;
}

// Splits an absolute path into its root (with separator) and the segments below it; false when the
// path is not absolute or names a device.
bool splitAbsolute(std::string_view input, PathStyle style, std::string& root, std::vector<std::string>& segments)
{
    if (style == PathStyle::Posix) {
        if (input.empty() || input.front() != '/')
            return false;
        root.assign(1, '/');
        segments = segmentsOf(input.substr(1), '/');
        return true;
    }
    std::string path(input);
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        std::vector<std::string> parts = segmentsOf(std::string_view(path).substr(2), '\\');
        // "\\?\" and "\\.\" reach devices and raw volumes; a share needs its server and its name.
        if (parts.size() < 2 || parts[0] == "?" || parts[0] == ".")
            return false;
        for (std::size_t i = 0; i < 2; ++i) {
            if (!acceptableSegment(parts[i], style))
                return false;
        }
        root = "\\\\" + parts[0] + "\\" + parts[1] + "\\";
        segments.assign(parts.begin() + 2, parts.end());
        return true;
    }
    const bool drive = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                       path[1] == ':' && path[2] == '\\';
    if (!drive)
        return false; // relative, "\folder" on the current drive, or "C:folder" in the drive's current folder
    root = path.substr(0, 3);
    segments = segmentsOf(std::string_view(path).substr(3), '\\');
    return true;
}

std::string joined(const std::string& root, const std::vector<std::string>& segments, std::size_t count, char separator)
{
    std::string path = root;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            path += separator;
        path += segments[i];
    }
    return path;
}

} // namespace

std::string removableTreePath(std::string_view path, PathStyle style)
{
    std::string root;
    std::vector<std::string> segments;
    if (!splitAbsolute(path, style, root, segments) || segments.empty())
        return {};
    for (const std::string& segment : segments) {
        if (!acceptableSegment(segment, style))
            return {};
    }
    return joined(root, segments, segments.size(), style == PathStyle::Windows ? '\\' : '/');
}

std::vector<std::string> pathAndAncestors(std::string_view path, PathStyle style)
{
    std::string root;
    std::vector<std::string> segments;
    if (!splitAbsolute(path, style, root, segments))
        return {};
    std::vector<std::string> result;
    for (std::size_t count = segments.size() + 1; count-- > 0;)
        result.push_back(joined(root, segments, count, style == PathStyle::Windows ? '\\' : '/'));
    return result;
}

} // namespace horavia::uninstall
