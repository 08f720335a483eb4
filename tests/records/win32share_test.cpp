// The Windows build beside other systems on one folder: a Linux machine's lock and ours exclude
// each other, and names past the old 260-character limit work. Under Wine, the Linux build's
// hold_file runs as a native process on the same files, as a Linux machine on the share would.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "fileholder.h"
#include "records/recordfile.h"
#include "records/win32path.h"
#include "tempdir.h"

#ifndef HORAVIA_NATIVE_HOLD_FILE
#error "HORAVIA_NATIVE_HOLD_FILE must name the Linux build's hold_file"
#endif

namespace fs = std::filesystem;
using namespace horavia;

namespace {

// Wine's own translations between its drives and Unix names; absent on Windows itself.
struct WineNames {
    using ToUnix = char*(__cdecl*)(const wchar_t*);
    using ToDos = wchar_t*(__cdecl*)(const char*);
    ToUnix toUnix = nullptr;
    ToDos toDos = nullptr;

    WineNames()
    {
        HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")));
        toDos = reinterpret_cast<ToDos>(reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_dos_file_name")));
    }
    bool available() const { return toUnix && toDos; }
    std::string unixName(const fs::path& name) const
    {
        char* unix = toUnix(fs::absolute(name).wstring().c_str());
        std::string out = unix ? unix : "";
        HeapFree(GetProcessHeap(), 0, unix);
        return out;
    }
    fs::path dosName(const std::string& unix) const
    {
        wchar_t* dos = toDos(unix.c_str());
        fs::path out = dos ? fs::path(dos) : fs::path();
        HeapFree(GetProcessHeap(), 0, dos);
        return out;
    }
};

std::string readWhole(const fs::path& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The Linux build's hold_file on `file`, started through Wine as a native process. Wine gives
// such a process no handle to wait on and cannot hand it a pipe, so it reports through a file
// as its standard output and lets go when a "go" file appears, which it removes once it has.
class NativeHolder {
public:
    NativeHolder(const WineNames& wine, const fs::path& exe, const fs::path& file, const fs::path& scratch)
        : m_status(scratch / "holder.out"), m_go(scratch / "holder.go")
    {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE out = CreateFileW(m_status.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (out == INVALID_HANDLE_VALUE)
            return;
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = out;
        si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        PROCESS_INFORMATION pi{};
        std::wstring cmd = L"\"" + exe.wstring() + L"\" \"" + fs::path(wine.unixName(file)).wstring() + L"\" \"" +
                           fs::path(wine.unixName(m_go)).wstring() + L"\"";
        m_started = CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
        if (pi.hProcess)
            CloseHandle(pi.hProcess);
        if (pi.hThread)
            CloseHandle(pi.hThread);
        CloseHandle(out);
    }
    ~NativeHolder() { release(); }

    // "held", "busy" or "fail" once the holder has tried; empty when it never said.
    std::string answer()
    {
        for (int i = 0; m_started && i < 2000 && m_answer.size() < 4; ++i) {
            m_answer = readWhole(m_status);
            if (m_answer.size() < 4)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return m_answer;
    }
    // Lets the file go (when held) and waits until the holder has closed it.
    bool release()
    {
        if (!m_started || answer() != "held" || m_released)
            return true;
        m_released = true;
        std::ofstream(m_go) << "go";
        for (int i = 0; i < 2000; ++i) {
            if (!fs::exists(m_go))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    fs::path m_status;
    fs::path m_go;
    bool m_started = false;
    bool m_released = false;
    std::string m_answer;
};

class WindowsBesideLinux : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_wine.available())
            GTEST_SKIP() << "not under Wine: no native Linux process to share a file with";
        m_exe = m_wine.dosName(HORAVIA_NATIVE_HOLD_FILE);
        if (m_exe.empty() || !fs::exists(m_exe))
            GTEST_SKIP() << "no Linux build of hold_file at " HORAVIA_NATIVE_HOLD_FILE
                            " (the Linux build comes first in scripts/test.sh)";
    }
    std::optional<NativeHolder> nativeHolder(const fs::path& file)
    {
        std::optional<NativeHolder> h;
        h.emplace(m_wine, m_exe, file, m_dir.path());
        return h;
    }

    WineNames m_wine;
    fs::path m_exe;
    test::TempDir m_dir;
};

std::string line(char c)
{
    return std::string(10, c);
}

TEST_F(WindowsBesideLinux, ALinuxProcessHoldingTheFileMeansInUseHere)
{
    const fs::path file = m_dir / "time01.hvt";
    {
        RecordFile f(10);
        ASSERT_EQ(f.open(file), FileStatus::Ok);
        ASSERT_EQ(f.append(line('a')), 1);
    }
    auto holder = nativeHolder(file);
    ASSERT_EQ(holder->answer(), "held");

    RecordFile f(10);
    const FileStatus status = f.open(file);
    EXPECT_EQ(status, FileStatus::InUse) << f.lastError();
    if (status == FileStatus::Ok)
        f.append(line('x')); // what posting would do next
    EXPECT_EQ(fs::file_size(file), 10u) << "a line went in while Linux held the file";

    ASSERT_TRUE(holder->release());
    ASSERT_EQ(f.open(file), FileStatus::Ok) << f.lastError();
    EXPECT_EQ(f.append(line('b')), 2);
}

// Held by this process and by another Windows process: the Linux process is told "busy" either
// way, and gets the file once it is let go.
TEST_F(WindowsBesideLinux, AWindowsProcessHoldingTheFileMeansInUseForLinux)
{
    const fs::path file = m_dir / "time01.hvt";
    {
        RecordFile held(10);
        ASSERT_EQ(held.open(file), FileStatus::Ok) << held.lastError();
        auto holder = nativeHolder(file);
        EXPECT_EQ(holder->answer(), "busy");
        ASSERT_TRUE(holder->release());
    }
    {
        test::FileHolder windowsHolder(file);
        ASSERT_TRUE(windowsHolder.holding());
        auto holder = nativeHolder(file);
        EXPECT_EQ(holder->answer(), "busy");
        ASSERT_TRUE(holder->release());
    }
    auto holder = nativeHolder(file);
    EXPECT_EQ(holder->answer(), "held");
    ASSERT_TRUE(holder->release());
}

TEST(LongPathName, NamesPastTheLimitBecomeVerbatim)
{
    const std::wstring deep = L"\\" + std::wstring(120, L'a') + L"\\" + std::wstring(120, L'b') + L"\\time01.hvt";
    const std::wstring deepSlashes = L"/" + std::wstring(120, L'a') + L"/" + std::wstring(120, L'b') + L"/time01.hvt";
    const std::wstring cwd = fs::current_path().wstring();
    const std::wstring cwdRelative = deep.substr(1);
    struct Case {
        std::wstring given;
        std::wstring expected;
    } cases[] = {
        {L"C:\\data\\time01.hvt", L"C:\\data\\time01.hvt"}, // short: as it was
        {L"C:/data/time01.hvt", L"C:/data/time01.hvt"},
        {L"C:" + deep, L"\\\\?\\C:" + deep},
        {L"C:" + deepSlashes, L"\\\\?\\C:" + deep},
        {L"C:\\x\\..\\.\\" + deep.substr(1), L"\\\\?\\C:" + deep},
        {L"\\\\server\\share" + deep, L"\\\\?\\UNC\\server\\share" + deep},
        {L"//server/share" + deepSlashes, L"\\\\?\\UNC\\server\\share" + deep},
        {L"\\\\?\\C:" + deep, L"\\\\?\\C:" + deep}, // already verbatim
        {L"\\\\?\\UNC\\server\\share" + deep, L"\\\\?\\UNC\\server\\share" + deep},
        {cwdRelative, L"\\\\?\\" + (fs::path(cwd) / cwdRelative).wstring()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(win32::longPathName(c.given), c.expected) << fs::path(c.given).string();
}

// A data folder so deep that the data file's name passes the old limit, and so do the names
// beside it (note, journal, scratch journal): opening, posting, rewriting and reopening work.
TEST(LongPathName, AFileInAFolderPastTheLimitOpensPostsAndReopens)
{
    test::TempDir base;
    fs::path folder = base.path();
    while (folder.wstring().size() < 300) {
        folder /= std::wstring(60, L'd');
        ASSERT_TRUE(CreateDirectoryW(win32::longPathName(folder).c_str(), nullptr)) << GetLastError();
    }
    const fs::path file = folder / "time01.hvt";
    ASSERT_GT(file.wstring().size(), 300u);
    {
        RecordFile f(10);
        ASSERT_EQ(f.open(file), FileStatus::Ok) << f.lastError();
        ASSERT_EQ(f.append(line('a')), 1) << f.lastError();
        ASSERT_EQ(f.append(line('b') + line('c')), 2) << f.lastError();
        ASSERT_TRUE(f.close());
    }
    {
        RecordFile f(10);
        ASSERT_EQ(f.open(file), FileStatus::Ok) << f.lastError();
        EXPECT_EQ(f.count(), 3);
        ASSERT_TRUE(f.removeRecord(1)) << f.lastError(); // through the journal beside it
        ASSERT_TRUE(f.close());
    }
    RecordFile f(10);
    ASSERT_EQ(f.open(file), FileStatus::Ok) << f.lastError();
    std::string bytes;
    ASSERT_EQ(f.readRange(1, 10, bytes), 2);
    EXPECT_EQ(bytes, line('b') + line('c'));
}

} // namespace
