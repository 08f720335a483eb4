#pragma once
// The two zip operations behind backup and restore, on standard zip archives.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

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
ZipResult AddToArchive(const std::filesystem::path& archive, const std::filesystem::path& folder,
                       std::string_view pattern);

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

} // namespace horavia
