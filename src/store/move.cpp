/*
 * Moves an office's data folder into an empty server database and turns the outcome into printable
 * lines. The files are opened and held, read into memory, zipped from scratch copies, sent to
 * ServerStore::moveIn, and taken away once the server settings file stands in the folder. The
 * order matters: a failure before the data is on the server removes the zip made for the attempt
 * and leaves the folder's files in use. MoveResult gathers counts and warnings along the way for
 * moveReport to print.
 */
#include "move.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <system_error>

#include "backup/archive.h"
#include "records/recordfile.h"
#ifdef HORAVIA_HAVE_POSTGRES
#include "postgres/serverstore.h"
#include "scratchfolder.h"
#endif

namespace horavia::store {

std::filesystem::path movedArchiveName(const std::filesystem::path& dataFolder)
{
    // The day is counted in UTC, so near midnight the stamp can differ from the local calendar.
    const auto today = std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%04d-%02u-%02u", static_cast<int>(today.year()),
                  static_cast<unsigned>(today.month()), static_cast<unsigned>(today.day()));
    std::error_code ec;
    // The plain name is tried first; if it is taken, n = 2 gives the same name ending in -2.zip,
    // then -3.zip, so an earlier zip is not added to or overwritten.
    for (int n = 1;; ++n) {
        const std::string name =
            "moved-to-server-" + std::string(stamp) + (n > 1 ? "-" + std::to_string(n) : std::string()) + ".zip";
        if (!std::filesystem::exists(dataFolder / name, ec))
            return dataFolder / name;
    }
}

std::string moveReport(const MoveResult& r)
{
    std::string out;
    // When a folder file is in use, the error text is the bare file name set by
    // moveFolderToServer, so the line ends by naming the file.
    if (!r.status.ok())
        return (r.status.status == FileStatus::InUse ? "File being used by another user. Try again in a few moments: "
                                                     : "The data was not moved: ") +
               r.status.error + "\n";
    for (const auto& [name, records] : r.files)
        out += name + ": " + std::to_string(records) + " records moved and checked\n";
    out += "The old files are kept in " + r.archive.string() + "\n";
    if (!r.warning.empty())
        out += r.warning + "\n";
    return out;
}

#ifdef HORAVIA_HAVE_POSTGRES
namespace {

// The folder's list and entry files, by name.
std::vector<std::string> dataFilesOf(const std::filesystem::path& folder, std::error_code& ec)
{
    std::vector<std::string> names;
    // An error ends the loop early and stays in ec, so the caller must look at ec before using the
    // names.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code kind;
        // A length of 0 means the name is neither a list nor an entry file; a directory with a
        // data file's name is left out as well.
        if (dataFileRecordLength(name) > 0 && it->is_regular_file(kind))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

MoveResult moveFolderToServer(const std::filesystem::path& dataFolder, const ServerSettings& settings)
{
    MoveResult result;
    std::error_code ec;
    if (std::filesystem::exists(dataFolder / kServerSettingsFile, ec)) {
        result.status = Status::failed("This data folder is already served from a server (" +
                                       std::string(kServerSettingsFile) + ").");
        return result;
    }
    const std::vector<std::string> names = dataFilesOf(dataFolder, ec);
    if (ec) {
        result.status = Status::failed(dataFolder.string() + ": " + ec.message());
        return result;
    }

    // Every file held from its read until it is gone, so that nothing is posted to it meanwhile.
    std::vector<std::unique_ptr<RecordFile>> held;
    std::vector<std::pair<std::string, std::string>> contents;
    for (const std::string& name : names) {
        auto file = std::make_unique<RecordFile>(dataFileRecordLength(name));
        const FileStatus s = file->open(dataFolder / name);
        if (s != FileStatus::Ok) {
            result.status = s == FileStatus::InUse ? Status::inUse() : Status::failed(file->lastError());
            if (s == FileStatus::InUse)
                result.status.error = name;
            return result;
        }
        const std::int64_t size = file->byteSize();
        const std::int64_t count = file->count();
        std::string bytes;
        // An empty file skips the read and goes on with a count of 0; it is still moved, as a file
        // without records.
        if (size < 0 || count < 0 || (count > 0 && file->readRange(1, count, bytes) != count)) {
            result.status = Status::failed(name + ": " + file->lastError());
            return result;
        }
        // With a record length of 100, a size of 1050 and a count of 10 report 50 bytes left over.
        if (size != count * static_cast<std::int64_t>(file->recordLength()))
            result.warning += name + ": " + std::to_string(size - count * static_cast<std::int64_t>(file->recordLength())) +
                              " bytes after its last whole record were not moved (they are in the zip).\n";
        result.files.emplace_back(name, count);
        contents.emplace_back(name, std::move(bytes));
        held.push_back(std::move(file));
    }
    if (contents.empty()) {
        result.status = Status::failed(dataFolder.string() + " holds no list or entry file to move.");
        return result;
    }

    // The zip first, from copies: should it fail, nothing has changed anywhere.
    result.archive = movedArchiveName(dataFolder);
    {
        ScratchFolder staging;
        bool copied = !staging.path().empty();
        for (std::size_t i = 0; copied && i < names.size(); ++i) {
            std::error_code copyError;
            copied = std::filesystem::copy_file(dataFolder / names[i], staging.path() / names[i], copyError);
        }
        if (!copied || AddToArchive(result.archive, staging.path(), "*.dat") != ZipResult::Ok ||
            AddToArchive(result.archive, staging.path(), "*.hvt") != ZipResult::Ok) {
            // The name was free when it was chosen, so what is removed here is this attempt's own
            // partial zip.
            std::filesystem::remove(result.archive, ec);
            result.status = Status::failed(result.archive.string() + " could not be written.");
            return result;
        }
    }

    ServerStore server(settings);
    std::string error;
    if (!server.connect(error)) {
        std::filesystem::remove(result.archive, ec);
        result.status = Status::failed(error);
        return result;
    }
    if (Status s = server.moveIn(contents); !s.ok()) {
        std::filesystem::remove(result.archive, ec);
        result.status = std::move(s);
        return result;
    }
    // From here on the office is on the server: every machine that opens the folder goes there,
    // and one still running on the folder is refused by the folder engine.
    if (!writeServerSettings(dataFolder, settings, error)) {
        result.status = Status::failed("The data is on the server, but " + error +
                                       ": write it by hand, or the machines will go on using the old files.");
        return result;
    }
    // held[i] belongs to names[i] because both follow the same order. Each file is closed just
    // before its removal, since Windows can refuse to delete a file that is open. A failure is
    // only a warning: the settings file already sends machines to the server.
    for (std::size_t i = 0; i < names.size(); ++i) {
        held[i]->close();
        if (!std::filesystem::remove(dataFolder / names[i], ec))
            result.warning += names[i] + " could not be taken away (" + ec.message() + "); it is no longer used.\n";
    }
    // moveReport adds the final line break itself.
    if (!result.warning.empty() && result.warning.back() == '\n')
        result.warning.pop_back();
    return result;
}
#else
MoveResult moveFolderToServer(const std::filesystem::path&, const ServerSettings&)
{
    MoveResult result;
    result.status = Status::failed("This build of the program has no PostgreSQL engine.");
    return result;
}
#endif

} // namespace horavia::store
