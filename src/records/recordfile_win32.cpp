// Record files on Windows: share mode 0 for the exclusive open. A file cannot be renamed
// over while it is open, so a replacement renames the held file aside first (see
// recordfile.h), and an open that finds the name missing looks at the aside file before it
// creates anything.
#ifdef _WIN32

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "recordfault.h"
#include "recordfile.h"

namespace horavia {
namespace {

// The name for an error text; path::string() can throw for names outside the ANSI code page.
std::string displayName(const std::filesystem::path& name)
{
    const std::u8string utf8 = name.u8string();
    return std::string(utf8.begin(), utf8.end());
}

std::string winError(const std::string& what, const std::filesystem::path& name, DWORD err)
{
    return what + " " + displayName(name) + " failed (error " + std::to_string(err) + ")";
}

bool isInUse(DWORD err)
{
    return err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION;
}

// Share mode 0: any other open of the file fails with a sharing violation. The delete
// right lets the holder rename the file aside when it replaces it.
HANDLE openExclusive(const std::filesystem::path& name, DWORD disposition)
{
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        // A share that grants no delete right: the file can still be used, only not replaced.
        h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
    }
    return h;
}

std::filesystem::path asideNameFor(const std::filesystem::path& name)
{
    std::filesystem::path aside = name;
    aside += ".replaced";
    return aside;
}

// False only when both are known and differ: the check guards against a replacement that
// the share modes already rule out, so a file system that cannot tell does not block work.
bool stillNamed(HANDLE held, const std::filesystem::path& name)
{
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    if (!GetFileInformationByHandle(held, &a))
        return true;
    HANDLE probe =
        CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return GetLastError() != ERROR_FILE_NOT_FOUND;
    const bool known = GetFileInformationByHandle(probe, &b) != 0;
    CloseHandle(probe);
    return !known || (a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
                      a.nFileIndexLow == b.nFileIndexLow);
}

// Renames the file behind an open handle.
bool renameHandle(HANDLE h, const std::filesystem::path& to, bool replace)
{
    std::error_code ec;
    const std::wstring target = std::filesystem::absolute(to, ec).wstring();
    if (ec) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    const std::size_t bytes = target.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + bytes);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = replace ? TRUE : FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(bytes);
    std::memcpy(info->FileName, target.data(), bytes);
    return SetFileInformationByHandle(h, FileRenameInfo, info, static_cast<DWORD>(buffer.size())) != 0;
}

bool seekTo(HANDLE h, std::int64_t offset)
{
    LARGE_INTEGER li;
    li.QuadPart = offset;
    return SetFilePointerEx(h, li, nullptr, FILE_BEGIN) != 0;
}

bool writeAll(HANDLE h, std::string_view bytes, std::int64_t base)
{
    if (!seekTo(h, base))
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (recordIoFails(RecordIoStep::Write)) {
            SetLastError(ERROR_IO_DEVICE);
            return false;
        }
        DWORD put = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        if (!WriteFile(h, bytes.data() + done, want, &put, nullptr))
            return false;
        if (put == 0) {
            SetLastError(ERROR_IO_DEVICE);
            return false;
        }
        done += put;
    }
    return true;
}

void flushFolder(const std::filesystem::path& file)
{
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::absolute(file, ec).parent_path();
    HANDLE dir = CreateFileW(folder.c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (dir != INVALID_HANDLE_VALUE) {
        FlushFileBuffers(dir); // not every file system can; the renames are written through anyway
        CloseHandle(dir);
    }
}

constexpr int kReopenLimit = 1000;

} // namespace

FileStatus RecordFile::open(const std::filesystem::path& name)
{
    close();
    auto held = [&](HANDLE h) {
        m_handle = h;
        m_name = name;
        m_error.clear();
        return FileStatus::Ok;
    };
    for (int attempt = 0; attempt < kReopenLimit; ++attempt) {
        HANDLE h = openExclusive(name, OPEN_EXISTING);
        if (h != INVALID_HANDLE_VALUE) {
            (void)recordIoFails(RecordIoStep::Opened);
            if (stillNamed(h, name))
                return held(h);
            CloseHandle(h);
            continue;
        }
        DWORD err = GetLastError();
        m_error = winError("open", name, err);
        if (isInUse(err))
            return FileStatus::InUse;
        if (err != ERROR_FILE_NOT_FOUND)
            return FileStatus::Failed;

        // Missing: a replacement may have it renamed aside at this very moment.
        HANDLE aside = openExclusive(asideNameFor(name), OPEN_EXISTING);
        if (aside != INVALID_HANDLE_VALUE) {
            // Nobody holds it, so its replacer stopped between the two renames: the old
            // contents go back under the name.
            if (renameHandle(aside, name, false))
                return held(aside);
            CloseHandle(aside);
            continue;
        }
        if (isInUse(GetLastError()))
            return FileStatus::InUse;

        h = openExclusive(name, CREATE_NEW);
        if (h != INVALID_HANDLE_VALUE)
            return held(h);
        err = GetLastError();
        m_error = winError("create", name, err);
        if (isInUse(err))
            return FileStatus::InUse;
        if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS)
            return FileStatus::Failed;
    }
    m_error = "open " + displayName(name) + ": the file was replaced again and again";
    return FileStatus::InUse;
}

