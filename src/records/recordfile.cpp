// The platform-free half of the record file; the system calls live in recordfile_posix.cpp
// and recordfile_win32.cpp.
#include "recordfile.h"

#include <utility>

namespace horavia {

RecordFile::RecordFile(std::size_t recordLength) : m_length(recordLength) {}

RecordFile::~RecordFile()
{
    close();
}

RecordFile::RecordFile(RecordFile&& other) noexcept
    : m_length(other.m_length), m_error(std::move(other.m_error)), m_name(std::move(other.m_name))
{
#ifdef _WIN32
    m_handle = std::exchange(other.m_handle, nullptr);
#else
    m_fd = std::exchange(other.m_fd, -1);
#endif
}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept
{
    if (this != &other) {
        close();
        m_length = other.m_length;
        m_error = std::move(other.m_error);
        m_name = std::move(other.m_name);
#ifdef _WIN32
        m_handle = std::exchange(other.m_handle, nullptr);
#else
        m_fd = std::exchange(other.m_fd, -1);
#endif
    }
    return *this;
}

bool RecordFile::fail(std::string what) const
{
    m_error = std::move(what);
    return false;
}

std::int64_t RecordFile::append(std::string_view bytes)
{
    const std::int64_t total = count();
    if (total < 0)
        return 0; // never a guessed position
    return write(total + 1, bytes) ? total + 1 : 0;
}

bool RecordFile::read(std::int64_t n, std::string& out) const
{
    return readRange(n, 1, out) == 1;
}

std::filesystem::path RecordFile::scratchNameFor(const std::filesystem::path& name)
{
    std::filesystem::path scratch = name;
    scratch += ".tmp";
    return scratch;
}

bool RecordFile::replaceContents(std::string_view bytes, const std::filesystem::path& scratch)
{
    return swapIn(scratch.empty() ? scratchNameFor(m_name) : scratch, true, bytes);
}

bool RecordFile::replaceWith(const std::filesystem::path& prepared)
{
    return swapIn(prepared, false, {});
}

} // namespace horavia
