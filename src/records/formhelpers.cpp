/*
 * Gathers the parts of the form helpers that need no window: naming the running system, placing a
 * window, showing and testing paths, and listing menu changes. The menu functions only return what
 * is to change, in order, and leave applying it to the caller. Failures come back as ordinary
 * values such as "Failed" or false.
 */
#include "formhelpers.h"

#include <fstream>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/utsname.h>
#endif

namespace horavia {

std::string WindowsVersionName(int platformId, int major, int minor)
{
    // In this family the minor number alone decides, so 4.10 gives "Windows 98". An unknown
    // version gives an empty text, an unknown platform "Failed".
    if (platformId == 1) {
        switch (minor) {
        case 0: return "Windows 95";
        case 10: return "Windows 98";
        case 90: return "Windows Millennium";
        default: return "";
        }
    }
    if (platformId == 2) {
        switch (major) {
        case 3: return "Windows NT 3.51";
        case 4: return "Windows NT 4.0";
        // Any minor number but 0 takes the second name, so 5.1 and 5.2 both give "Windows XP".
        case 5: return minor == 0 ? "Windows 2000" : "Windows XP";
        case 6: return minor == 0 ? "Windows Vista" : "Windows 7";
        default: return "";
        }
    }
    return "Failed";
}

std::string WindowsVersionName()
{
#ifdef _WIN32
    OSVERSIONINFOA info{};
    // GetVersionExA fails unless the structure's size is set before the call.
    info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExA(&info))
        return "Failed";
#pragma GCC diagnostic pop
    return WindowsVersionName(static_cast<int>(info.dwPlatformId), static_cast<int>(info.dwMajorVersion),
                              static_cast<int>(info.dwMinorVersion));
#else
    // Not Windows: the about box shows the system's own name, and the "Windows Vista"
    // comparison never matches.
    std::ifstream release("/etc/os-release");
    std::string line;
    while (std::getline(release, line)) {
        if (line.rfind("PRETTY_NAME=", 0) == 0) {
            std::string name = line.substr(12);
            // The length check keeps a lone quote from counting as both the opening and the
            // closing one.
            if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
                name = name.substr(1, name.size() - 2);
            return name;
        }
    }
    struct utsname u {};
    if (uname(&u) == 0)
        return std::string(u.sysname) + " " + u.release;
    return "Failed";
#endif
}

Position CentrePosition(int screenWidth, int screenHeight, int windowWidth, int windowHeight)
{
    // A 6000 by 4000 window on a 15360 by 11520 screen gets left 7680 - 3000 - 50 = 4630 and top
    // 5760 - 2000 - 600 = 3160. A window nearly as large as the screen gets negative values.
    return Position{screenWidth / 2 - windowWidth / 2 - 50, screenHeight / 2 - windowHeight / 2 - 600};
}

std::string displayPath(std::filesystem::path path)
{
    path.make_preferred();
    const std::u8string utf8 = path.u8string();
    // u8string yields char8_t in C++20, so the bytes are copied one by one into a plain string.
    return std::string(utf8.begin(), utf8.end());
}

bool FileExists(const std::filesystem::path& path)
{
    // With an error code passed in, status reports a failure there instead of throwing.
    std::error_code ec;
    const auto st = std::filesystem::status(path, ec);
    return !ec && std::filesystem::exists(st) && !std::filesystem::is_directory(st);
}

std::vector<MenuChange> LockMenus(const ProgramState& state)
{
    std::vector<MenuChange> changes{{"MenuReports", false}};
    // The refresh entry of the entry form in use is left out of the list, so locking does not
    // disable it.
    if (state.ActiveEntryForm != EntryFormKind::Timesheet)
        changes.push_back({"MenuRefresh", false});
    if (state.ActiveEntryForm != EntryFormKind::Invoice)
        changes.push_back({"mnuInvoiceRefresh", false});
    for (const char* name : {"mnuBackup", "mnuRestore", "mnuPostTimeSheet", "mnuPostInvoice"})
        changes.push_back({name, false});
    return changes;
}

std::vector<MenuChange> UnlockMenus(const ProgramState& state)
{
    std::vector<MenuChange> changes;
    // With a personalised employee, Reports is left out here and so stays disabled after
    // LockMenus.
    if (!state.PersonalisedEmployee)
        changes.push_back({"MenuReports", true});
    for (const char* name : {"MenuRefresh", "mnuInvoiceRefresh", "MnuHelp", "mnuBackup", "mnuRestore",
                             "mnuPostTimeSheet", "mnuPostInvoice"})
        changes.push_back({name, true});
    return changes;
}

} // namespace horavia
