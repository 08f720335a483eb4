// The uninstall script reader and the whole removal run on arbitrary script bytes, against a
// platform that only records what it was asked to do: no crash, no hang, and every key
// listed can be read and removed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "inifile.h"
#include "recordingplatform.h"
#include "scripttext.h"
#include "uninstaller.h"

using namespace horavia::uninstall;

namespace {

const char* const kSections[] = {"General",       "Messages",       "ExecBeforeUninstall", "Fonts",
                                 "ActiveX",       "TypeLibrary",    "RegistryValues",      "RegistryKeys",
                                 "INIValues",     "Files",          "Folders",             "ExecAfterUninstall"};

// Reads the script parsed once: the recording platform parses it on every look-up, which
// would make each run a hundred times slower.
class ParsedScriptPlatform : public test::RecordingPlatform {
public:
    explicit ParsedScriptPlatform(const std::string& script) : m_ini(script) {}
    std::string profileString(const std::string& file, const std::string& section, const std::string& key) override
    {
        return scripts.count(file) ? m_ini.readString(section, key) : std::string();
    }
    std::vector<std::string> profileKeys(const std::string& file, const std::string& section) override
    {
        return scripts.count(file) ? m_ini.readKeys(section) : std::vector<std::string>();
    }

private:
    IniFile m_ini;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string script(reinterpret_cast<const char*>(data), size);

    IniFile ini(script);
    for (const char* section : kSections) {
        std::size_t listed = 0;
        for (const std::string& key : ini.readKeys(section)) {
            listed += key.size() + 1;
            const std::string value = ini.readString(section, key);
            if (value.size() >= kValueBufferSize)
                std::abort();
            SplitFields(value);
            parseFlag(value);
            ExpandMessage(value);
            folderOf(value);
            fileNameOf(value);
        }
        if (listed > kKeyListBufferSize)
            std::abort();
    }
    IniFile edited(script);
    for (const std::string& key : edited.readKeys("Files"))
        edited.removeKey("Files", key);

    // The run itself; every question is answered Yes.
    ParsedScriptPlatform platform(script);
    platform.setScript("C:\\Temp\\QVUninstall.ini", script);
    test::ScriptedUi ui;
    Uninstaller uninstaller(platform, ui);
    const StartUp start = uninstaller.startUp();
    if (start.showWindow)
        uninstaller.runRemoval(start.prefix);
    return 0;
}
