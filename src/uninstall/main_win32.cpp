// Uninstall.exe: the uninstaller on Windows, with real message boxes.

#include "platform_win32.h"
#include "uninstallwindow_win32.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    horavia::uninstall::Win32Platform platform;
    return horavia::uninstall::runUninstallProgram(
        platform, instance, [](HWND owner, const std::string& text, const std::string& caption, UINT flags) {
            return MessageBoxA(owner, text.c_str(), caption.c_str(), flags);
        });
}
