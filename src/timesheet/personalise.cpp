#include "personalise.h"

#include "records/formhelpers.h"
#include "records/recordfile.h"
#include "records/installationfile.h"
#include "records/records.h"
#include "records/text.h"

namespace horavia {

std::filesystem::path personalisationFile(const ProgramState& state)
{
    return installationFolder(state) / "employee.dat";
}

PersonaliseResult PersonaliseMachine(ProgramState& state, int keyCode, std::string_view employeeItem)
{
    if (keyCode != kKeyF8 || state.PersonalisedEmployee || trimSpaces(employeeItem).empty())
        return {};

    // The file is named by its full path, so the data folder stays the current directory. It is
    // replaced whole: it is the old one (empty) or the new record, never a torn record.
    EmployeeRecord record;
    record.Name = leftChars(employeeItem, kNameWidth);
    std::string error;
    const FileStatus status = replaceInstallationFile(personalisationFile(state), encode(record), &error);
    if (status == FileStatus::InUse)
        return {PersonaliseOutcome::Failed, "The file is being used by another program."};
    if (status != FileStatus::Ok)
        return {PersonaliseOutcome::Failed, error};

    state.PersonalisedEmployee = record.Name + std::string(kNameWidth - textLength(record.Name), ' ');
    return {PersonaliseOutcome::Personalised, {}};
}

PersonaliseResult MakeMachineShared(ProgramState& state)
{
    // Emptied rather than removed: an empty file reads as a shared machine, and it is replaced
    // whole like every write of this file.
    const std::filesystem::path file = personalisationFile(state);
    std::string error;
    const FileStatus status = replaceInstallationFile(file, {}, &error);
    if (status == FileStatus::InUse)
        return {PersonaliseOutcome::Failed, displayPath(file) + " is being used by another program."};
    if (status != FileStatus::Ok)
        return {PersonaliseOutcome::Failed, displayPath(file) + ": " + error};
    state.PersonalisedEmployee.reset();
    return {PersonaliseOutcome::Personalised, {}};
}

std::string personaliseQuestion(std::string_view employeeName)
{
    const std::string name(trimSpaces(employeeName));
    return "Personalise this machine to " + name + "?\n\nOnly " + name +
           " can then be chosen here, and the reports are not available on this machine. The About box can make "
           "the machine shared again.";
}

std::string sharedAgainQuestion(std::string_view employeeName)
{
    return "This machine is personalised to " + trimSpaces(employeeName) +
           ".\n\nMake it shared again, so that every employee can be chosen and the reports are available?";
}

} // namespace horavia
