/*
 * Adds the matching files of one folder to a zip archive in a single pass, with the name matching,
 * exclusive file creation and libzip error mapping that archive code needs. AddToArchive settles
 * the sorted list of names first, then copies each file into memory under its lock and queues the
 * copy in the open archive. Nothing queued is written until zip_close, so a return before it lets
 * ArchiveHandle discard the whole pass. Failures leave as a ZipResult, with the file and reason in
 * AddDetail when the caller gave one.
 */
#include "archive.h"

#include <zip.h>

#include "backup/archivefiles.h"
#include "records/recordfile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace horavia::zipfiles {

// libzip takes file names as UTF-8 on every system; a path's narrow string on Windows is the
// ANSI code page instead.
std::string utf8Name(const fs::path& p)
{
    const std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
}

fs::path pathFromUtf8(const std::string& name)
{
    return fs::path(std::u8string(name.begin(), name.end()));
}

// Opens a new file for writing; fails when the name exists already.
std::FILE* createExclusive(const fs::path& path)
{
#ifdef _WIN32
    const int fd = ::_wopen(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0)
        return nullptr;
    std::FILE* f = ::_fdopen(fd, "wb");
#else
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    std::FILE* f = ::fdopen(fd, "wb");
#endif
    // The descriptor is still open when no stream could be made for it, so it is closed here;
    // errno is kept across the close, which may change it.
    if (!f) {
        const int saved = errno;
#ifdef _WIN32
        ::_close(fd);
#else
        ::close(fd);
#endif
        errno = saved;
    }
    return f;
}

char lowerAscii(char c)
{
    // Works without the locale and leaves bytes outside A to Z alone, so the bytes of a multi-byte
    // UTF-8 character pass unchanged.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

ZipResult openFailure(int zipError)
{
    switch (zipError) {
    case ZIP_ER_NOENT: return ZipResult::ArchiveMissing;
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
    case ZIP_ER_MULTIDISK:
    case ZIP_ER_EOF: return ZipResult::NotAnArchive;
    default: return ZipResult::ArchiveUnreadable;
    }
}

bool flushToDisk(std::FILE* f)
{
    // The stream's own buffer has to go first: fsync only covers what the system has already been
    // given.
    if (std::fflush(f) != 0)
        return false;
#ifndef _WIN32
    return ::fsync(fileno(f)) == 0;
#else
    return true;
#endif
}

} // namespace horavia::zipfiles

namespace horavia {
using namespace zipfiles;
namespace {

// On a mismatch the last "*" takes one more character and matching resumes after it. With "*.dat"
// and "a.b.dat", the first "." matches but "b" is not "d", so the search moves on until the second
// "." starts the full match. Earlier stars never need another try, which keeps the work within
// name length times pattern length.
bool matchFrom(std::string_view name, std::string_view pattern)
{
    // Iterative glob with one backtrack point for the last "*".
    std::size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || lowerAscii(pattern[p]) == lowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up: only stars, which match nothing too, may remain in the pattern.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// Sorts errors by what zip_close was doing: reading what goes into the archive, or writing the
// archive itself.
ZipResult closeFailure(int zipError)
{
    switch (zipError) {
    case ZIP_ER_OPEN:
    case ZIP_ER_READ: return ZipResult::SourceUnreadable;
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS: return ZipResult::NotAnArchive;
    default: return ZipResult::WriteFailed;
    }
}

} // namespace

bool MatchesPattern(std::string_view name, std::string_view pattern)
{
    return matchFrom(name, pattern);
}

std::optional<std::string> PlainMemberName(std::string_view memberName)
{
    // Both slashes and the colon cut on every system, so "a/b\TIME01.HVT" gives "TIME01.HVT", and
    // a folder entry such as "docs/" leaves nothing.
    const auto cut = memberName.find_last_of("/\\:");
    const std::string_view plain = cut == std::string_view::npos ? memberName : memberName.substr(cut + 1);
    if (plain.empty() || plain == "." || plain == "..")
        return std::nullopt;
    return std::string(plain);
}

ZipResult AddToArchive(const fs::path& archive, const fs::path& folder, std::string_view pattern, AddDetail* detail)
{
    // The user is told which file failed and why, not only a number.
    const auto fail = [detail](ZipResult r, const fs::path& file, std::string reason) {
        if (detail) {
            detail->file = utf8Name(file);
            detail->reason = std::move(reason);
        }
        return r;
    };
    std::error_code ec;
    std::vector<std::string> names;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return fail(ZipResult::SourceUnreadable, folder, ec.message());
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = utf8Name(it->path().filename());
        std::error_code typeEc;
        // The type test follows links, so a link to a regular file is taken too; an entry whose
        // type cannot be read is skipped.
        if (!it->is_regular_file(typeEc) || !MatchesPattern(name, pattern))
            continue;
        // Keeps the archive out of itself when it lies in the same folder and fits the pattern.
        // While it does not exist yet the comparison errs into typeEc and gives false.
        if (fs::equivalent(it->path(), archive, typeEc))
            continue;
        names.push_back(name);
    }
    // A failed increment also ends the loop, so without this test a listing cut short would pass
    // for a complete one.
    if (ec)
        return fail(ZipResult::SourceUnreadable, folder, ec.message());
    // Directory order is unspecified; sorting makes the order of new members repeatable.
    std::sort(names.begin(), names.end());

