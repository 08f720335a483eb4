/*
 * Exercises the F8 step that ties a machine to one employee, calling PersonaliseMachine directly
 * with no form around it. Given a program folder, a key and a chosen list item, the call either
 * writes employee.dat and then fills the state, or leaves both as they were. The tests cover the
 * written record, the ignored calls and a failed write.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "records/itemtext.h"
#include "tempdir.h"
#include "timesheet/personalise.h"

using namespace horavia;

TEST(PersonaliseMachine, F8WritesTheFortyByteRecordThenSetsTheEmployee)
{
    test::TempDir programFolder;
    programFolder.writeFile("employee.dat", std::string(80, 'x')); // an old, longer file goes first
    ProgramState state;
    state.ProgramFolder = programFolder.path();

    const PersonaliseResult r = PersonaliseMachine(state, kKeyF8, ItemText("Murphy1", 4));
    ASSERT_EQ(r.outcome, PersonaliseOutcome::Personalised);
    // The name is padded to 30 bytes and ten NULs follow: 7 + 23 + 10 = 40, so nothing of the old
    // 80 bytes may remain.
    EXPECT_EQ(programFolder.readFile("employee.dat"), "Murphy1" + std::string(23, ' ') + std::string(10, '\0'));
    EXPECT_EQ(state.PersonalisedEmployee, "Murphy1" + std::string(23, ' '));
    // The machine's own file, with nothing beside it the uninstall would not know.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(programFolder.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"employee.dat"});
}

TEST(PersonaliseMachine, IgnoredUnlessF8WithAnEmployeeOnAFreeMachine)
{
    test::TempDir programFolder;
    struct Case {
        const char* name;
        int key;
        std::string item;
        std::optional<std::string> personalised;
    };
    const Case cases[] = {
        {"another key", 118, ItemText("Murphy", 1), std::nullopt},
        {"no employee chosen", kKeyF8, "", std::nullopt},
        {"already personalised", kKeyF8, ItemText("Murphy", 1), "Byrne"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramState state;
        state.ProgramFolder = programFolder.path();
        state.PersonalisedEmployee = c.personalised;
        EXPECT_EQ(PersonaliseMachine(state, c.key, c.item).outcome, PersonaliseOutcome::Ignored);
        EXPECT_EQ(state.PersonalisedEmployee, c.personalised);
        // The cases share one folder, so a file written by one of them would also show up in the
        // later ones.
        EXPECT_FALSE(std::filesystem::exists(programFolder / "employee.dat"));
    }
}

TEST(PersonaliseMachine, AFolderThatCannotBeWrittenLeavesTheMachineFree)
{
    test::TempDir programFolder;
    ProgramState state;
    // Nothing creates this subfolder, so the write fails while the state is still empty.
    state.ProgramFolder = programFolder.path() / "missing";
    const PersonaliseResult r = PersonaliseMachine(state, kKeyF8, ItemText("Murphy", 1));
    EXPECT_EQ(r.outcome, PersonaliseOutcome::Failed);
    EXPECT_FALSE(r.error.empty());
    EXPECT_FALSE(state.PersonalisedEmployee.has_value());
}
