#pragma once
// The two zip operations behind backup and restore, on standard zip archives.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace horavia {

// Result of one pass; the number is what the user is shown when it is not Ok.
enum class ZipResult : std::int16_t {
    Ok = 0,
    ArchiveMissing = 1,       // the archive to read does not exist
    NotAnArchive = 2,         // not a zip archive, or its directory is damaged or cut short
    ArchiveUnreadable = 3,    // the archive cannot be opened or read
    DamagedMember = 4,        // a member's data fails its check or is cut short
    UnsupportedMember = 5,    // encrypted, or packed by a method this build cannot unpack
    UnsafeMember = 6,         // a matching member is a link or another kind of non-file
    SourceUnreadable = 7,     // the folder cannot be listed or one of its files read
    WriteFailed = 8,          // the archive or a destination file cannot be written
    OldArchiveNotRemoved = 9, // a backup could not delete the previous archive
    NothingToRestore = 10,    // the archive holds no list or entry file
    NothingToBackUp = 11,     // the data folder holds no list or entry file, so no archive was written
    InUse = 12,               // a file to be read or replaced is held by another user: nothing was written
};

inline int code(ZipResult r)
{
    return static_cast<int>(r);
}

// File-name pattern with "*" and "?", ASCII letters compared without regard to case
// (the data files come from Windows machines, where "TIME01.HVT" is "time01.hvt").
bool MatchesPattern(std::string_view name, std::string_view pattern);

// The name a member is restored under: whatever follows its last "/", "\" or drive colon.
// Nothing when that leaves no usable file name ("", ".", "..").
std::optional<std::string> PlainMemberName(std::string_view memberName);

// Adds every file of `folder` itself (no subfolders) matching `pattern` to `archive`,
// stored under its plain name. Creates the archive when missing and keeps the members
// already in it; a member of the same name is replaced. The archive file is replaced
// as a whole when the pass completes, so a failed pass leaves it as it was.
// A failure fills `file` (the data file or archive it concerns, as a full path) and `reason`
// (the system's words), when given.
struct AddDetail {
    std::string file;
    std::string reason;
};
ZipResult AddToArchive(const std::filesystem::path& archive, const std::filesystem::path& folder,
                       std::string_view pattern, AddDetail* detail = nullptr);

// Writes every member of `archive` whose plain name matches `pattern` into `destination`
// under that plain name, replacing files there. The directory is read and every
// matching member unpacked beside its target, then every target is opened and locked as
// any record file is, before anything is replaced; any failure up to then leaves the
// destination as it was, and a target held by another process gives InUse. Each file is
// then rewritten in place through the record store while its lock is held. Links and other non-files are refused.
// A pattern that matches nothing is no failure; `written`, when given, counts the files put in place.
ZipResult ExtractFromArchive(const std::filesystem::path& archive, const std::filesystem::path& destination,
                             std::string_view pattern, std::size_t* written = nullptr);
// The same for several patterns at once, in their order: nothing is replaced unless every
// target of every pattern could be locked.
ZipResult ExtractFromArchive(const std::filesystem::path& archive, const std::filesystem::path& destination,
                             std::span<const std::string_view> patterns, std::size_t* written = nullptr);

// A file by its plain name and its whole content.
using NamedBytes = std::pair<std::string, std::string>;

// What a restore of several files tells beyond its result, and what it asks of its caller.
struct ExtractDetail {
    // Called once every target is locked and read, before the first is replaced, with the
    // present content of each target that existed; anything but Ok stops the restore with
    // that result and nothing is replaced.
    std::function<ZipResult(const std::vector<NamedBytes>& current)> saveCurrent;
    std::size_t written = 0; // files put in place (and left so)
    std::string file;        // the file or member a failure concerns, when there is one
    std::string reason;      // the system's words for it
};
// As above. Should a file fail once others are replaced, those are put back as they were,
// each through its journaled rewrite, so the folder is the old one or the archive's.
ZipResult ExtractFromArchive(const std::filesystem::path& archive, const std::filesystem::path& destination,
                             std::span<const std::string_view> patterns, ExtractDetail& detail);

// One member an archive would restore: its plain name and declared size.
struct MemberInfo {
    std::string name;
    std::uint64_t size = 0;
};
struct ArchiveListing {
    std::vector<MemberInfo> members; // in the order a restore takes them, one per file
    std::time_t newest = 0;          // the latest modification time of those members; 0 when unknown
};
// Reads the archive's directory only: the members `patterns` select, as a restore picks them.
ZipResult ListArchive(const std::filesystem::path& archive, std::span<const std::string_view> patterns,
                      ArchiveListing& listing);

// Writes a new archive of these files (stored under their names) in `folder`, named
// `stem` + ".zip", or `stem` + "-2.zip", "-3.zip" ... when that exists: an existing file is
// never replaced. `written` gets the name used. A failure leaves no file behind and says
// why in `reason`.
ZipResult WriteNewArchive(const std::filesystem::path& folder, std::string_view stem,
                          const std::vector<NamedBytes>& files, std::filesystem::path& written, std::string& reason);

} // namespace horavia