bool RecordFile::isOpen() const
{
    return m_handle != nullptr;
}

bool RecordFile::close()
{
    if (!m_handle)
        return true;
    const bool injected = recordIoFails(RecordIoStep::Close);
    const BOOL closed = CloseHandle(static_cast<HANDLE>(std::exchange(m_handle, nullptr)));
    if (injected || !closed)
        return fail(winError("close", m_name, injected ? ERROR_IO_DEVICE : GetLastError()));
    return true;
}

std::int64_t RecordFile::count() const
{
    if (!m_handle)
        return 0;
    LARGE_INTEGER size;
    if (recordIoFails(RecordIoStep::SizeQuery)) {
        fail(winError("size of", m_name, ERROR_IO_DEVICE));
        return -1;
    }
    if (!GetFileSizeEx(static_cast<HANDLE>(m_handle), &size)) {
        fail(winError("size of", m_name, GetLastError()));
        return -1;
    }
    return size.QuadPart / static_cast<std::int64_t>(m_length);
}

std::int64_t RecordFile::readRange(std::int64_t first, std::int64_t howMany, std::string& out) const
{
    if (!m_handle || first < 1 || howMany < 1) {
        out.clear();
        return 0;
    }
    const std::int64_t total = count();
    if (total < 0) {
        out.clear();
        return -1;
    }
    const std::int64_t n = std::min(howMany, total - first + 1);
    if (n < 1) {
        out.clear();
        return 0;
    }
    out.resize(static_cast<std::size_t>(n) * m_length);
    HANDLE h = static_cast<HANDLE>(m_handle);
    bool ok = seekTo(h, (first - 1) * static_cast<std::int64_t>(m_length));
    std::size_t done = 0;
    while (ok && done < out.size()) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(out.size() - done, 1u << 30));
        if (recordIoFails(RecordIoStep::Read)) {
            SetLastError(ERROR_IO_DEVICE);
            ok = false;
        } else if (!ReadFile(h, out.data() + done, want, &got, nullptr)) {
            ok = false;
        } else if (got == 0) {
            SetLastError(ERROR_HANDLE_EOF); // shorter than its size said, though we hold it
            ok = false;
        }
        done += got;
    }
    if (!ok) {
        fail(winError("read", m_name, GetLastError()));
        out.clear();
        return -1;
    }
    return n;
}

bool RecordFile::write(std::int64_t n, std::string_view bytes)
{
    if (!m_handle || bytes.size() != m_length || n < 1)
        return fail("write of record " + std::to_string(n) + " refused");
    const std::int64_t total = count();
    if (total < 0)
        return false;
    if (n > total + 1)
        return fail("write of record " + std::to_string(n) + " refused");
    if (!writeAll(static_cast<HANDLE>(m_handle), bytes, (n - 1) * static_cast<std::int64_t>(m_length)))
        return fail(winError("write", m_name, GetLastError()));
    return true;
}

bool RecordFile::swapIn(const std::filesystem::path& prepared, bool writeBytes, std::string_view bytes)
{
    if (!m_handle)
        return fail("replace: the file is not open");
    if (writeBytes && !DeleteFileW(prepared.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
        return fail(winError("remove", prepared, GetLastError()));
    HANDLE fresh = CreateFileW(prepared.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                               writeBytes ? CREATE_NEW : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (fresh == INVALID_HANDLE_VALUE)
        return fail(winError("create", prepared, GetLastError()));
    auto discard = [&](const char* what, DWORD err) {
        CloseHandle(fresh);
        if (writeBytes)
            DeleteFileW(prepared.c_str());
        return fail(winError(what, writeBytes ? prepared : m_name, err));
    };
    if (writeBytes && !writeAll(fresh, bytes, 0))
        return discard("write", GetLastError());
    if (recordIoFails(RecordIoStep::Flush))
        return discard("flush", ERROR_IO_DEVICE);
    if (!FlushFileBuffers(fresh))
        return discard("flush", GetLastError());
    HANDLE old = static_cast<HANDLE>(m_handle);
    const std::filesystem::path aside = asideNameFor(m_name);
    if (recordIoFails(RecordIoStep::Rename))
        return discard("replace", ERROR_IO_DEVICE);
    if (!renameHandle(old, aside, true))
        return discard("replace", GetLastError());
    if (!renameHandle(fresh, m_name, false)) {
        const DWORD err = GetLastError();
        renameHandle(old, m_name, false); // should that fail too, the next open puts it back
        return discard("replace", err);
    }
    flushFolder(m_name);
    // The old file goes when its handle closes; an opener meets the new one, held by us.
    FILE_DISPOSITION_INFO gone{TRUE};
    SetFileInformationByHandle(old, FileDispositionInfo, &gone, sizeof gone);
    CloseHandle(old);
    m_handle = fresh;
    return true;
}

} // namespace horavia

#endif
