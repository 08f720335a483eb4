#pragma once
// Two real user accounts and the group they share, as an office sets them up, and a way to
// run a piece of the program's own code as one of them in a child process.
//
// The accounts are made once (with groupadd/useradd, which needs root) and kept for the next
// run, as system accounts without a home or a login (userdel hvtest1; userdel hvtest2;
// groupdel hvtestg removes them): each has its own primary group, as useradd gives it, and
// the shared group beside it, so a file an account creates gets its own group unless the
// folder hands down another.
// The children are forks of the test itself, so no program file has to be readable by the
// accounts; only the folders they work in must be reachable.

#include <functional>
#include <string>

#include <sys/types.h>

namespace horavia::test {

struct Account {
    std::string name;
    uid_t uid = 0;
    gid_t group = 0; // its primary group
};

struct TwoAccounts {
    Account a, b;
    std::string sharedName;
    gid_t shared = 0;
};

// The accounts "hvtest1" and "hvtest2" in the group "hvtestg", made when missing; nullptr
// with `why` set when they cannot be had (not root, no useradd).
const TwoAccounts* sharingAccounts(std::string& why);

// What a child reported: `ok` and a text (the failure's message, or what it read).
struct ChildResult {
    bool ok = false;
    std::string text;
};

// How a child ended: its result, or the signal that ended it (then `result` is empty).
struct ChildEnd {
    ChildResult result;
    int signal = 0;
};

// Runs `work` in a child process that is `who` (its primary group, the shared group beside
// it) with the file mode mask `mask`, and waits for it.
ChildEnd runAs(const Account& who, gid_t shared, mode_t mask, const std::function<ChildResult()>& work);

} // namespace horavia::test
