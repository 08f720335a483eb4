#include "personalise.h"

#include <system_error>

#include "records/formhelpers.h"
#include "records/recordfile.h"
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

    // The file is named by its full path, so the data folder stays the current directory.
    const std::filesystem::path file = personalisationFile(state);
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) > 0) {
        std::filesystem::remove(file, ec);
        if (ec)
            return {PersonaliseOutcome::Failed, ec.message()};
    }

    EmployeeRecord record;
    record.Name = leftChars(employeeItem, kNameWidth);
    TypedRecordFile<EmployeeRecord> f;
    const FileStatus status = f.open(file);
    if (status == FileStatus::InUse)
        return {PersonaliseOutcome::Failed, "The file is being used by another program."};
    if (status != FileStatus::Ok)
        return {PersonaliseOutcome::Failed, f.lastError()};
    if (!f.write(1, record) || !f.close()) {
        std::string error = f.lastError();
        f.close();
        // A torn record must not personalise the machine at the next start.
        std::filesystem::remove(file, ec);
        return {PersonaliseOutcome::Failed, error};
    }

    state.PersonalisedEmployee = record.Name + std::string(kNameWidth - textLength(record.Name), ' ');
    return {PersonaliseOutcome::Personalised, {}};
}

PersonaliseResult MakeMachineShared(ProgramState& state)
{
    const std::filesystem::path file = personalisationFile(state);
    std::error_code ec;
    std::filesystem::remove(file, ec);
    if (ec)
        return {PersonaliseOutcome::Failed, displayPath(file) + ": " + ec.message()};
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
