#pragma once
// The uninstaller's Windows window: UninstallWindow with its progress bar PB1, and message boxes through a
// function that is MessageBoxA in the program and a scripted answer in tests.

#include "platform.h"

#include <windows.h>

#include <functional>
#include <string>

namespace horavia::uninstall {

using MessageBoxFunction = std::function<int(HWND owner, const std::string& text, const std::string& caption,
                                             UINT flags)>;

// The whole program: start-up, then (when the start-up says so) the window and the removal.
// Returns the process exit code.
int runUninstallProgram(Platform& platform, HINSTANCE instance, const MessageBoxFunction& messageBox);

} // namespace horavia::uninstall
