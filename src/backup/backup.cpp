/*
 * Runs a backup, a restore and the preview before a restore over the data folder, leaving the zip
 * work to the archive layer. DataFilePatterns drives all three, so they agree on which files count
 * as data. Before a restore, PreviewRestore fills a RestorePreview, which RestoreQuestion turns
 * into the text the user answers. The restore itself then reports back through RestoreRun. Results
 * travel as ZipResult, and a run that found no data file is turned into a failure here.
 */
#include "backup.h"

#include <cstdio>
#include <ctime>
#include <system_error>

#include "backup/archivefiles.h"
#include "records/formhelpers.h"

namespace fs = std::filesystem;

namespace horavia {
namespace {

bool isSeparator(char c)
{
#ifdef _WIN32
    // Windows takes both characters as separators; elsewhere a backslash is an ordinary character
    // in a file name.
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

} // namespace

std::string JoinFolder(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    if (path.empty() || !isSeparator(path.back()))
        path += static_cast<char>(fs::path::preferred_separator);
    path += name;
    return path;
}

bool NamesZipArchive(std::string_view path)
{
    if (path.size() < 3)
        return false;
    const std::string_view tail = path.substr(path.size() - 3);
    for (std::size_t i = 0; i < 3; ++i) {
        const char c = tail[i];
        // Each character is compared on its own, so "Zip" and "zIP" pass too. The dot is not
        // looked at.
        if (c != "zip"[i] && c != "ZIP"[i])
            return false;
    }
    return true;
}

ZipResult BackupDataFiles(const fs::path& archive, const fs::path& dataFolder, AddDetail* detail)
{
    // The new archive must hold nothing of the old one.
    if (FileExists(archive)) {
        std::error_code ec;
        fs::remove(archive, ec);
        if (ec) {
            if (detail) {
                detail->file = zipfiles::utf8Name(archive);
                detail->reason = ec.message();
            }
            return ZipResult::OldArchiveNotRemoved;
        }
    }
    // Keeps the first failure while the loop goes on: if the list files fail and the entry files
    // succeed, the archive still gets the entry files and the caller still sees the failure.
    ZipResult first = ZipResult::Ok;
    for (const std::string_view pattern : DataFilePatterns) {
        // Each pass fills its own detail, so a later failure cannot overwrite the file and reason
        // of the first.
        AddDetail pass;
        const ZipResult r = AddToArchive(archive, dataFolder, pattern, &pass);
        if (first == ZipResult::Ok) {
            first = r;
            if (detail && r != ZipResult::Ok)
                *detail = std::move(pass);
        }
    }
    // Both passes had nothing to add: telling the user the files were saved would be false.
    if (first == ZipResult::Ok && !FileExists(archive)) {
        if (detail)
            detail->file = zipfiles::utf8Name(dataFolder);
        return ZipResult::NothingToBackUp;
    }
    return first;
}

ZipResult RestoreDataFiles(const fs::path& archive, const fs::path& dataFolder)
{
    // Both patterns in one go: a file in use refuses the whole restore before anything is replaced.
    std::size_t restored = 0;
    const ZipResult r = ExtractFromArchive(archive, dataFolder, DataFilePatterns, &restored);
    if (r != ZipResult::Ok)
        return r;
    // Some other zip was chosen: saying the files were restored would be false.
    return restored == 0 ? ZipResult::NothingToRestore : ZipResult::Ok;
}

ZipResult RestoreDataFiles(const fs::path& archive, const fs::path& dataFolder, RestoreRun& run)
{
    ExtractDetail detail;
    if (!run.saveFolder.empty()) {
        // ExtractFromArchive calls this once every target that is no link is locked and read, and
        // before the first is changed. The bytes saved are therefore the bytes replaced, and any
        // result but Ok ends the restore with the folder's files unchanged.
        detail.saveCurrent = [&run](const std::vector<NamedBytes>& current) {
            if (current.empty())
                return ZipResult::Ok; // nothing is replaced, so nothing needs keeping
            const ZipResult r = WriteNewArchive(run.saveFolder, PreRestoreArchiveStem(run.day), current, run.saved,
                                                run.reason);
            if (r != ZipResult::Ok) {
                run.saveFailed = true;
                run.file = PreRestoreArchiveStem(run.day) + ".zip";
            }
            return r;
        };
    }
    const ZipResult r = ExtractFromArchive(archive, dataFolder, DataFilePatterns, detail);
    if (r != ZipResult::Ok) {
        // When saving failed, the callback has already filled in file and reason, while detail
        // names no file; copying it would wipe out the explanation.
        if (!run.saveFailed) {
            run.file = detail.file;
            run.reason = detail.reason;
        }
        return r;
    }
    return detail.written == 0 ? ZipResult::NothingToRestore : ZipResult::Ok;
}

std::string PreRestoreArchiveStem(const Date& day)
{
    // Zero padding keeps the date at eight digits: 5 March 2026 gives
    // "timesheets-before-restore-20260305".
    char stem[64];
    std::snprintf(stem, sizeof stem, "timesheets-before-restore-%04d%02d%02d", day.year, day.month, day.day);
    return stem;
}

namespace {

// The size of the folder's file of that name in any letter case; -1 when there is none.
std::int64_t sizeInFolder(const fs::path& folder, const std::string& name)
{
    std::error_code ec;
    // A folder that cannot be read sets ec and ends the loop, so it counts as not having the file.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::u8string u = it->path().filename().u8string();
        const std::string present(u.begin(), u.end());
        // The name itself serves as the pattern; the equal length keeps a '*' in it from matching
        // a longer name.
        if (present.size() == name.size() && MatchesPattern(present, name)) {
            std::error_code sizeEc;
            const auto size = fs::file_size(it->path(), sizeEc);
            return sizeEc ? -1 : static_cast<std::int64_t>(size);
        }
    }
    return -1;
}

std::string entriesText(std::int64_t n)
{
    return std::to_string(n) + (n == 1 ? " entry" : " entries");
}

} // namespace

ZipResult PreviewRestore(const fs::path& archive, const fs::path& dataFolder, RestorePreview& preview)
{
    ArchiveListing listing;
    const ZipResult r = ListArchive(archive, DataFilePatterns, listing);
    if (r != ZipResult::Ok)
        return r;
    if (listing.members.empty())
        return ZipResult::NothingToRestore;
    // Cleared only now, so a failed preview leaves the caller's old one as it was.
    preview = {};
    preview.made = listing.newest;
    for (const MemberInfo& m : listing.members) {
        if (!MatchesPattern(m.name, EntryFilePattern)) {
            // While DataFilePatterns holds just its two patterns, otherFiles stays 0; it is there
            // for a pattern added later.
            ++(MatchesPattern(m.name, "*.dat") ? preview.listFiles : preview.otherFiles);
            continue;
        }
        // Records have a fixed length, so size divided by length gives the lines; a cut-off record
        // at the end is not counted. The -1 stands until the folder's file is found, which keeps a
        // missing file apart from an empty one with 0 lines.
        EntryFileCounts counts{m.name, static_cast<std::int64_t>(m.size / EntryRecord::kLength), -1};
        const std::int64_t size = sizeInFolder(dataFolder, m.name);
        if (size >= 0)
            counts.inFolder = size / static_cast<std::int64_t>(EntryRecord::kLength);
        preview.entryFiles.push_back(counts);
    }
    return ZipResult::Ok;
}

std::string ShownDateTime(std::time_t when)
{
    std::tm local{};
#ifdef _WIN32
    if (const std::tm* t = std::localtime(&when)) // one thread: the shared result is safe here
        local = *t;
#else
    localtime_r(&when, &local);
#endif
    char text[64];
    // tm counts months from 0 and years from 1900: December 2026 is held as 11 and 126.
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900, local.tm_hour, local.tm_min);
    return text;
}

