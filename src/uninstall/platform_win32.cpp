/*
 * Carries out the uninstaller's system operations with the ANSI functions of Win32. File, folder
 * and registry deletions turn the system's error code into a reason through reasonOf and keep it
 * in m_lastFailure for lastFailure. Unregistering a component takes two processes:
 * unregisterServer starts a helper, by default this same program, which runs unregisterServerHere
 * and answers with its exit code. INI keys are listed by the profile functions but removed by
 * editing the file's bytes through IniFile, with the system's profile writer as the fallback.
 */
#include "platform_win32.h"

#include "foldertree_win32.h"

#include "inifile.h"
#include "scripttext.h"

#include <windows.h>
#include <oleauto.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstring>

namespace horavia::uninstall {

namespace {

HKEY rootKey(RegistryRoot root)
{
    switch (root) {
    case RegistryRoot::ClassesRoot:
        return HKEY_CLASSES_ROOT;
    case RegistryRoot::CurrentUser:
        return HKEY_CURRENT_USER;
    case RegistryRoot::LocalMachine:
        return HKEY_LOCAL_MACHINE;
    case RegistryRoot::Users:
        return HKEY_USERS;
    }
    // Reached only by a value outside the enumeration.
    return HKEY_CURRENT_USER;
}

// The profile functions look for a bare file name in the Windows folder; the uninstaller's own
// script is always named with its folder (or relative to the working folder), so it is made absolute.
std::string absolutePath(const std::string& path)
{
    char buffer[MAX_PATH];
    // When the buffer is too small the function returns the size it needs, so the test below
    // accepts a whole path only; otherwise the path goes on unchanged. With C:\Temp as working
    // folder, "setup.ini" becomes "C:\Temp\setup.ini".
    DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, buffer, nullptr);
    return (length > 0 && length < MAX_PATH) ? std::string(buffer, length) : path;
}

// Where the profile functions would find an INI file named by an entry.
std::string profileFilePath(const std::string& path)
{
    // A separator or a drive letter means that the entry names the place itself, and "C:app.ini"
    // counts as such. A bare "win.ini" becomes "C:\Windows\win.ini" when that is the Windows
    // folder.
    if (path.find_first_of("\\/") != std::string::npos || (path.size() > 1 && path[1] == ':'))
        return path;
    char folder[MAX_PATH];
    UINT length = GetWindowsDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return path;
    return std::string(folder, length) + "\\" + path;
}

std::string upper(std::string text)
{
    // The system does the folding, so accented letters of the code page are raised too, not only a
    // to z.
    if (!text.empty())
        CharUpperBuffA(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

bool readWholeFile(const std::string& path, std::string& bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    // The limit of 1 GiB (1073741824 bytes) keeps the size well within the DWORD that ReadFile
    // takes.
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart < (1LL << 30);
    if (ok) {
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD read = 0;
        // An empty file succeeds without a read. A short read counts as a failure, because the
        // caller writes these bytes back and would cut the file.
        ok = bytes.empty() || (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)
                               && read == bytes.size());
    }
    CloseHandle(file);
    return ok;
}

// Rewrites an existing file in place, so its attributes and security stay as they were.
bool rewriteFile(const std::string& path, const std::string& bytes)
{
    // TRUNCATE_EXISTING empties the file but does not create one. With share mode 0 the opening
    // fails while another program has the file open, and its content is then still whole.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = bytes.empty()
        || (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)
            && written == bytes.size());
    CloseHandle(file);
    return ok;
}

// Deletes a key with all its subkeys, the subkeys of each key from the last to the first. `code`
// takes the error of the first step that failed.
bool deleteKeyTree(HKEY parent, const std::string& name, LONG& code)
{
    HKEY key;
    LONG opened = RegOpenKeyExA(parent, name.c_str(), 0, KEY_READ, &key);
    if (opened != ERROR_SUCCESS) {
        // The first error is the one worth reporting: a subkey that stays makes the deletion of
        // its parent fail as well, and that later code would hide the real reason.
        if (code == ERROR_SUCCESS)
            code = opened;
        return false;
    }
    DWORD count = 0;
    DWORD longest = 0;
    if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &count, &longest, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr)
        == ERROR_SUCCESS) {
        // The longest name is reported without its terminating null, hence one more character.
        std::string child(longest + 1, '\0');
        // Deleting a subkey moves the later ones down by one. With 3 subkeys the indexes run 2, 1,
        // 0 and none is missed; counting up would skip every second one.
        for (DWORD index = count; index-- > 0;) {
            // RegEnumKeyExA replaces the length with that of the name it found, so it is set to
            // the full buffer again for each subkey.
            DWORD length = static_cast<DWORD>(child.size());
            if (RegEnumKeyExA(key, index, child.data(), &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
                deleteKeyTree(key, std::string(child.data(), length), code);
        }
    }
    // Closed before the deletion, since a deleted key stays around until its last handle is
    // closed.
    RegCloseKey(key);
    // RegDeleteKeyA refuses a key that still has subkeys. This result therefore covers the whole
    // tree, and the results of the recursive calls need no check.
    const LONG deleted = RegDeleteKeyA(parent, name.c_str());
    if (deleted != ERROR_SUCCESS && code == ERROR_SUCCESS)
        code = deleted;
    return deleted == ERROR_SUCCESS;
}

// Serves both GetLastError and the codes that the registry functions return directly, as they
// share the same numbers.
FailureReason reasonOf(DWORD code)
{
    switch (code) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return FailureReason::InUse;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_WRITE_PROTECT:
        return FailureReason::AccessDenied;
    case ERROR_DIR_NOT_EMPTY:
        return FailureReason::NotEmpty;
    default:
        return FailureReason::Other;
    }
}

