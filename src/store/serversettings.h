#pragma once
// The server settings file: a data folder that holds it is served from the database it names.
// Plain text, one "key = value" a line, "#" starts a comment:
//
//     # Horavia: this office's data is on a PostgreSQL server
//     host = db.office.example
//     port = 5432
//     database = horavia
//     user = horavia_app
//     sslmode = verify-full
//
// Never a password: libpq finds it in its own password file (PGPASSFILE, ~/.pgpass, or
// %APPDATA%\postgresql\pgpass.conf). A host that is not a local socket folder needs TLS
// (sslmode require or stronger) unless the file names another sslmode itself.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace horavia::store {

inline constexpr const char* kServerSettingsFile = "horavia-server.conf";

struct ServerSettings {
    std::string host;     // a name or address; a path (starting with "/") is a local socket folder
    std::string port;     // empty: libpq's default
    std::string database = "horavia";
    std::string user;     // empty: libpq's default (the account's name)
    std::string sslmode;  // empty: "require" over a network, libpq's own choice on a local socket
    std::string schema = "horavia";

    bool localSocket() const { return host.empty() || host.front() == '/'; }
    // The keyword/value pairs handed to libpq (PQconnectdbParams), nothing taken from a string
    // that could carry other keywords.
    std::vector<std::pair<std::string, std::string>> connectionParameters() const;
};

struct SettingsRead {
    std::optional<ServerSettings> settings; // nothing: no settings file (the folder engine)
    std::string error;                      // a file that is there but cannot be used
};
SettingsRead readServerSettings(const std::filesystem::path& dataFolder);
// Parses the text of a settings file; `error` names the first line it cannot take.
SettingsRead parseServerSettings(std::string_view text);
std::string formatServerSettings(const ServerSettings& settings);
// Written whole beside the data; false with `error` set on failure.
bool writeServerSettings(const std::filesystem::path& dataFolder, const ServerSettings& settings, std::string& error);

} // namespace horavia::store
