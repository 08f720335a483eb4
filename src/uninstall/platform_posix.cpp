/*
 * Carries out the uninstaller's system operations with POSIX calls and std::filesystem, and reads
 * /proc for the program's own path and for running processes. Programs are started through spawn,
 * which executes an argument list without a shell and learns over a pipe whether the start worked;
 * whole command lines are first cut up by splitCommandLine. deleteFile and removeFolder leave the
 * reason of a failure in m_lastFailure, so a caller has to ask for it before the next deletion
 * fails. INI files are read and edited through IniFile.
 */
#include "platform_posix.h"

#include "foldertree_posix.h"

#include "inifile.h"
#include "scripttext.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace horavia::uninstall {

namespace {

// Splits a command line into arguments the way a Windows program would: blanks separate,
// double quotes group. No shell sees the text.
std::vector<std::string> splitCommandLine(const std::string& line)
{
    std::vector<std::string> arguments;
    std::string current;
    bool quoted = false;
    // Tells "an argument has begun" apart from "no text yet", so that a pair of quotes gives an
    // empty argument while a run of blanks gives none: a, two blanks, "" and b become three
    // arguments, the second one empty.
    bool any = false;
    for (char c : line) {
        // Quotes are dropped and may stand inside an argument: /opt/"my app"/run is one argument,
        // /opt/my app/run. A quote that is not closed groups the rest of the line.
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any)
                arguments.push_back(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        arguments.push_back(current);
    return arguments;
}

// Starts a program in `folder`; the process id, or -1 when it could not be started. A detached
// program is reparented at once, so it never stays behind as a zombie.
pid_t spawn(const std::vector<std::string>& arguments, const std::string& folder, bool detached)
{
    if (arguments.empty())
        return -1;
    int report[2];
    // The pipe brings back the error of a failed start. A successful exec closes the write end
    // because of O_CLOEXEC, so the parent reads 0 bytes on success and an errno value on failure.
    if (pipe2(report, O_CLOEXEC) != 0)
        return -1;
    const pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return -1;
    }
    if (child == 0) {
        close(report[0]);
        if (detached) {
            // The program gets its own session and runs as a grandchild; the process in between
            // ends at once and is the one the parent reaps below.
            setsid();
            if (fork() != 0)
                _exit(0);
        }
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        // A folder that cannot be entered skips the exec, so the program does not start in the
        // wrong place. execvp returns only on failure, and both cases then report errno through
        // the pipe.
        if (folder.empty() || chdir(folder.c_str()) == 0)
            execvp(argv[0], argv.data());
        const int error = errno;
        [[maybe_unused]] ssize_t written = write(report[1], &error, sizeof error);
        _exit(127);
    }
    // The parent's own write end has to go first: while it is open, the read below would not see
    // the end of the pipe and would block after a successful start.
    close(report[1]);
    int error = 0;
    ssize_t got;
    do {
        got = read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (detached)
        waitpid(child, nullptr, 0);
    if (got > 0) {
        if (!detached)
            waitpid(child, nullptr, 0);
        return -1;
    }
    // For a detached start this is the id of the process in between, already reaped, and only says
    // that the start worked. Otherwise it is a child the caller has to wait for.
    return child;
}

std::string processFileName(const std::string& id)
{
    std::error_code error;
    std::string target = fs::read_symlink("/proc/" + id + "/exe", error).string();
    if (!error) {
        // Linux adds this mark to the link once the file has been unlinked: "/opt/app/tool
        // (deleted)" still has to give "tool".
        const std::string deleted = " (deleted)";
        if (target.size() > deleted.size() && target.ends_with(deleted))
            target.resize(target.size() - deleted.size());
        return fileNameOf(target);
    }
    // Processes of other users hide their executable; their first argument still names it.
    std::ifstream in("/proc/" + id + "/cmdline", std::ios::binary);
    std::string first;
    // The arguments in cmdline are separated by null bytes, so this reads the first one. An
    // unreadable or empty file leaves the name empty.
    std::getline(in, first, '\0');
    return fileNameOf(first);
}

// Folds ASCII letters only, whatever the locale; the bytes of other characters stay as they are.
std::string upper(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

} // namespace

std::string PosixPlatform::programPath()
{
    std::error_code error;
    return fs::read_symlink("/proc/self/exe", error).string();
}

std::string PosixPlatform::tempPath()
{
    std::error_code error;
    std::string path = fs::temp_directory_path(error).string();
    if (error)
        path = "/tmp";
    // Callers append a file name directly, so "/var/tmp" becomes "/var/tmp/".
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

bool PosixPlatform::fileExists(const std::string& path)
{
    std::error_code error;
    // The link itself is looked at, not its target: a dangling link counts as a file, while a link
    // to a folder is ruled out below.
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || !fs::exists(status))
        return false;
    return !fs::is_directory(status) && !(fs::is_symlink(status) && fs::is_directory(path, error));
}

bool PosixPlatform::folderExists(const std::string& path)
{
    std::error_code error;
    return !path.empty() && fs::is_directory(path, error);
}

bool PosixPlatform::copyFile(const std::string& from, const std::string& to)
{
    std::error_code error;
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
}

bool PosixPlatform::writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // The flush brings write errors to light before the result is taken; a file that could not be
    // opened gives false here too.
    return static_cast<bool>(out.flush());
}

void PosixPlatform::sleep(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::string PosixPlatform::profileString(const std::string& file, const std::string& section, const std::string& key)
{
    return IniFile::load(file).readString(section, key);
}

std::vector<std::string> PosixPlatform::profileKeys(const std::string& file, const std::string& section)
{
    return IniFile::load(file).readKeys(section);
}

bool PosixPlatform::shellOpen(const std::string& file, const std::string& parameters, const std::string& folder,
                              ShowMode)
{
    if (file.empty())
        return false;
    // An address goes to the desktop's opener, and the parameters are not used.
    if (file.find("://") != std::string::npos)
        return spawn({"xdg-open", file}, folder, true) > 0;
    std::vector<std::string> arguments = splitCommandLine(parameters);
    // A bare name is looked for in the working folder first, as the shell does.
    const std::string program = (file.find('/') == std::string::npos && fileExists(folder + "/" + file))
        ? "./" + file
        : file;
    // The program becomes argv[0]. "tool" present in "/opt/app" is started as "./tool", which
    // works because spawn changes the folder before the exec; a bare name not found there is
    // searched for in PATH.
    arguments.insert(arguments.begin(), program);
    return spawn(arguments, folder, true) > 0;
}

bool PosixPlatform::runAndWait(const std::string& commandLine, const std::string& folder, ShowMode)
{
    const pid_t child = spawn(splitCommandLine(commandLine), folder, false);
    if (child < 0)
        return false;
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    // True means that the program was started and has ended; its exit code is not looked at.
    return true;
}

bool PosixPlatform::startProgram(const std::string& program, const std::string& folder)
{
    return !program.empty() && spawn({program}, folder, true) > 0;
}

bool PosixPlatform::startHidden(const std::string& commandLine)
{
    const std::vector<std::string> arguments = splitCommandLine(commandLine);
    // Only a command line that is a single .bat path is handled as a batch file, and quotes keep a
    // path with blanks in one piece. Anything else is started detached in the current folder.
    if (arguments.size() != 1 || !equalsNoCase(fs::path(arguments[0]).extension().string(), ".bat"))
        return spawn(arguments, std::string(), true) > 0;
    // A batch file of "del /q name" lines: its deletions are carried out by a detached child, which
    // goes on after the program has ended, as the batch file would.
    std::ifstream in(arguments[0], std::ios::binary);
    if (!in)
        return false;
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) {
        // Batch files end their lines with CR LF; a CR left on the name would make unlink look for
        // another file.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The prefix is 7 characters long, and the rest of the line is the name as it stands: "del
        // /q /tmp/a b" deletes "/tmp/a b". Other lines are skipped.
        if (line.starts_with("del /q ") && line.size() > 7)
            names.push_back(line.substr(7));
    }
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        setsid();
        if (fork() == 0) {
            for (const std::string& name : names)
                unlink(name.c_str());
        }
        // Both the child and the grandchild end here, without running the exit handlers or
        // flushing the stream buffers they inherited from the parent.
        _exit(0);
    }
    // This reaps the first child only; the deletions may still be going on when the method
    // returns.
    waitpid(child, nullptr, 0);
    return true;
}

