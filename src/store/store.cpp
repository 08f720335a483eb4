/*
 * Chooses the engine for a data folder from what its settings file says. A server store is handed
 * out only once it has connected, and every failure gives a null store with the reason in the
 * status.
 */
#include "store.h"

#include "folderstore.h"
#include "serversettings.h"
#ifdef HORAVIA_HAVE_POSTGRES
#include "postgres/serverstore.h"
#endif

namespace horavia::store {

Opened openStore(const std::filesystem::path& dataFolder)
{
    const SettingsRead read = readServerSettings(dataFolder);
    // Tested before the settings: an unusable file has none either, and would otherwise open the
    // folder.
    if (!read.error.empty())
        return {nullptr, Status::failed(read.error)};
    if (!read.settings)
        return {std::make_unique<FolderStore>(dataFolder), {}};
#ifdef HORAVIA_HAVE_POSTGRES
    auto server = std::make_unique<ServerStore>(*read.settings);
    std::string error;
    if (!server->connect(error))
        return {nullptr, Status::failed(error)};
    return {std::move(server), {}};
#else
    // Never the folder's files instead: they are no longer the office's data.
    return {nullptr, Status::failed("This data folder is served from a PostgreSQL server (" +
                                    std::string(kServerSettingsFile) + "), which this build of the program cannot use.")};
#endif
}

} // namespace horavia::store
