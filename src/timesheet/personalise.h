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

// The way back: "employee.dat" is removed (a missing file personalises nothing) and
// PersonalisedEmployee cleared once it is gone. Failed, with the reason, when the file
// stays; the machine then stays personalised.
PersonaliseResult MakeMachineShared(ProgramState& state);

// The questions asked before either change, naming the employee.
std::string personaliseQuestion(std::string_view employeeName);
std::string sharedAgainQuestion(std::string_view employeeName);
inline constexpr const char* kSharedAgainText = "The Horavia program is now shared on this machine.";

} // namespace horavia