// Ends the process at once, without the unloading code of the libraries in it, so a component that
// has already faulted gets no second turn. The return value is there for the signature only.
LONG WINAPI endOnFault(EXCEPTION_POINTERS*)
{
    TerminateProcess(GetCurrentProcess(), kComponentFaultExit);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

// Tells the top-level windows that the set of fonts has changed, and waits at most 1000 ms for a
// window to answer.
void broadcastFontChange()
{
    // A hung window must not hold up the uninstall.
    SendMessageTimeoutA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0, SMTO_ABORTIFHUNG, 1000, nullptr);
}

// Runs in the helper process, and the result becomes its exit code: 0 only when
// DllUnregisterServer reported success, 1 when the library does not load, lacks that function or
// reports a failure.
int unregisterServerHere(const std::string& path)
{
    // No error box and no debugger for a faulting component: the parent only needs the exit code.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(endOnFault);
    HMODULE library = LoadLibraryA(path.c_str());
    if (!library)
        return 1;
    using Unregister = HRESULT(WINAPI*)();
    auto unregister = reinterpret_cast<Unregister>(reinterpret_cast<void*>(GetProcAddress(library, "DllUnregisterServer")));
    bool done = false;
    if (unregister) {
        // Component code may rely on COM. Only a successful CoInitialize is paired with
        // CoUninitialize, and that happens before the library is unloaded.
        const HRESULT com = CoInitialize(nullptr);
        done = SUCCEEDED(unregister());
        if (SUCCEEDED(com))
            CoUninitialize();
    }
    FreeLibrary(library);
    return done ? 0 : 1;
}

std::string Win32Platform::programPath()
{
    char buffer[MAX_PATH];
    // A path that does not fit is cut and reported with the full buffer size, so a length of
    // MAX_PATH gives "" instead of the cut path.
    DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    return std::string(buffer, length < MAX_PATH ? length : 0);
}

std::string Win32Platform::tempPath()
{
    // A folder that does not fit is no folder: "" rather than a cut path that would name another one.
    char buffer[256];
    // A result of 256 or more is the size the path would need, not the length of what was written.
    DWORD length = GetTempPathA(sizeof buffer, buffer);
    if (length == 0 || length >= sizeof buffer)
        return {};
    std::string path(buffer, length);
    if (path.back() != '\\')
        path += '\\';
    return path;
}

bool Win32Platform::fileExists(const std::string& path)
{
    // The value for a missing path has all bits set, the folder bit included, so it is ruled out
    // before that bit is tested. The same holds in folderExists, where a missing path would
    // otherwise count as a folder.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return !path.empty() && attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Win32Platform::folderExists(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return !path.empty() && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Win32Platform::copyFile(const std::string& from, const std::string& to)
{
    // A read-only copy left by an earlier run could not be replaced, and a read-only original would
    // make a copy the clean-up batch cannot delete: the copy is always a plain file.
    SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!CopyFileA(from.c_str(), to.c_str(), FALSE))
        return false;
    // CopyFileA brings the original's attributes along, so they are reset once more. If that fails
    // the result is false although the copy is there.
    return SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
}