bool PosixPlatform::removeFont(const std::string&)
{
    return false;
}

bool PosixPlatform::unregisterServer(const std::string&)
{
    return false;
}

bool PosixPlatform::unregisterTypeLibrary(const std::string&)
{
    return false;
}

bool PosixPlatform::deleteRegistryValue(RegistryRoot, const std::string&, const std::string&)
{
    return false;
}

bool PosixPlatform::deleteRegistryKey(RegistryRoot, const std::string&)
{
    return false;
}

bool PosixPlatform::registryKeyExists(RegistryRoot, const std::string&)
{
    return false; // there is no registry here: nothing named in it is left behind
}

bool PosixPlatform::registryValueExists(RegistryRoot, const std::string&, const std::string&)
{
    return false;
}

bool PosixPlatform::deleteIniKey(const std::string& file, const std::string& section, const std::string& key)
{
    if (!fileExists(file))
        return false;
    bool read = false;
    IniFile ini = IniFile::load(file, &read);
    bool listed = false;
    for (const std::string& name : ini.readKeys(section))
        listed = listed || equalsNoCase(name, key);
    // Nothing is written unless the file was read, the key was listed and its removal worked;
    // otherwise an unread file could be replaced by an empty one.
    if (!read || !listed || !ini.removeKey(section, key))
        return false;
    // Written in place, so the file keeps its owner and permissions.
    std::ofstream out(file, std::ios::binary | std::ios::in | std::ios::trunc);
    out << ini.bytes();
    return static_cast<bool>(out.flush());
}

