#pragma once
// Tying this machine to one employee with F8 in an entry form's employee chooser.

#include <filesystem>
#include <string>
#include <string_view>

#include "records/programstate.h"

namespace horavia {

constexpr int kKeyF8 = 119;

enum class PersonaliseOutcome {
    Ignored,      // not F8, already personalised, or no employee chosen
    Personalised, // "employee.dat" written, PersonalisedEmployee set
    Failed,       // "employee.dat" could not be written; the machine stays as it was
};

struct PersonaliseResult {
    PersonaliseOutcome outcome = PersonaliseOutcome::Ignored;
    std::string error; // what went wrong, when Failed
};

// Where "employee.dat" is kept for this installation.
std::filesystem::path personalisationFile(const ProgramState& state);

// Writes "employee.dat" first and sets PersonalisedEmployee only once it is written.
PersonaliseResult PersonaliseMachine(ProgramState& state, int keyCode, std::string_view employeeItem);

} // namespace horavia