bool Win32Platform::writeFile(const std::string& path, const std::string& bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // A short write, as on a full disk, counts as a failure; the part already written stays in the
    // file.
    bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)
        && written == bytes.size();
    CloseHandle(file);
    return ok;
}

void Win32Platform::sleep(int milliseconds)
{
    Sleep(static_cast<DWORD>(milliseconds));
}

std::string Win32Platform::profileString(const std::string& file, const std::string& section, const std::string& key)
{
    char buffer[kValueBufferSize];
    // The length leaves out the terminating null, and a value longer than the buffer is cut. A
    // missing key and an empty value both give "".
    DWORD length = GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer, sizeof buffer,
                                            absolutePath(file).c_str());
    return std::string(buffer, length);
}

std::vector<std::string> Win32Platform::profileKeys(const std::string& file, const std::string& section)
{
    std::vector<char> buffer(kKeyListBufferSize);
    // Without a key name the function lists the section's keys, each ended by a null: "Dir", null,
    // "Name", null gives Dir and Name.
    DWORD length = GetPrivateProfileStringA(section.c_str(), nullptr, "", buffer.data(),
                                            static_cast<DWORD>(buffer.size()), absolutePath(file).c_str());
    std::vector<std::string> keys;
    std::size_t start = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (buffer[i] == '\0') {
            if (i > start)
                keys.emplace_back(buffer.data() + start, i - start);
            start = i + 1;
        }
    }
    // When the list does not fit the buffer, the last name has no null within the counted length;
    // it is kept, though it may be cut.
    if (start < length)
        keys.emplace_back(buffer.data() + start, length - start);
    return keys;
}

bool Win32Platform::shellOpen(const std::string& file, const std::string& parameters, const std::string& folder,
                              ShowMode mode)
{
    HINSTANCE result = ShellExecuteA(nullptr, "open", file.c_str(), parameters.empty() ? nullptr : parameters.c_str(),
                                     folder.empty() ? nullptr : folder.c_str(), static_cast<int>(mode));
    // ShellExecuteA reports success with a value above 32; lower ones are error codes.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

bool Win32Platform::runAndWait(const std::string& commandLine, const std::string& folder, ShowMode mode)
{
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    // Without this flag the system ignores wShowWindow, and the mode would have no effect.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(mode);
    PROCESS_INFORMATION process;
    std::string line = commandLine; // CreateProcessA may write into its command line
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS | CREATE_NEW_CONSOLE,
                        nullptr, folder.empty() ? nullptr : folder.c_str(), &startup, &process))
        return false;
    // Waits without a time limit, and for this process only: programs it starts in turn may go on
    // running.
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

bool Win32Platform::startProgram(const std::string& program, const std::string& folder)
{
    // Named as the application itself, so no part of the path is read as a variable or an argument.
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process;
    // The quotes keep a path with blanks in one piece as the program's first argument.
    std::string line = "\"" + program + "\"";
    if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &process))
        return false;
    // Closing the handles does not end the program; it only gives up this process's hold on it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