    int error = 0;
    ArchiveHandle handle{zip_open(utf8Name(archive).c_str(), ZIP_CREATE, &error)};
    if (!handle.za) {
        // POSIX libzip defers creating the file to the close, Windows libzip opens it now: a
        // folder that is missing or refuses the file is a write failure on both.
        const ZipResult r = openFailure(error);
        zip_error_t why;
        zip_error_init_with_code(&why, error);
        std::string reason = zip_error_strerror(&why);
        zip_error_fini(&why);
        return fail(r == ZipResult::NotAnArchive ? r : ZipResult::WriteFailed, archive, std::move(reason));
    }

    for (const std::string& name : names) {
        // Read under the lock every user of the file takes, so the copy is never caught half
        // rewritten; a file held elsewhere is reported, not left out.
        const fs::path path = folder / pathFromUtf8(name);
        // With records of one byte, count() is the file's size and readRange(1, size) takes all of
        // it.
        RecordFile file(1);
        const FileStatus status = file.open(path);
        if (status != FileStatus::Ok)
            return status == FileStatus::InUse ? fail(ZipResult::InUse, path, std::string())
                                               : fail(ZipResult::SourceUnreadable, path, file.lastError());
        const std::int64_t size = file.count();
        std::string bytes;
        if (size < 0 || (size > 0 && file.readRange(1, size, bytes) != size) || !file.close())
            return fail(ZipResult::SourceUnreadable, path, file.lastError());
        // libzip reads the buffer only at zip_close, after bytes is gone, so it needs a copy of
        // its own. The last argument of zip_source_buffer hands it over to be released with free,
        // hence malloc; asking for at least 1 byte makes null mean failure even for an empty file.
        void* copy = std::malloc(bytes.empty() ? 1 : bytes.size());
        if (!copy)
            return fail(ZipResult::SourceUnreadable, path, std::make_error_code(std::errc::not_enough_memory).message());
        std::memcpy(copy, bytes.data(), bytes.size());
        zip_source_t* src = zip_source_buffer(handle.za, copy, bytes.size(), 1);
        if (!src) {
            std::free(copy);
            return fail(ZipResult::SourceUnreadable, path, zip_error_strerror(zip_get_error(handle.za)));
        }
        // The archive owns the source only once this succeeds; on failure it is still ours to
        // free.
        if (zip_file_add(handle.za, name.c_str(), src, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(src);
            return fail(ZipResult::WriteFailed, archive, zip_error_strerror(zip_get_error(handle.za)));
        }
    }
    if (zip_close(handle.za) != 0) {
        zip_error_t* why = zip_get_error(handle.za);
        return fail(closeFailure(zip_error_code_zip(why)), archive, zip_error_strerror(why));
    }
    // A successful zip_close has freed the archive, so the handle must forget it or its destructor
    // would discard it again. After a failed close the destructor still has that to do.
    handle.za = nullptr;
    return ZipResult::Ok;
}

} // namespace horavia
