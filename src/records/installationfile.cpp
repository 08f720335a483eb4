#include "installationfile.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace horavia {
namespace fs = std::filesystem;

namespace {

fs::path withSuffix(const fs::path& file, const char* suffix)
{
    fs::path name = file;
    name += suffix;
    return name;
}

#ifdef _WIN32

std::string systemText(DWORD code)
{
    return std::system_category().message(static_cast<int>(code));
}

FileStatus failure(DWORD code, std::string* error)
{
    if (error)
        *error = systemText(code);
    return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ? FileStatus::InUse : FileStatus::Failed;
}

FileStatus writeWhole(const fs::path& name, std::string_view bytes, std::string* error)
{
    HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return failure(GetLastError(), error);
    DWORD written = 0;
    bool ok = bytes.empty()
        || (WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size());
    ok = ok && FlushFileBuffers(h);
    const DWORD code = ok ? ERROR_SUCCESS : GetLastError();
    // A network share may report a delayed write failure only at the close.
    if (!CloseHandle(h) && ok)
        return failure(GetLastError(), error);
    return ok ? FileStatus::Ok : failure(code, error);
}

FileStatus putInPlace(const fs::path& from, const fs::path& to, std::string* error)
{
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return FileStatus::Ok;
    DWORD code = GetLastError();
    // A file another process has open cannot be replaced, which the system reports as a denied
    // access: whether it is in use is seen by trying to open it as anyone else would.
    if (code == ERROR_ACCESS_DENIED) {
        HANDLE h = CreateFileW(to.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION)
            code = ERROR_SHARING_VIOLATION;
        else if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    return failure(code, error);
}

#else

FileStatus failure(int code, std::string* error)
{
    if (error)
        *error = std::strerror(code);
    return FileStatus::Failed;
}

FileStatus writeWhole(const fs::path& name, std::string_view bytes, std::string* error)
{
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return failure(errno, error);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int code = n < 0 ? errno : EIO;
            ::close(fd);
            return failure(code, error);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        const int code = errno;
        ::close(fd);
        return failure(code, error);
    }
    return ::close(fd) == 0 ? FileStatus::Ok : failure(errno, error);
}

FileStatus putInPlace(const fs::path& from, const fs::path& to, std::string* error)
{
    // Another instance of this installation reading the file holds the program's lock on it: the
    // file is in use then, as it would be on Windows.
    const int held = ::open(to.c_str(), O_RDWR | O_CLOEXEC);
    if (held >= 0) {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(held, F_OFD_SETLK, &lock) != 0 && (errno == EAGAIN || errno == EACCES)) {
            ::close(held);
            if (error)
                *error = "The file is being used by another program.";
            return FileStatus::InUse;
        }
    }
    const int code = ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    if (held >= 0)
        ::close(held);
    if (code != 0)
        return failure(code, error);
    // The new name must reach the disk too, or a power cut could bring back the old file.
    const fs::path folder = to.has_parent_path() ? to.parent_path() : fs::path(".");
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return FileStatus::Ok;
}

#endif

} // namespace

FileStatus replaceInstallationFile(const fs::path& file, std::string_view bytes, std::string* error)
{
    const fs::path replacement = withSuffix(file, kReplacementSuffix);
    FileStatus status = writeWhole(replacement, bytes, error);
    if (status == FileStatus::Ok)
        status = putInPlace(replacement, file, error);
    if (status != FileStatus::Ok) {
        std::error_code ignored; // the failure to report is the one above
        fs::remove(replacement, ignored);
        return status;
    }
    removeEarlierSideFiles(file);
    return FileStatus::Ok;
}

void removeEarlierSideFiles(const fs::path& file)
{
    for (const char* suffix : kEarlierSideFileSuffixes) {
        std::error_code ignored;
        fs::remove(withSuffix(file, suffix), ignored);
    }
}

} // namespace horavia