bool Win32Platform::startHidden(const std::string& commandLine)
{
    // A batch file named by its path: the command interpreter would expand any "%NAME%" in that path,
    // so it is started by its bare name in its own folder.
    const std::size_t cut = commandLine.find_last_of('\\');
    const bool quotedBatch = commandLine.size() > 6 && commandLine.front() == '"' && commandLine.back() == '"'
        && commandLine.find('"', 1) == commandLine.size() - 1 && cut != std::string::npos
        && equalsNoCase(commandLine.substr(commandLine.size() - 5, 4), ".bat");
    if (!quotedBatch)
        return WinExec(commandLine.c_str(), SW_HIDE) > 31;
    const std::string folder = commandLine.substr(1, cut - 1);
    const std::string name = commandLine.substr(cut + 1, commandLine.size() - cut - 2);
    char system[MAX_PATH];
    const UINT length = GetSystemDirectoryA(system, MAX_PATH);
    // Leaves room for "\cmd.exe": a system folder of at most 247 characters gives an interpreter
    // path of at most 255.
    if (length == 0 || length >= MAX_PATH - 12)
        return false;
    const std::string interpreter = std::string(system, length) + "\\cmd.exe";
    // The full path above decides which interpreter runs; this line only holds its arguments. /d
    // skips the AutoRun commands of the registry, and /c ends the interpreter after the batch
    // file.
    std::string line = "cmd.exe /d /c " + name;
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process;
    if (!CreateProcessA(interpreter.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

bool Win32Platform::removeFont(const std::string& path)
{
    if (!RemoveFontResourceA(path.c_str()))
        return false;
    broadcastFontChange();
    return true;
}

bool Win32Platform::unregisterServer(const std::string& path)
{
    // The component's own code runs in a child process of this program, so that a fault or a hang in it
    // costs only this entry.
    const std::string helper = m_componentHelper.empty() ? programPath() : m_componentHelper;
    if (helper.empty())
        return false;
    // WinMain takes the path out of exactly this form: the argument, one blank and the path in
    // quotes up to the end of the line. The two have to be changed together.
    std::string line = "\"" + helper + "\" " + kUnregisterServerArgument + " \"" + path + "\"";
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessA(helper.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    // Starts as a failure, so a helper that runs out of time counts as not unregistered.
    DWORD code = 1;
    if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(m_componentTimeLimit)) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &code);
    } else {
        // The end is waited for, at most 5000 ms, because the component's file stays in use while
        // the helper still exists.
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, 5000);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code == 0;
}

bool Win32Platform::unregisterTypeLibrary(const std::string& path)
{
    // The length of -1 makes the count include the terminating null, so widePath carries it; 0
    // means that the text could not be converted.
    const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    if (length <= 0)
        return false;
    std::wstring widePath(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, widePath.data(), length);
    ITypeLib* library = nullptr;
    // Read for its identity only: loading must not register it.
    if (FAILED(LoadTypeLibEx(widePath.c_str(), REGKIND_NONE, &library)) || !library)
        return false;
    TLIBATTR* attributes = nullptr;
    bool done = false;
    if (SUCCEEDED(library->GetLibAttr(&attributes)) && attributes) {
        // The identity comes from the file itself, so just the registration with this id, version,
        // language and system kind is removed.
        done = SUCCEEDED(UnRegisterTypeLib(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum,
                                           attributes->lcid, attributes->syskind));
        // The attributes belong to the library object and have to be given back before it is
        // released.
        library->ReleaseTLibAttr(attributes);
    }
    library->Release();
    return done;
}

bool Win32Platform::deleteRegistryValue(RegistryRoot root, const std::string& key, const std::string& name)
{
    HKEY handle;
    const LONG opened = RegOpenKeyExA(rootKey(root), key.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &handle);
    if (opened != ERROR_SUCCESS) {
        m_lastFailure = reasonOf(static_cast<DWORD>(opened));
        return false;
    }
    bool done = false;
    // A query without buffers only asks whether the value is there. An empty name stands for the
    // key's default value.
    if (RegQueryValueExA(handle, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
        const LONG deleted = RegDeleteValueA(handle, name.c_str());
        done = deleted == ERROR_SUCCESS;
        if (!done)
            m_lastFailure = reasonOf(static_cast<DWORD>(deleted));
    }
    RegCloseKey(handle);
    return done;
}

bool Win32Platform::deleteRegistryKey(RegistryRoot root, const std::string& key)
{
    // deleteKeyTree keeps the first error it meets only while this holds success, so it has to
    // start that way.
    LONG code = ERROR_SUCCESS;
    const bool done = deleteKeyTree(rootKey(root), key, code);
    if (!done)
        m_lastFailure = reasonOf(static_cast<DWORD>(code));
    return done;
}

bool Win32Platform::registryKeyExists(RegistryRoot root, const std::string& key)
{
    HKEY handle;
    const LONG opened = RegOpenKeyExA(rootKey(root), key.c_str(), 0, KEY_QUERY_VALUE, &handle);
    if (opened == ERROR_SUCCESS)
        RegCloseKey(handle);
    return opened == ERROR_SUCCESS || opened == ERROR_ACCESS_DENIED;
}

bool Win32Platform::registryValueExists(RegistryRoot root, const std::string& key, const std::string& name)
{
    HKEY handle;
    const LONG opened = RegOpenKeyExA(rootKey(root), key.c_str(), 0, KEY_QUERY_VALUE, &handle);
    if (opened != ERROR_SUCCESS)
        return opened == ERROR_ACCESS_DENIED;
    const LONG queried = RegQueryValueExA(handle, name.c_str(), nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(handle);
    // ERROR_MORE_DATA is about the size of the data, so the value itself is there.
    return queried == ERROR_SUCCESS || queried == ERROR_MORE_DATA;
}

bool Win32Platform::deleteIniKey(const std::string& file, const std::string& section, const std::string& key)
{
    // The system's own profile writer rewrites the whole file; the key's line is removed here instead so
    // that nothing else in the file changes. The key is looked for as the profile functions list it.
    const std::string path = profileFilePath(file);
    // The path was resolved first because profileKeys would look for a bare name in the working
    // folder, not in the Windows folder.
    if (!fileExists(path))
        return false;
    bool listed = false;
    for (const std::string& name : profileKeys(path, section))
        listed = listed || equalsNoCase(name, key);
    std::string bytes;
    if (!listed || !readWholeFile(path, bytes))
        return false;
    IniFile ini(std::move(bytes));
    if (ini.removeKey(section, key))
        return rewriteFile(path, ini.bytes());
    // Listed but not in the file: the system keeps it elsewhere (win.ini keys in the registry), so
    // only its own profile writer can remove it.
    if (!WritePrivateProfileStringA(section.c_str(), key.c_str(), nullptr, path.c_str()))
        return false;
    // The outcome is judged by listing the keys again, not by the writer's own result alone.
    for (const std::string& name : profileKeys(path, section)) {
        if (equalsNoCase(name, key))
            return false;
    }
    return true;
}

bool Win32Platform::deleteFile(const std::string& path)
{
    if (DeleteFileA(path.c_str()))
        return true;
    // Read right after the failed call, before another one can replace the code.
    m_lastFailure = reasonOf(GetLastError());
    return false;
}

bool Win32Platform::removeFolder(const std::string& path)
{
    if (RemoveDirectoryA(path.c_str()))
        return true;
    m_lastFailure = reasonOf(GetLastError());
    return false;
}

long Win32Platform::FindProcessByExe(const std::string& executable)
{
    OSVERSIONINFOA version;
    std::memset(&version, 0, sizeof version);
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    // The wanted name has to take the form of szExeFile: the full path on the Windows 95 line, the
    // bare file name on the NT line. There "C:\App\Tool.exe" is compared as "TOOL.EXE".
    std::string wanted;
    if (version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
        wanted = executable;
    else if (version.dwPlatformId == VER_PLATFORM_WIN32_NT)
        wanted = fileNameOf(executable);
    wanted = upper(wanted);

    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    long found = -1;
    PROCESSENTRY32 entry;
    // Process32First fails unless the size is filled in beforehand.
    entry.dwSize = sizeof entry;
    // The uninstaller itself is never the program to end, whatever the script names.
    const DWORD self = GetCurrentProcessId();
    // Stops at the first match in the snapshot's order; when several instances run, the others are
    // found by later calls once this one has ended.
    for (BOOL more = Process32First(snapshot, &entry); more && found == -1; more = Process32Next(snapshot, &entry)) {
        if (entry.th32ProcessID != self && upper(entry.szExeFile) == wanted)
            found = static_cast<long>(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return found;
}

void Win32Platform::EndProcess(long processId)
{
    // This also takes the -1 that FindProcessByExe gives when nothing was found.
    if (processId < 0 || static_cast<DWORD>(processId) == GetCurrentProcessId())
        return;
    // SYNCHRONIZE is needed for the wait below; the right to terminate does not include it.
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(processId));
    if (!process)
        return;
    // Ending is not instant: its files stay in use until the process is really gone.
    if (TerminateProcess(process, 4))
        WaitForSingleObject(process, kEndProcessWaitMilliseconds);
    CloseHandle(process);
}

void Win32Platform::DeleteFolderTree(const std::string& path)
{
    deleteFolderTreeWin32(path, m_treeEntryHook);
}

void Win32Platform::RestartSystem()
{
    // Works at once when the shutdown privilege is already enabled; otherwise it is enabled below
    // and the restart is tried a second time.
    if (ExitWindowsEx(EWX_REBOOT, 0))
        return;
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return;
    TOKEN_PRIVILEGES privileges;
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // AdjustTokenPrivileges returns success even when the account does not hold the privilege;
    // only GetLastError tells, so it is read before another call can change it.
    bool enabled = LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid)
        && AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) && GetLastError() == ERROR_SUCCESS;
    CloseHandle(token);
    if (enabled)
        ExitWindowsEx(EWX_REBOOT, 0);
}

} // namespace horavia::uninstall
