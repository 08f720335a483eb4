#pragma once
// What the archive writer and the restore share: names as libzip takes them, files made new,
// flushes, and libzip's failures in the program's numbers.

#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "backup/archive.h"

namespace horavia::zipfiles {

// libzip takes file names as UTF-8 on every system; a path's narrow string on Windows is the
// ANSI code page instead.
std::string utf8Name(const std::filesystem::path& p);
std::filesystem::path pathFromUtf8(const std::string& name);
// Opens a new file for writing; fails when the name exists already.
std::FILE* createExclusive(const std::filesystem::path& path);
bool flushToDisk(std::FILE* f);
char lowerAscii(char c);
ZipResult openFailure(int zipError);

// Closes a libzip archive on every path.
struct ArchiveHandle {
    zip_t* za = nullptr;
    ~ArchiveHandle()
    {
        if (za)
            zip_discard(za);
    }
};

} // namespace horavia::zipfiles
