/*
 * Recognises the move command among the program's arguments, reads and parses the settings file,
 * runs moveFolderToServer and turns its outcome into an exit code.
 */
#include "movecommand.h"

#include <fstream>
#include <sstream>

#include "move.h"

namespace horavia::store {

std::optional<int> runCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    if (arguments.size() < 2 || arguments[1] != "--move-to-server")
        return std::nullopt;
    if (arguments.size() != 4) {
        err << "usage: " << arguments[0] << " --move-to-server <data folder> <server settings file>\n";
        return 2;
    }
    std::ifstream in(arguments[3], std::ios::binary);
    std::ostringstream text;
    // Inserting an empty buffer sets the stream's fail bit, so an empty settings file is also
    // reported here as one that cannot be read.
    if (!in || !(text << in.rdbuf())) {
        err << arguments[3] << ": cannot be read\n";
        return 2;
    }
    const SettingsRead read = parseServerSettings(text.str());
    if (!read.settings) {
        err << arguments[3] << ": " << read.error << "\n";
        return 2;
    }
    const MoveResult moved = moveFolderToServer(arguments[2], *read.settings);
    (moved.status.ok() ? out : err) << moveReport(moved);
    return moved.status.ok() ? 0 : 1;
}

} // namespace horavia::store
