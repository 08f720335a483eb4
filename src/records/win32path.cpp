// Long names for the Windows file functions (see win32path.h).
#ifdef _WIN32

#include "win32path.h"

#include <windows.h>

#include <algorithm>

namespace horavia::win32 {
namespace {

bool startsWith(const std::wstring& s, std::wstring_view prefix)
{
    return s.size() >= prefix.size() && std::wstring_view(s).substr(0, prefix.size()) == prefix;
}

// The name as the system would resolve it: absolute, "." and ".." gone, backslashes. Empty
// when the system cannot tell.
std::wstring fullName(const std::wstring& name)
{
    std::wstring full(std::max<std::size_t>(name.size() + MAX_PATH, MAX_PATH), L'\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD n = GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0)
            return {};
        if (n < full.size()) {
            full.resize(n);
            return full;
        }
        full.resize(n); // the size it needs, its terminator included (the current folder may change meanwhile)
    }
    return {};
}

} // namespace

std::wstring longPathName(const std::filesystem::path& name)
{
    std::wstring given = name.wstring();
    std::replace(given.begin(), given.end(), L'/', L'\\');
    if (startsWith(given, L"\\\\?\\") || startsWith(given, L"\\\\.\\"))
        return name.wstring();
    const std::wstring full = fullName(given);
    if (full.size() < kPlainPathLimit)
        return name.wstring();
    if (startsWith(full, L"\\\\?\\") || startsWith(full, L"\\\\.\\")) // a device ("con" becomes "\\.\con")
        return full;
    if (startsWith(full, L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\')
        return L"\\\\?\\" + full;
    return full;
}

} // namespace horavia::win32

#endif
