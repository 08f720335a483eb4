#pragma once
// The program's command line for the administrator: moving a data folder onto a server without
// opening a window.
//
//     horavia --move-to-server <data folder> <server settings file>
//
// The settings file is written as horavia-server.conf would be (serversettings.h); after the
// move the data folder holds a copy of it.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace horavia::store {

// The exit code when the arguments are this command (0: moved; 1: not moved; 2: wrong use),
// nothing when they are not (the program then starts as usual).
std::optional<int> runCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

} // namespace horavia::store
