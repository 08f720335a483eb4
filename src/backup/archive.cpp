#include "archive.h"

#include <zip.h>

#include "records/recordfile.h"

#include <algorithm>
#include <array>
#include <chrono>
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

namespace horavia {
namespace {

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
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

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
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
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

ZipResult readFailure(int zipError)
{
    switch (zipError) {
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_COMPNOTSUPP: return ZipResult::UnsupportedMember;
    default: return ZipResult::DamagedMember;
    }
}

// Closes a libzip archive on every path.
struct ArchiveHandle {
    zip_t* za = nullptr;
    ~ArchiveHandle()
    {
        if (za)
            zip_discard(za);
    }
};

bool sameFileName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

// The name a file of the folder already bears in another letter case, so a restore replaces
// it instead of putting a second file beside it; the member's own name when there is none.
// Names are UTF-8, as libzip gives them.
std::string existingSpelling(const fs::path& folder, const std::string& name)
{
    std::error_code ec;
    if (fs::exists(folder / pathFromUtf8(name), ec))
        return name;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string present = utf8Name(it->path().filename());
        if (sameFileName(present, name))
            return present;
    }
    return name;
}

// A member unpacked beside its target, waiting to be written into it.
struct StagedFile {
    fs::path temp;
    fs::path target;
};

// The staged copies are private to this restore and always go again.
struct StagedFiles {
    std::vector<StagedFile> files;
    ~StagedFiles()
    {
        std::error_code ec;
        for (const StagedFile& f : files)
            fs::remove(f.temp, ec);
    }
};

// True when a member is a plain file: no link, folder or device, whichever system made it.
bool isPlainFileMember(zip_t* za, zip_uint64_t index)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) != 0)
        return false;
    if (opsys == ZIP_OPSYS_UNIX) {
        const zip_uint32_t type = (attributes >> 16) & 0170000u;
        return type == 0 || type == 0100000u;
    }
    // MS-DOS attributes: folder bit.
    return (attributes & 0x10u) == 0;
}

// A fresh file in `folder` that nobody else can have opened or pointed elsewhere. The name
// matches neither data pattern, so a leftover is never backed up or read as data.
std::FILE* createTemp(const fs::path& folder, fs::path& created)
{
    static std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::array<char, 32> name{};
        std::snprintf(name.data(), name.size(), ".~hv%016llx.tmp", static_cast<unsigned long long>(random()));
        created = folder / name.data();
        if (std::FILE* f = createExclusive(created))
            return f;
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}

bool flushToDisk(std::FILE* f)
{
    if (std::fflush(f) != 0)
        return false;
#ifndef _WIN32
    return ::fsync(fileno(f)) == 0;
#else
    return true;
#endif
}

// Unpacks one member beside its target. More or fewer bytes than the member's header
// declares mean a damaged or forged member: its data cannot be trusted, and a forged size
// must not be allowed to fill the disk.
ZipResult unpackMember(zip_t* za, zip_uint64_t index, std::optional<zip_uint64_t> declared, const fs::path& destination,
                       StagedFile& staged)
{
    std::FILE* out = createTemp(destination, staged.temp);
    if (!out)
        return ZipResult::WriteFailed;
    bool written = true;
    ZipResult result = ZipResult::Ok;

    zip_file_t* in = zip_fopen_index(za, index, 0);
    if (!in) {
        result = readFailure(zip_error_code_zip(zip_get_error(za)));
    } else {
        std::vector<char> buffer(64 * 1024);
        zip_uint64_t total = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(in, buffer.data(), buffer.size());
            if (n < 0) {
                result = readFailure(zip_error_code_zip(zip_file_get_error(in)));
                break;
            }
            if (n == 0) {
                if (declared && total != *declared)
                    result = ZipResult::DamagedMember;
                break;
            }
            total += static_cast<zip_uint64_t>(n);
            if (declared && total > *declared) {
                result = ZipResult::DamagedMember;
                break;
            }
            if (std::fwrite(buffer.data(), 1, static_cast<std::size_t>(n), out) != static_cast<std::size_t>(n)) {
                written = false;
                break;
            }
        }
        zip_fclose(in);
    }
    written = flushToDisk(out) && written;
    written = std::fclose(out) == 0 && written;
    if (result == ZipResult::Ok && !written)
        result = ZipResult::WriteFailed;
    if (result != ZipResult::Ok) {
        std::error_code ec;
        fs::remove(staged.temp, ec);
        staged.temp.clear();
    }
    return result;
}

