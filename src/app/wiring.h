#pragma once
// How the program's windows reach each other: the main frame's menu commands and the entry
// forms' "Add/Amend" buttons, all going through the frame.

#include <functional>

#include "mainwin/forms/mainwindow.h"

namespace horavia {

// `frame` gives the main frame at the moment a command runs (it is rebuilt by Refresh).
MainCommands wireProgram(std::function<Shell&()> frame);

} // namespace horavia
