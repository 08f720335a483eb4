#pragma once
// Toolkit-free halves of the shared form helpers.

#include <filesystem>
#include <string>
#include <vector>

#include "programstate.h"

namespace horavia {

// Version-table lookup: platform 1 = 9x family, 2 = NT family.
std::string WindowsVersionName(int platformId, int major, int minor);
// The running system's name (Windows: GetVersionEx; elsewhere a name from the OS).
std::string WindowsVersionName();

struct Position {
    int left = 0;
    int top = 0;
};
// Where a window of the given size sits on a screen of the given size (all in twips):
// a little above and left of the exact centre; nothing keeps it on the screen.
Position CentrePosition(int screenWidth, int screenHeight, int windowWidth, int windowHeight);

// True when the path names an existing file (hidden and system included; not a folder);
// every failure counts as missing.
bool FileExists(const std::filesystem::path& path);

// A path as the user is shown it: UTF-8, with the system's separators throughout
// ("C:\Horavia\help.html" on Windows, whatever separators it was built with).
std::string displayPath(std::filesystem::path path);

// Main-menu entries touched by LockMenus / UnlockMenus, by control name.
struct MenuChange {
    std::string control; // "MenuReports", "MenuRefresh", "mnuInvoiceRefresh", "mnuBackup", ...
    bool enabled = false;
    friend bool operator==(const MenuChange&, const MenuChange&) = default;
};
// The changes, in the order they are made.
std::vector<MenuChange> LockMenus(const ProgramState& state);
std::vector<MenuChange> UnlockMenus(const ProgramState& state);

} // namespace horavia