// The whole of a staged copy; false when it cannot be read.
bool readStaged(const fs::path& temp, std::string& out)
{
    std::ifstream in(temp, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Locks every target first, so a file another machine holds stops the restore before
// anything is changed; then each target is rewritten in place under its lock with its staged
// copy. A target that had to be created to be locked stays, empty, when the restore stops:
// an empty file is a valid empty list, and removing it after letting go could take a line
// another machine has posted to it meanwhile.
ZipResult putInPlace(StagedFiles& staged, std::size_t* written)
{
    std::vector<RecordFile> held;
    held.reserve(staged.files.size());
    for (const StagedFile& f : staged.files) {
        held.emplace_back(1);
        // A link in the data folder is replaced by the file, never written through: its
        // target may lie anywhere. It is no shared record file, so it goes once every real
        // target is held.
        std::error_code ec;
        if (fs::is_symlink(f.target, ec))
            continue;
        const FileStatus status = held.back().open(f.target);
        if (status != FileStatus::Ok)
            return status == FileStatus::InUse ? ZipResult::InUse : ZipResult::WriteFailed;
    }
    ZipResult result = ZipResult::Ok;
    std::string bytes;
    for (std::size_t i = 0; i < staged.files.size(); ++i) {
        if (!held[i].isOpen()) {
            std::error_code ec;
            if (!fs::remove(staged.files[i].target, ec) || held[i].open(staged.files[i].target) != FileStatus::Ok) {
                result = ZipResult::WriteFailed;
                break;
            }
        }
        if (!readStaged(staged.files[i].temp, bytes)) {
            result = ZipResult::WriteFailed;
            break;
        }
        // A replacement whose journal is committed is restored: the next open completes it.
        if (!held[i].replaceContents(bytes) && !completedAtNextOpen(held[i].lastError())) {
            result = ZipResult::WriteFailed;
            break;
        }
        if (written)
            ++*written;
    }
    // Every target stays held until the last is written.
    for (RecordFile& f : held)
        f.close();
    return result;
}

} // namespace

bool MatchesPattern(std::string_view name, std::string_view pattern)
{
    return matchFrom(name, pattern);
}

std::optional<std::string> PlainMemberName(std::string_view memberName)
{
    const auto cut = memberName.find_last_of("/\\:");
    const std::string_view plain = cut == std::string_view::npos ? memberName : memberName.substr(cut + 1);
    if (plain.empty() || plain == "." || plain == "..")
        return std::nullopt;
    return std::string(plain);
}

ZipResult AddToArchive(const fs::path& archive, const fs::path& folder, std::string_view pattern)
{
    std::error_code ec;
    std::vector<std::string> names;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return ZipResult::SourceUnreadable;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = utf8Name(it->path().filename());
        std::error_code typeEc;
        if (!it->is_regular_file(typeEc) || !MatchesPattern(name, pattern))
            continue;
        if (fs::equivalent(it->path(), archive, typeEc))
            continue;
        names.push_back(name);
    }
    if (ec)
        return ZipResult::SourceUnreadable;
    std::sort(names.begin(), names.end());

    int error = 0;
    ArchiveHandle handle{zip_open(utf8Name(archive).c_str(), ZIP_CREATE, &error)};
    if (!handle.za) {
        // POSIX libzip defers creating the file to the close, Windows libzip opens it now: a
        // folder that is missing or refuses the file is a write failure on both.
        const ZipResult r = openFailure(error);
        return r == ZipResult::NotAnArchive ? r : ZipResult::WriteFailed;
    }

    for (const std::string& name : names) {
        // Read under the lock every user of the file takes, so the copy is never caught half
        // rewritten; a file held elsewhere is reported, not left out.
        RecordFile file(1);
        const FileStatus status = file.open(folder / pathFromUtf8(name));
        if (status != FileStatus::Ok)
            return status == FileStatus::InUse ? ZipResult::InUse : ZipResult::SourceUnreadable;
        const std::int64_t size = file.count();
        std::string bytes;
        if (size < 0 || (size > 0 && file.readRange(1, size, bytes) != size) || !file.close())
            return ZipResult::SourceUnreadable;
        void* copy = std::malloc(bytes.empty() ? 1 : bytes.size());
        if (!copy)
            return ZipResult::SourceUnreadable;
        std::memcpy(copy, bytes.data(), bytes.size());
        zip_source_t* src = zip_source_buffer(handle.za, copy, bytes.size(), 1);
        if (!src) {
            std::free(copy);
            return ZipResult::SourceUnreadable;
        }
        if (zip_file_add(handle.za, name.c_str(), src, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(src);
            return ZipResult::WriteFailed;
        }
    }
    if (zip_close(handle.za) != 0)
        return closeFailure(zip_error_code_zip(zip_get_error(handle.za)));
    handle.za = nullptr;
    return ZipResult::Ok;
}

ZipResult ExtractFromArchive(const fs::path& archive, const fs::path& destination, std::string_view pattern,
                             std::size_t* written)
{
    return ExtractFromArchive(archive, destination, std::span<const std::string_view>(&pattern, 1), written);
}

ZipResult ExtractFromArchive(const fs::path& archive, const fs::path& destination,
                             std::span<const std::string_view> patterns, std::size_t* written)
{
    int error = 0;
    ArchiveHandle handle{zip_open(utf8Name(archive).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error)};
    if (!handle.za)
        return openFailure(error);

    // Choose and check every member before writing anything.
    struct Member {
        zip_uint64_t index;
        std::string plain;
        std::time_t modified;
        std::optional<zip_uint64_t> size;
    };
    std::vector<Member> members;
    const zip_int64_t count = zip_get_num_entries(handle.za, 0);
    for (const std::string_view pattern : patterns) {
        for (zip_int64_t i = 0; i < count; ++i) {
            const auto index = static_cast<zip_uint64_t>(i);
            const char* name = zip_get_name(handle.za, index, 0);
            if (!name)
                return ZipResult::NotAnArchive;
            const auto plain = PlainMemberName(name);
            if (!plain || !MatchesPattern(*plain, pattern))
                continue;
            if (!isPlainFileMember(handle.za, index))
                return ZipResult::UnsafeMember;
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(handle.za, index, 0, &st) != 0)
                return ZipResult::NotAnArchive;
            if (((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) ||
                ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0)))
                return ZipResult::UnsupportedMember;
            // Two members for one file, also when their names differ only in letter case (one
            // file to Windows and to a shared folder): the later one is what a member-by-member
            // unpacking leaves.
            std::erase_if(members, [&](const Member& m) { return sameFileName(m.plain, *plain); });
            members.push_back({index, *plain, (st.valid & ZIP_STAT_MTIME) ? st.mtime : 0,
                               (st.valid & ZIP_STAT_SIZE) ? std::optional<zip_uint64_t>(st.size) : std::nullopt});
        }
    }

    // Room for what the members declare, before anything is written.
    zip_uint64_t declared = 0;
    for (const Member& m : members)
        declared += m.size.value_or(0);
    std::error_code spaceEc;
    const fs::space_info space = fs::space(destination, spaceEc);
    if (!spaceEc && declared > space.available)
        return ZipResult::WriteFailed;

    StagedFiles staged;
    for (const Member& m : members) {
        StagedFile file;
        file.target = destination / pathFromUtf8(existingSpelling(destination, m.plain));
        const ZipResult r = unpackMember(handle.za, m.index, m.size, destination, file);
        if (r != ZipResult::Ok)
            return r;
        staged.files.push_back(std::move(file));
    }
    return putInPlace(staged, written);
}

} // namespace horavia
