/*
 * Makes the daily backup of a data folder and keeps its settings as one fixed-length record in
 * that folder, shared by every machine that uses it. Reading, saving and the run itself all go
 * through encode and decodeAutoBackupSettings. RunAutoBackup holds the settings file open while it
 * decides, writes the archive and notes the day; only then does it close the file and remove
 * surplus old archives. Without a settings file, a record or the enabled flag, it returns a
 * default report and makes nothing.
 */
#include "autobackup.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "backup/backup.h"

namespace fs = std::filesystem;

namespace horavia {
namespace {

constexpr std::string_view kAutoPrefix = "timesheets-auto-";

std::string utf8(const fs::path& p)
{
    const std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
}

fs::path fromUtf8(std::string_view s)
{
    return fs::path(std::u8string(s.begin(), s.end()));
}

// True for an empty string as well, which is why number tests for that separately.
bool allDigits(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int number(std::string_view s)
{
    // The tests keep std::stoi from throwing; callers pass at most four characters, so the value
    // cannot overflow.
    return allDigits(s) && !s.empty() ? std::stoi(std::string(s)) : 0;
}

std::string describe(const fs::path& file, const std::string& reason)
{
    return utf8(file) + (reason.empty() ? std::string() : ": " + reason);
}

} // namespace

// The record is the flag, four digits of keep, eight of the day, then the folder. Enabled, keep 7
// and 5 March 2024 give "Y000720240305" before the folder; with no day noted, eight blanks hold
// its place. Any change here must be matched in decodeAutoBackupSettings.
std::string encode(const AutoBackupSettings& s)
{
    char head[16];
    // Held to four digits, so the fields after it stay at their offsets.
    const int keep = std::clamp(s.keep, 1, 9999);
    if (s.lastMade.year > 0)
        std::snprintf(head, sizeof head, "%c%04d%04d%02d%02d", s.enabled ? 'Y' : 'N', keep, s.lastMade.year % 10000,
                      s.lastMade.month % 100, s.lastMade.day % 100);
    else
        std::snprintf(head, sizeof head, "%c%04d        ", s.enabled ? 'Y' : 'N', keep);
    std::string bytes(head, 13);
    std::string folder = s.folder.substr(0, AutoBackupSettings::kFolderWidth);
    // Blanks fill the folder to its full width, so each record has the same length; decoding drops
    // them again.
    folder.resize(AutoBackupSettings::kFolderWidth, ' ');
    return bytes + folder;
}

AutoBackupSettings decodeAutoBackupSettings(std::string_view bytes)
{
    AutoBackupSettings s;
    // A short record, or the empty string of a file without one, gives the default settings.
    if (bytes.size() < AutoBackupSettings::kLength)
        return s;
    s.enabled = bytes[0] == 'Y';
    const int keep = number(bytes.substr(1, 4));
    // A count of 0 or one that is not all digits falls back to the default.
    s.keep = keep > 0 ? keep : DefaultAutoBackupKeep;
    const std::string_view day = bytes.substr(5, 8);
    // Blanks fail the digit test, so lastMade keeps its initial value when no backup was noted.
    if (allDigits(day))
        s.lastMade = Date{number(day.substr(0, 4)), number(day.substr(4, 2)), number(day.substr(6, 2))};
    std::string_view folder = bytes.substr(13, AutoBackupSettings::kFolderWidth);
    while (!folder.empty() && folder.back() == ' ')
        folder.remove_suffix(1);
    s.folder = std::string(folder);
    return s;
}

FileStatus ReadAutoBackupSettings(const fs::path& dataFolder, AutoBackupSettings& out, std::string& error)
{
    out = {};
    const fs::path name = dataFolder / AutoBackupSettingsName;
    std::error_code ec;
    // Never made: nothing to read, and no file is made in every data folder for it.
    if (!fs::exists(name, ec) && !ec)
        return FileStatus::Ok;
    RecordFile file(AutoBackupSettings::kLength);
    const FileStatus status = file.open(name);
    if (status != FileStatus::Ok) {
        error = describe(name, file.lastError());
        return status;
    }
    std::string bytes;
    const std::int64_t count = file.count();
    // An empty file is a good read that leaves the defaults; a negative count is a failure.
    const bool read = count == 0 || (count > 0 && file.read(1, bytes));
    // close() stands first so that it runs even after a failed read.
    if (!file.close() || !read) {
        error = describe(name, file.lastError());
        return FileStatus::Failed;
    }
    if (!bytes.empty())
        out = decodeAutoBackupSettings(bytes);
    return FileStatus::Ok;
}

FileStatus SaveAutoBackupSettings(const fs::path& dataFolder, const AutoBackupSettings& chosen, std::string& error)
{
    const fs::path name = dataFolder / AutoBackupSettingsName;
    RecordFile file(AutoBackupSettings::kLength);
    const FileStatus status = file.open(name);
    if (status != FileStatus::Ok) {
        error = describe(name, file.lastError());
        return status;
    }
    AutoBackupSettings kept = chosen;
    std::string bytes;
    const std::int64_t count = file.count();
    bool ok = count >= 0;
    if (count > 0) {
        ok = file.read(1, bytes);
        // The day in the file wins over the caller's, which may have been read before another
        // machine made its backup. Saving the old day back would have that day's backup made
        // again.
        if (ok)
            kept.lastMade = decodeAutoBackupSettings(bytes).lastMade;
    }
    ok = ok && (count > 0 ? file.write(1, encode(kept)) : file.append(encode(kept)) > 0);
    if (!ok)
        error = describe(name, file.lastError());
    // The file is closed in any case, but a close error is reported only when no earlier one has
    // filled the message.
    if (!file.close() && ok) {
        error = describe(name, file.lastError());
        ok = false;
    }
    return ok ? FileStatus::Ok : FileStatus::Failed;
}

std::string AutoBackupArchiveName(const Date& day)
{
    char name[64];
    // Zero-padded, so 5 March 2024 gives "timesheets-auto-20240305.zip" and names sort by date.
    std::snprintf(name, sizeof name, "%s%04d%02d%02d.zip", kAutoPrefix.data(), day.year, day.month, day.day);
    return name;
}

bool IsAutoBackupArchiveName(std::string_view name)
{
    // The 12 is eight digits and ".zip". The exact length keeps out names with anything added,
    // such as "timesheets-auto-20240305-2.zip", which the removal of old archives must not touch.
    if (name.size() != kAutoPrefix.size() + 12 || !name.starts_with(kAutoPrefix) || !name.ends_with(".zip"))
        return false;
    return allDigits(name.substr(kAutoPrefix.size(), 8));
}

AutoBackupReport RunAutoBackup(const fs::path& dataFolder, const Date& today)
{
    AutoBackupReport report;
    const fs::path name = dataFolder / AutoBackupSettingsName;
    std::error_code ec;
    if (!fs::exists(name, ec) && !ec)
        return report;
    const auto failed = [&report](std::string message) {
        report.outcome = AutoBackupOutcome::Failed;
        report.message = std::move(message);
        return report;
    };

    // Held from the decision to the day's mark: a second machine waits, then finds it made.
    RecordFile file(AutoBackupSettings::kLength);
    const FileStatus status = file.open(name);
    if (status == FileStatus::InUse) {
        report.outcome = AutoBackupOutcome::Busy;
        return report;
    }
    if (status != FileStatus::Ok)
        return failed("The automatic backup could not read its settings in " + describe(name, file.lastError()) +
                      ". It will be tried again at the next start.");
    std::string bytes;
    const std::int64_t count = file.count();
    if (count < 0 || (count > 0 && !file.read(1, bytes))) {
        // The reason is taken before the close, which may set an error of its own.
        const std::string why = describe(name, file.lastError());
        file.close();
        return failed("The automatic backup could not read its settings in " + why +
                      ". It will be tried again at the next start.");
    }
    AutoBackupSettings settings = decodeAutoBackupSettings(bytes);
    if (count == 0 || !settings.enabled) {
        file.close();
        return report;
    }
    // A machine whose clock is behind finds a later day noted: that one's backup stands.
    if (settings.lastMade >= today) {
        file.close();
        report.outcome = AutoBackupOutcome::AlreadyMade;
        return report;
    }

    const fs::path folder = fromUtf8(settings.folder);
    // Closing without a write leaves the old day in the record, so the next start does not take
    // today's backup as made.
    const auto tryAgain = [&](const std::string& what) {
        file.close();
        return failed("Today's automatic backup was not made: " + what + ". It will be tried again at the next start.");
    };
    if (settings.folder.empty() || !fs::is_directory(folder, ec))
        return tryAgain("its folder " + settings.folder + " cannot be found");
    const fs::path archive = folder / AutoBackupArchiveName(today);
    AddDetail detail;
    const ZipResult made = BackupDataFiles(archive, dataFolder, &detail);
    if (made != ZipResult::Ok) {
        // Half an archive must not pass for a backup (its name is this feature's own).
        fs::remove(archive, ec);
        std::string why = "the archive " + utf8(archive) + " could not be written (error " +
                          std::to_string(code(made)) + ")";
        // The archive is already named in the message; only another file is worth adding.
        if (!detail.file.empty() && detail.file != utf8(archive))
            why += " at " + detail.file;
        if (!detail.reason.empty())
            why += ": " + detail.reason;
        // A file in use replaces the whole message, since the archive itself was not at fault.
        if (made == ZipResult::InUse)
            why = "a data file was in use by another user (" + detail.file + ")";
        return tryAgain(why);
    }
    // Noted only after the archive is complete: a run that breaks off before this is repeated at
    // the next start rather than counted as done.
    settings.lastMade = today;
    if (!file.write(1, encode(settings)) && !completedAtNextOpen(file.lastError()))
        return tryAgain("the day could not be noted in " + describe(name, file.lastError()));
    file.close();
    report.outcome = AutoBackupOutcome::Made;
    report.archive = archive;

    // Only this feature's own archives, oldest first by the date in their names.
    std::vector<fs::path> own;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (IsAutoBackupArchiveName(utf8(it->path().filename())) && it->is_regular_file(ec))
            own.push_back(it->path());
    // The names differ only in their fixed-width date, so path order is date order.
    std::sort(own.begin(), own.end());
    const std::size_t keep = static_cast<std::size_t>(std::max(1, settings.keep));
    std::string notRemoved;
    // With five archives and keep 3, only indexes 0 and 1 pass the test. Adding keep to i, rather
    // than subtracting it from the size, avoids unsigned wraparound when there are fewer archives
    // than keep.
    for (std::size_t i = 0; i + keep < own.size(); ++i) {
        std::error_code removeEc;
        if (fs::remove(own[i], removeEc))
            report.removed.push_back(own[i]);
        else if (removeEc) // not merely gone already
            notRemoved += '\n' + describe(own[i], removeEc.message());
    }
    if (!notRemoved.empty()) {
        // Failed here concerns only the clearing up: today's archive stays, its day is noted and
        // report.archive still names it.
        report.outcome = AutoBackupOutcome::Failed;
        report.message = "Today's automatic backup was made in " + utf8(archive) +
                         ", but these older ones could not be removed:" + notRemoved;
    }
    return report;
}

} // namespace horavia
