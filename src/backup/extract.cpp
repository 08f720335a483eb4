// The restore side of the archive layer: members chosen and unpacked beside their targets,
// then put in place under the targets' locks.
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

namespace horavia {
using namespace zipfiles;
namespace {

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

// Unpacks one member beside its target. More or fewer bytes than the member's header
// declares mean a damaged or forged member: its data cannot be trusted, and a forged size
// must not be allowed to fill the disk.
ZipResult unpackMember(zip_t* za, zip_uint64_t index, std::optional<zip_uint64_t> declared, const fs::path& destination,
                       StagedFile& staged, std::string& reason)
{
    std::FILE* out = createTemp(destination, staged.temp);
    if (!out) {
        reason = std::strerror(errno);
        return ZipResult::WriteFailed;
    }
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
                reason = std::strerror(errno);
                written = false;
                break;
            }
        }
        zip_fclose(in);
    }
    if (!flushToDisk(out) && written) {
        reason = std::strerror(errno);
        written = false;
    }
    if (std::fclose(out) != 0 && written) {
        reason = std::strerror(errno);
        written = false;
    }
    if (result == ZipResult::Ok && !written)
        result = ZipResult::WriteFailed;
    if (result == ZipResult::DamagedMember)
        reason = "its data is damaged or cut short";
    else if (result == ZipResult::UnsupportedMember)
        reason = "it is encrypted or packed by a method this program cannot unpack";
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

std::string plainName(const fs::path& p)
{
    return utf8Name(p.filename());
}

// Locks every target first, so a file another machine holds stops the restore before
// anything is changed; then reads what each holds (for the caller to save, and to put back
// should a later file fail); then each target is rewritten in place under its lock with its
// staged copy. A target that had to be created to be locked stays, empty, when the restore
// stops: an empty file is a valid empty list, and removing it after letting go could take a
// line another machine has posted to it meanwhile.
ZipResult putInPlace(StagedFiles& staged, ExtractDetail& detail)
{
    const auto fail = [&detail](ZipResult r, const fs::path& file, std::string reason) {
        detail.file = plainName(file);
        detail.reason = std::move(reason);
        return r;
    };
    std::vector<RecordFile> held;
    std::vector<bool> existed;
    held.reserve(staged.files.size());
    for (const StagedFile& f : staged.files) {
        held.emplace_back(1);
        // A link in the data folder is replaced by the file, never written through: its
        // target may lie anywhere. It is no shared record file, so it goes once every real
        // target is held.
        std::error_code ec;
        existed.push_back(fs::exists(fs::symlink_status(f.target, ec)));
        if (fs::is_symlink(f.target, ec))
            continue;
        const FileStatus status = held.back().open(f.target);
        if (status != FileStatus::Ok)
            return fail(status == FileStatus::InUse ? ZipResult::InUse : ZipResult::WriteFailed, f.target,
                        held.back().lastError());
    }

    // What every target holds now, read under the lock that is kept until the last is written,
    // so what is saved is exactly what is replaced.
    std::vector<std::string> before(staged.files.size());
    std::vector<NamedBytes> current;
    for (std::size_t i = 0; i < staged.files.size(); ++i) {
        if (!held[i].isOpen())
            continue;
        const std::int64_t size = held[i].count();
        if (size < 0 || (size > 0 && held[i].readRange(1, size, before[i]) != size))
            return fail(ZipResult::SourceUnreadable, staged.files[i].target, held[i].lastError());
        if (existed[i])
            current.emplace_back(plainName(staged.files[i].target), before[i]);
    }
    if (detail.saveCurrent) {
        const ZipResult saved = detail.saveCurrent(current);
        if (saved != ZipResult::Ok)
            return saved;
    }
    current.clear();

    ZipResult result = ZipResult::Ok;
    std::size_t replaced = 0; // files changed so far, in order
    std::string bytes;
    for (std::size_t i = 0; i < staged.files.size(); ++i) {
        const fs::path& target = staged.files[i].target;
        if (!held[i].isOpen()) {
            std::error_code ec;
            if (!fs::remove(target, ec) || held[i].open(target) != FileStatus::Ok) {
                result = fail(ZipResult::WriteFailed, target, ec ? ec.message() : held[i].lastError());
                break;
            }
        }
        if (!readStaged(staged.files[i].temp, bytes)) {
            result = fail(ZipResult::WriteFailed, target, std::strerror(errno));
            break;
        }
        // A replacement whose journal is committed is restored: the next open completes it.
        if (!held[i].replaceContents(bytes) && !completedAtNextOpen(held[i].lastError())) {
            result = fail(ZipResult::WriteFailed, target, held[i].lastError());
            break;
        }
        replaced = i + 1;
    }
    if (result == ZipResult::Ok) {
        detail.written += replaced;
    } else {
        // The files already replaced go back to what they held, so the folder is not left half
        // restored; one that cannot is named beside the failure.
        for (std::size_t i = replaced; i-- > 0;) {
            if (!held[i].replaceContents(before[i]) && !completedAtNextOpen(held[i].lastError())) {
                detail.written += 1;
                detail.reason += "; " + plainName(staged.files[i].target) +
                                 " is restored and could not be put back: " + held[i].lastError();
            }
        }
    }
    // Every target stays held until the last is written.
    for (RecordFile& f : held)
        f.close();
    return result;
}

