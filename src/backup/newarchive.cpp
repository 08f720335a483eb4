// A new archive of files already read, under a name that replaces nothing.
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

namespace fs = std::filesystem;

namespace horavia {
using namespace zipfiles;
namespace {

// The whole archive of these files, built in memory.
ZipResult buildArchive(const std::vector<NamedBytes>& files, std::string& out, std::string& reason)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* za = memory ? zip_open_from_source(memory, ZIP_TRUNCATE, &error) : nullptr;
    if (!za) {
        reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        if (memory)
            zip_source_free(memory);
        return ZipResult::WriteFailed;
    }
    zip_error_fini(&error);
    zip_source_keep(memory); // still wanted once the archive is closed
    const auto failed = [&] {
        reason = zip_strerror(za);
        zip_discard(za);
        zip_source_free(memory);
        return ZipResult::WriteFailed;
    };
    for (const auto& [name, bytes] : files) {
        zip_source_t* src = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
        if (!src)
            return failed();
        if (zip_file_add(za, name.c_str(), src, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(src);
            return failed();
        }
    }
    if (zip_close(za) != 0)
        return failed();

    bool read = zip_source_open(memory) == 0;
    zip_int64_t size = -1;
    if (read && zip_source_seek(memory, 0, SEEK_END) == 0 && (size = zip_source_tell(memory)) >= 0 &&
        zip_source_seek(memory, 0, SEEK_SET) == 0) {
        out.assign(static_cast<std::size_t>(size), '\0');
        read = zip_source_read(memory, out.data(), static_cast<zip_uint64_t>(size)) == size;
    } else {
        read = false;
    }
    zip_source_close(memory);
    zip_source_free(memory);
    if (!read) {
        reason = "the archive could not be built in memory";
        return ZipResult::WriteFailed;
    }
    return ZipResult::Ok;
}

} // namespace

ZipResult WriteNewArchive(const fs::path& folder, std::string_view stem, const std::vector<NamedBytes>& files,
                          fs::path& written, std::string& reason)
{
    std::string bytes;
    const ZipResult built = buildArchive(files, bytes, reason);
    if (built != ZipResult::Ok)
        return built;
    for (int n = 1; n < 1000; ++n) {
        std::string name(stem);
        if (n > 1)
            name += '-' + std::to_string(n);
        name += ".zip";
        const fs::path path = folder / pathFromUtf8(name);
        // Created only when the name is free: a backup already there is never replaced.
        std::FILE* f = createExclusive(path);
        if (!f) {
            if (errno == EEXIST)
                continue;
            reason = std::strerror(errno);
            return ZipResult::WriteFailed;
        }
        bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        ok = ok && flushToDisk(f);
        if (!ok)
            reason = std::strerror(errno);
        if (std::fclose(f) != 0 && ok) {
            reason = std::strerror(errno);
            ok = false;
        }
        // Its name too must outlast a power cut: the files it keeps are about to be replaced.
        if (ok) {
            const std::string folderError = durable::flushFolderOf(path);
            if (!folderError.empty()) {
                reason = folderError;
                ok = false;
            }
        }
        if (!ok) {
            // Ours alone: a half-written archive must not pass for a backup.
            std::error_code ec;
            fs::remove(path, ec);
            return ZipResult::WriteFailed;
        }
        written = path;
        return ZipResult::Ok;
    }
    reason = "no free name is left for it";
    return ZipResult::WriteFailed;
}

} // namespace horavia
