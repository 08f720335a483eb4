/*
 * Turns the server settings text into a ServerSettings and back, and a ServerSettings into the
 * keyword/value pairs for libpq. Reading loads the file whole and hands its text to the parser,
 * which starts from the struct's defaults and overwrites what the lines name. The result has three
 * states: settings, an error, or neither when there is no file, so a caller has to look at the
 * error before it takes missing settings to mean a folder. Writing formats the text first and then
 * puts it in the file in one go.
 */
#include "serversettings.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "records/text.h"

namespace horavia::store {

namespace {

// The name goes unquoted into the search_path option, where a space, comma or capital would change
// its meaning. PostgreSQL cuts identifiers at 63 bytes by default, so a longer name could end up
// meaning another schema.
bool plainIdentifier(const std::string& s)
{
    if (s.empty() || s.size() > 63)
        return false;
    for (const char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    // The empty string was refused above, so front() has a character to look at. "2024data" is
    // refused, "_2024" passes.
    return !(s.front() >= '0' && s.front() <= '9');
}

} // namespace

std::vector<std::pair<std::string, std::string>> ServerSettings::connectionParameters() const
{
    std::vector<std::pair<std::string, std::string>> p;
    if (!host.empty())
        p.emplace_back("host", host);
    if (!port.empty())
        p.emplace_back("port", port);
    p.emplace_back("dbname", database);
    if (!user.empty())
        p.emplace_back("user", user);
    // An sslmode named in the file wins, even a weaker one over a network. Without one,
    // "db.office.example" gets "require", while "/tmp" or an empty host sends no sslmode at all.
    if (!sslmode.empty())
        p.emplace_back("sslmode", sslmode);
    else if (!localSocket())
        p.emplace_back("sslmode", "require");
    // The schema is checked to be a plain identifier when the file is read.
    p.emplace_back("options", "-c search_path=" + schema);
    p.emplace_back("application_name", "horavia");
    // libpq counts this in seconds.
    p.emplace_back("connect_timeout", "10");
    return p;
}

SettingsRead parseServerSettings(std::string_view text)
{
    SettingsRead read;
    ServerSettings s;
    std::istringstream in{std::string(text)};
    std::string line;
    int lineNo = 0;
    // Gives back `read` with its settings still empty, because they are filled in only after the
    // last check; a refused file never yields half-read settings.
    auto refuse = [&](const std::string& why) {
        read.error = std::string(kServerSettingsFile) + ", line " + std::to_string(lineNo) + ": " + why;
        return read;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        // The file is read in binary mode, so a Windows line end leaves its carriage return on the
        // line.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string bare = trimSpaces(line);
        if (bare.empty() || bare.front() == '#')
            continue;
        // The first "=" splits the line, so a value may hold further ones. A "#" after the value
        // is part of it, and a key given twice keeps its last value.
        const auto eq = bare.find('=');
        if (eq == std::string::npos)
            return refuse("expected \"key = value\"");
        const std::string key = trimSpaces(bare.substr(0, eq));
        const std::string value = trimSpaces(bare.substr(eq + 1));
        if (key == "host")
            s.host = value;
        else if (key == "port")
            s.port = value;
        else if (key == "database")
            s.database = value;
        else if (key == "user")
            s.user = value;
        else if (key == "sslmode")
            s.sslmode = value;
        else if (key == "schema")
            s.schema = value;
        else if (key == "password")
            return refuse("a password is never kept here; put it in the PostgreSQL password file (.pgpass)");
        else
            return refuse("unknown setting \"" + key + "\"");
    }
    static const char* const modes[] = {"disable", "allow", "prefer", "require", "verify-ca", "verify-full"};
    if (!s.sslmode.empty() && std::find(std::begin(modes), std::end(modes), s.sslmode) == std::end(modes))
        return refuse("sslmode must be one of disable, allow, prefer, require, verify-ca, verify-full");
    // A missing schema or database line keeps its default of "horavia"; a line such as "database
    // =" empties it and is refused.
    if (!plainIdentifier(s.schema))
        return refuse("schema must be a plain lower-case name");
    if (s.database.empty())
        return refuse("no database named");
    read.settings = std::move(s);
    return read;
}

std::string formatServerSettings(const ServerSettings& s)
{
    std::string out = "# Horavia: this office's data is on a PostgreSQL server. The password is not kept\n"
                      "# here but in the PostgreSQL password file (.pgpass) of each user.\n";
    // Empty values are left out, and the parser then leaves host, port, user and sslmode empty
    // again.
    auto add = [&out](const char* key, const std::string& value) {
        if (!value.empty())
            out += std::string(key) + " = " + value + "\n";
    };
    add("host", s.host);
    add("port", s.port);
    add("database", s.database);
    add("user", s.user);
    add("sslmode", s.sslmode);
    if (s.schema != "horavia")
        add("schema", s.schema);
    return out;
}

SettingsRead readServerSettings(const std::filesystem::path& dataFolder)
{
    const std::filesystem::path file = dataFolder / kServerSettingsFile;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return {};
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    // Inserting a buffer that yields no characters sets the stream's failbit, so an empty file is
    // reported here as well.
    if (!in || !(text << in.rdbuf())) {
        SettingsRead read;
        read.error = file.string() + ": cannot be read";
        return read;
    }
    return parseServerSettings(text.str());
}

bool writeServerSettings(const std::filesystem::path& dataFolder, const ServerSettings& settings, std::string& error)
{
    const std::filesystem::path file = dataFolder / kServerSettingsFile;
    const std::string text = formatServerSettings(settings);
    std::FILE* f = std::fopen(file.string().c_str(), "wb");
    if (!f) {
        error = file.string() + ": cannot be written";
        return false;
    }
    // fwrite may only fill the buffer, and a full disk can show up as late as the flush or the
    // close, so all three results count. The close stands apart so that it runs after a failed
    // write too.
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0;
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        error = file.string() + ": cannot be written";
        return false;
    }
    return true;
}

} // namespace horavia::store
