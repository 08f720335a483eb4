/*
 * Prepares two system accounts in one shared group and runs a function as either of them in a
 * forked child. sharingAccounts creates what is missing, remembers success for the rest of the
 * process and hands out a pointer to its own static record. runAs takes an account and the group
 * from that record, switches the child to them and brings the outcome back through a pipe. Both
 * need root: one to make accounts, the other to change identity.
 */
#include "twoaccounts.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace horavia::test {

namespace {

constexpr const char* kGroup = "hvtestg";
constexpr const char* kUsers[] = {"hvtest1", "hvtest2"};

bool quietly(const std::string& command)
{
    // The output is dropped because a failed attempt is expected while another process holds the
    // account files; the callers look the name up again.
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Another test process may be making the same account at this moment (ctest runs cases in
// parallel), and useradd refuses while another holds the account files: whoever comes
// second finds the account there, or tries again.
bool ensureGroup(const char* name)
{
    // Fifty tries with 40 ms after each failure give about 2 seconds, plus the time of the
    // commands. A successful command is confirmed by the lookup of the next pass.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (::getgrnam(name))
            return true;
        if (!quietly(std::string("groupadd -f ") + name))
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    return ::getgrnam(name) != nullptr;
}

bool ensureUser(const char* name)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (::getpwnam(name))
            return true;
        // No home, no login, a primary group of its own, the shared group beside it.
        if (!quietly(std::string("useradd --system -M -U -s /usr/sbin/nologin -G ") + kGroup + " " + name))
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    // The last try may have made the account after its own lookup, so look once more.
    return ::getpwnam(name) != nullptr;
}

Account accountOf(const char* name)
{
    // Call only after ensureUser has succeeded, since the lookup result is used without a test.
    // The values are copied because later lookups may overwrite the record.
    const passwd* pw = ::getpwnam(name);
    return {name, pw->pw_uid, pw->pw_gid};
}

} // namespace

const TwoAccounts* sharingAccounts(std::string& why)
{
    if (::geteuid() != 0) {
        why = "not run: needs root to create two accounts";
        return nullptr;
    }
    static TwoAccounts made;
    // Set only after every step has succeeded, so a failed call is tried again in full by the next
    // one.
    static bool ready = false;
    if (ready)
        return &made;
    if (!ensureGroup(kGroup)) {
        why = std::string("groupadd could not make the group ") + kGroup;
        return nullptr;
    }
    for (const char* user : kUsers)
        if (!ensureUser(user)) {
            why = std::string("useradd could not make the account ") + user;
            return nullptr;
        }
    made.a = accountOf(kUsers[0]);
    made.b = accountOf(kUsers[1]);
    made.sharedName = kGroup;
    made.shared = ::getgrnam(kGroup)->gr_gid;
    // With the shared group as primary group, new files would get it anyway, and a test could not
    // tell whether the folder handed it down.
    if (made.a.group == made.shared || made.b.group == made.shared) {
        why = "the test accounts must have primary groups of their own";
        return nullptr;
    }
    ready = true;
    return &made;
}

ChildEnd runAs(const Account& who, gid_t shared, mode_t mask, const std::function<ChildResult()>& work)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {{false, std::string("pipe: ") + std::strerror(errno)}, 0};
    // The child inherits unwritten stdio buffers; emptied here, they cannot be printed a second
    // time by the child.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::umask(mask);
        ChildResult r;
        // The user id goes last, because without root the groups could no longer be changed. Real,
        // effective and saved ids are all set, so the work cannot switch back.
        if (::setgroups(1, &shared) != 0 || ::setresgid(who.group, who.group, who.group) != 0 ||
            ::setresuid(who.uid, who.uid, who.uid) != 0) {
            r.text = "could not become " + who.name + ": " + std::strerror(errno);
        } else {
            try {
                r = work();
            } catch (const std::exception& e) {
                r = {false, std::string("exception: ") + e.what()};
            }
        }
        // One digit for ok, then the text: a success that read "abc" travels as "1abc".
        const std::string out = (r.ok ? "1" : "0") + r.text;
        std::size_t at = 0;
        while (at < out.size()) {
            const ssize_t n = ::write(fds[1], out.data() + at, out.size() - at);
            if (n <= 0)
                break;
            at += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return {{false, std::string("fork: ") + std::strerror(errno)}, 0};
    }
    std::string out;
    char buffer[4096];
    // Read to the end before waiting: a text larger than the pipe holds would block the child
    // while the parent waited for it. The end comes only because the parent has closed its own
    // copy of the write end.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ChildEnd end;
    // A signal takes precedence over any text that arrived, and the result then stays empty.
    if (WIFSIGNALED(status))
        end.signal = WTERMSIG(status);
    else if (!out.empty())
        end.result = {out[0] == '1', out.substr(1)};
    else
        end.result = {false, "the child ended without a word"};
    return end;
}

} // namespace horavia::test