// A member a restore takes.
struct Member {
    zip_uint64_t index;
    std::string plain;
    std::time_t modified;
    std::optional<zip_uint64_t> size;
};

// Chooses and checks every member the patterns select, in their order, before anything is written.
ZipResult chooseMembers(zip_t* za, std::span<const std::string_view> patterns, std::vector<Member>& members)
{
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (const std::string_view pattern : patterns) {
        for (zip_int64_t i = 0; i < count; ++i) {
            const auto index = static_cast<zip_uint64_t>(i);
            const char* name = zip_get_name(za, index, 0);
            if (!name)
                return ZipResult::NotAnArchive;
            const auto plain = PlainMemberName(name);
            if (!plain || !MatchesPattern(*plain, pattern))
                continue;
            if (!isPlainFileMember(za, index))
                return ZipResult::UnsafeMember;
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(za, index, 0, &st) != 0)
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
    return ZipResult::Ok;
}

} // namespace

ZipResult ExtractFromArchive(const fs::path& archive, const fs::path& destination, std::string_view pattern,
                             std::size_t* written)
{
    return ExtractFromArchive(archive, destination, std::span<const std::string_view>(&pattern, 1), written);
}

ZipResult ExtractFromArchive(const fs::path& archive, const fs::path& destination,
                             std::span<const std::string_view> patterns, std::size_t* written)
{
    ExtractDetail detail;
    const ZipResult r = ExtractFromArchive(archive, destination, patterns, detail);
    if (written)
        *written += detail.written;
    return r;
}

ZipResult ListArchive(const fs::path& archive, std::span<const std::string_view> patterns, ArchiveListing& listing)
{
    int error = 0;
    ArchiveHandle handle{zip_open(utf8Name(archive).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error)};
    if (!handle.za)
        return openFailure(error);
    std::vector<Member> members;
    const ZipResult r = chooseMembers(handle.za, patterns, members);
    if (r != ZipResult::Ok)
        return r;
    listing = {};
    for (const Member& m : members) {
        listing.members.push_back({m.plain, m.size.value_or(0)});
        listing.newest = std::max(listing.newest, m.modified);
    }
    return ZipResult::Ok;
}

ZipResult ExtractFromArchive(const fs::path& archive, const fs::path& destination,
                             std::span<const std::string_view> patterns, ExtractDetail& detail)
{
    int error = 0;
    ArchiveHandle handle{zip_open(utf8Name(archive).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error)};
    if (!handle.za)
        return openFailure(error);

    std::vector<Member> members;
    const ZipResult chosen = chooseMembers(handle.za, patterns, members);
    if (chosen != ZipResult::Ok)
        return chosen;

    // Room for what the members declare, before anything is written.
    zip_uint64_t declared = 0;
    for (const Member& m : members)
        declared += m.size.value_or(0);
    std::error_code spaceEc;
    const fs::space_info space = fs::space(destination, spaceEc);
    if (!spaceEc && declared > space.available) {
        detail.file = utf8Name(destination);
        detail.reason = std::make_error_code(std::errc::no_space_on_device).message();
        return ZipResult::WriteFailed;
    }

    StagedFiles staged;
    for (const Member& m : members) {
        StagedFile file;
        file.target = destination / pathFromUtf8(existingSpelling(destination, m.plain));
        const ZipResult r = unpackMember(handle.za, m.index, m.size, destination, file, detail.reason);
        if (r != ZipResult::Ok) {
            detail.file = m.plain;
            return r;
        }
        staged.files.push_back(std::move(file));
    }
    return putInPlace(staged, detail);
}

} // namespace horavia
