// Uninstall.exe: the uninstaller on Windows, with real message boxes.

#include "platform_win32.h"
#include "uninstallwindow_win32.h"

#include <string>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR arguments, int)
{
    // Started by itself to unregister one component: /HvUnregisterServer "path".
    const std::string line = arguments ? arguments : "";
    const std::string prefix = std::string(horavia::uninstall::kUnregisterServerArgument) + " \"";
    if (line.size() > prefix.size() && line.compare(0, prefix.size(), prefix) == 0 && line.back() == '"')
        return horavia::uninstall::unregisterServerHere(line.substr(prefix.size(), line.size() - prefix.size() - 1));

    horavia::uninstall::Win32Platform platform;
    return horavia::uninstall::runUninstallProgram(
        platform, instance, [](HWND owner, const std::string& text, const std::string& caption, UINT flags) {
            return MessageBoxA(owner, text.c_str(), caption.c_str(), flags);
        });
}
