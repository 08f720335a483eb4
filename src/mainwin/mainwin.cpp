/*
 * Supplies the main window's caption and help texts, and reads and writes one on/off option kept
 * in the installation folder. The caption is put together from the version numbers the build
 * passes in, while the help rows are a fixed table. The option is read here by scanning the
 * settings file line by line, but written through writeInstallationSetting, so the key
 * "ExactNameOnly" and the values "1" and "0" must stay the same in both functions.
 */
#include "mainwin.h"

#include <fstream>

#include "records/installationfile.h"
#include "records/installationsettings.h"
#include "records/text.h"

#ifndef HORAVIA_VERSION_MAJOR
#error "the build passes the program version"
#endif

namespace horavia {

std::string VersionText(int major, int minor, int revision)
{
    // The numbers are not padded: 2, 0 and 13 give seven spaces and then "v2.0.13".
    return "       v" + std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(revision);
}

std::string programVersionText()
{
    return VersionText(HORAVIA_VERSION_MAJOR, HORAVIA_VERSION_MINOR, HORAVIA_VERSION_PATCH);
}

std::string MainCaption(const std::string& versionText)
{
    // The version text brings its own seven leading spaces, so eight separate the name from the
    // "v".
    return "Horavia " + versionText;
}

const std::vector<HelpLine>& HelpLines()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned reference. Rows stand in display order, and one with an empty heading continues the
    // topic above it, so moving a row can detach its continuation.
    static const std::vector<HelpLine> lines = {
        {"Date (ddmmyyyy)",
         "Program will automatically return current system date. A different date may be selected. If there is a "
         "problem with system date, change Regional Settings (in Control Panel) to English (British)."},
        {"Employee",
         "Names of employees. If there are a large number, enter with surname first as combo box will "
         "alphabetically sort."},
        {"",
         "If an employee leaves and you wish to delete them, simply change their name to GONE or NOT USED. Never "
         "change their name to that of a new employee. Similar considerations apply to clients, categories and "
         "jobs.",
         HelpStyle::BoldText},
        {"",
         "To avoid confusion, if you are using Horavia in a network environment (see below) ensure that all users "
         "are writing to the same location before setting up employees, clients and categories."},
        {"Client/Dept",
         "Names of clients or departments to whom time is charged. You may wish to set up holidays, sick leave and "
         "other such items as clients in order to keep track of time lost."},
        {"Category",
         "Example: - Accountancy Firm - Auditing, Accountancy, Taxation, Bookkeeping, Secretarial, Non Chargeable, "
         "General."},
        {"", "If you do not wish to use categories, then just set up one called ALL."},
        {"Job", "Example: - Accountancy Firm - Accts y/e 31/12/03, VAT J/F 04"},
        {"", "Alternatively, a job number may be entered."},
        {"Comment", "A small note to remind you what the time was spent on."},
        {"Hours", "These can be entered to any number of decimal places. Correct errors by entering negatives."},
        {"Next",
         "Save details in current memory and view hours total until you are ready to save your daily timesheet. "
         "Only entries which have been saved to current memory will save to disk.",
         HelpStyle::ButtonHeading},
        {"Post Timesheet",
         "A number of machines in a network environment can save to the one location. To ensure that they all "
         "default to the one location, change the icon properties (by right clicking on the icon) and specify the "
         "START IN directory as being the same location for each computer.",
         HelpStyle::ButtonHeading},
        {"Customising",
         "When (on an employee's computer) in Timesheet Entry, with that employee selected, hitting F8 will "
         "personalise that employee's computer. They will then be unable to select or view other employees' "
         "details.",
         HelpStyle::BoldHeading},
        {"Deleting an entry", "In Reports, click on an entry and hit the Delete key"},
    };
    return lines;
}

bool loadExactNameOnly(const std::filesystem::path& installationFolder)
{
    // A file that cannot be opened makes the first getline fail, which gives the same false as a
    // file without the key.
    std::ifstream in(installationFolder / kSettingsFile);
    std::string line;
    while (std::getline(in, line)) {
        // getline removes only the line feed, so a file with CR LF endings read untranslated would
        // leave a carriage return after the value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto equals = line.find('=');
        // The first line with this key decides, whatever section it stands in. The key must match
        // in case, and only "1" means on: "ExactNameOnly = 1" gives true, "ExactNameOnly=yes"
        // gives false.
        if (equals != std::string::npos && trimSpaces(line.substr(0, equals)) == "ExactNameOnly")
            return trimSpaces(line.substr(equals + 1)) == "1";
    }
    return false;
}

bool storeExactNameOnly(const std::filesystem::path& installationFolder, bool on, std::string* error)
{
    // Only its own line changes, so the file is always the old setting or the new one and the
    // other settings kept there (the export's folder) stay.
    const FileStatus status =
        writeInstallationSetting(installationFolder, "Reports", "ExactNameOnly", on ? "1" : "0", error);
    // The caller may pass no error string, and a reason already in it is kept.
    if (status == FileStatus::InUse && error && error->empty())
        *error = "another instance of the program is using it";
    // InUse and Failed both come back as false; only the error text tells them apart.
    return status == FileStatus::Ok;
}

} // namespace horavia
