#pragma once
// What a child process does as one of the two accounts (accounts_test.cpp), through the
// program's own code: posting as the entry form does, the On Screen report, deleting and
// marking a line from it, a restore, and the kill suite's steps ended part-way. Each returns
// whether it succeeded and, when not, the message the user would see (with what an open of
// the file says then, when that is not in it already).

#include <filesystem>
#include <string>
#include <vector>

#include "twoaccounts.h"

namespace horavia::test::steps {

inline constexpr const char* kEntryFile = "time01.hvt"; // the kill steps' entry file too
inline constexpr const char* kListFile = "clients.dat";

// A line of the fault suites: its writer and number, and whether it is marked.
struct Line {
    int writer = 0;
    int line = 0;
    bool marked = false;
};

// "9.1 9.2* 1.1": writer.line, a star when marked.
std::string describe(const std::vector<Line>& lines);

ChildResult post(const std::filesystem::path& folder, int writer, int line);
// The lines the On Screen report lists (all unmarked ones), described.
ChildResult report(const std::filesystem::path& folder);
ChildResult deleteLine(const std::filesystem::path& folder, int writer, int line);
ChildResult markLine(const std::filesystem::path& folder, int writer, int line);
ChildResult restore(const std::filesystem::path& archive, const std::filesystem::path& folder);

enum class KillAt {
    JournalInPlace, // a rewrite's journal is complete and the file about to change
    NoteInPlace,    // a post's note is written down and its line written, not yet flushed
};

// Kill step `step` of the kill suite (killsteps.h), ended with SIGKILL at that moment; it
// returns only when the step did not get there.
ChildResult killedIn(const std::filesystem::path& folder, int step, KillAt at);

} // namespace horavia::test::steps
