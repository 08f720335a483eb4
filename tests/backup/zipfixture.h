#pragma once
// Builds test archives member by member (any name, any file type) and runs the
// standard command-line zip tools against our archives.

#include <zip.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "sidefiles.h"

namespace horavia::test {

struct MemberSpec {
    std::string name;
    std::string content;
    unsigned unixMode = 0100644; // 0120777 makes a symbolic link whose target is the content
};

// Writes an archive holding exactly these members, in this order.
inline bool writeArchive(const std::filesystem::path& path, const std::vector<MemberSpec>& members)
{
    int error = 0;
    zip_t* za = zip_open(path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za)
        return false;
    for (const MemberSpec& m : members) {
        zip_source_t* src = zip_source_buffer(za, m.content.data(), m.content.size(), 0);
        const zip_int64_t index = src ? zip_file_add(za, m.name.c_str(), src, ZIP_FL_ENC_RAW) : -1;
        if (index < 0 ||
            zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(m.unixMode) << 16) != 0) {
            if (src && index < 0)
                zip_source_free(src);
            zip_discard(za);
            return false;
        }
    }
    return zip_close(za) == 0;
}

struct CommandResult {
    int status = -1;
    std::string output;
};

// Runs a shell command and captures its standard output.
inline CommandResult runCommand(const std::string& command)
{
    CommandResult r;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return r;
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        r.output.append(buf.data(), n);
    r.status = pclose(p);
    return r;
}

inline bool haveTool(const std::string& tool)
{
    return runCommand("command -v " + tool + " >/dev/null 2>&1").status == 0;
}

inline std::string quoted(const std::filesystem::path& p)
{
    std::string q = "'";
    for (char c : p.string())
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Every file name in a folder (not recursive), sorted; the journal and note the store keeps beside
// each file it has opened are its own, not the folder's contents.
inline std::vector<std::string> filesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (!isSideFile(e.path()))
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace horavia::test