std::string RestoreQuestion(std::string_view archive, const RestorePreview& preview)
{
    std::string text = "Restore the data files from the archive\n" + std::string(archive) + "\n";
    text += preview.made ? "saved on " + ShownDateTime(preview.made) + "?" : "(its date is not known)?";
    text += "\n";
    bool fewer = false;
    for (const EntryFileCounts& e : preview.entryFiles) {
        text += "\n" + e.name + ": " + entriesText(e.inArchive) + " in the archive, ";
        text += e.inFolder < 0 ? std::string("not in the folder now") : entriesText(e.inFolder) + " in the folder now";
        // With 120 entries in the archive and 125 in the folder the warning below appears. A
        // missing file has -1, which is never more than the archive's count, so it raises no
        // warning.
        fewer = fewer || e.inFolder > e.inArchive;
    }
    if (preview.entryFiles.empty())
        text += "\nThe archive holds no entry file.";
    const auto files = [](std::size_t n, const char* what) {
        return std::to_string(n) + " " + what + (n == 1 ? " file" : " files");
    };
    if (preview.listFiles > 0 && preview.otherFiles > 0)
        text += '\n' + files(preview.listFiles, "list") + " and " + files(preview.otherFiles, "other data") +
                " will be replaced too.";
    else if (preview.listFiles > 0 || preview.otherFiles > 0)
        text += '\n' + (preview.listFiles > 0 ? files(preview.listFiles, "list") : files(preview.otherFiles, "other data")) +
                " will be replaced too.";
    text += "\n";
    if (fewer)
        text += "\nEntries posted since the archive was made will no longer be in the folder.";
    // True only if the caller then sets RestoreRun::saveFolder to this archive's folder; with an
    // empty one nothing is saved.
    text += "\nThe files the restore replaces are first saved in a new archive beside this one.";
    return text;
}

} // namespace horavia