namespace {

FailureReason reasonOf(int code)
{
    switch (code) {
    case EBUSY:
    case ETXTBSY:
        return FailureReason::InUse;
    case EACCES:
    case EPERM:
    case EROFS:
        return FailureReason::AccessDenied;
    case ENOTEMPTY:
    // POSIX lets rmdir report a folder that is not empty with either of these two codes.
    case EEXIST:
        return FailureReason::NotEmpty;
    default:
        return FailureReason::Other;
    }
}

} // namespace

bool PosixPlatform::deleteFile(const std::string& path)
{
    if (unlink(path.c_str()) == 0)
        return true;
    // errno is read before another call can change it. A later success does not reset the reason,
    // so it has a meaning only after a false result.
    m_lastFailure = reasonOf(errno);
    return false;
}

bool PosixPlatform::removeFolder(const std::string& path)
{
    if (rmdir(path.c_str()) == 0)
        return true;
    m_lastFailure = reasonOf(errno);
    return false;
}

long PosixPlatform::FindProcessByExe(const std::string& executable)
{
    const std::string wanted = upper(fileNameOf(executable));
    if (wanted.empty())
        return -1; // kernel threads have no file name at all
    std::error_code error;
    long found = -1;
    for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const std::string id = it->path().filename().string();
        // Only the entries of /proc whose names are all digits are processes.
        if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const long pid = std::strtol(id.c_str(), nullptr, 10);
        // The lowest id wins, whatever order the folder is listed in. Comparing the ids first
        // saves looking up processes that could not win.
        if ((found == -1 || pid < found) && upper(processFileName(id)) == wanted)
            found = pid;
    }
    return found;
}

// Takes the -1 of FindProcessByExe without effect. The test for a positive id matters because kill
// reads 0 and negative numbers as whole groups of processes.
void PosixPlatform::EndProcess(long processId)
{
    // A POSIX process cannot be given another's exit code; it is ended at once, as terminating does.
    if (processId > 0)
        kill(static_cast<pid_t>(processId), SIGKILL);
}

void PosixPlatform::DeleteFolderTree(const std::string& path)
{
    deleteFolderTreePosix(path, m_treeEntryHook);
}

void PosixPlatform::RestartSystem()
{
    spawn({"systemctl", "reboot"}, std::string(), true);
}

} // namespace horavia::uninstall
