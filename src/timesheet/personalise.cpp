#include "personalise.h"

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

} // namespace horavia
