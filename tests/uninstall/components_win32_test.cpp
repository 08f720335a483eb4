// Entries that reach into the system under 32-bit Wine, in the prefix of this test run: components
// unregistered in a child process (a faulting or hanging one costs only its entry), a type library,
// a registry root that must never be emptied, a win.ini key the system keeps in the registry, and a
// font withdrawn while a window hangs.

#include "actions.h"
#include "platform_win32.h"
#include "win32testsupport.h"

#include <oleauto.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace horavia::uninstall;
using namespace horavia::uninstall::test;

namespace {

const char* const kTypeLibraryKey = "TypeLib\\{6F1C2D3E-4A5B-4C6D-8E7F-90A1B2C3D4E5}";

class ComponentTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_key = "Software\\" + uniqueName("HoraviaComponent");
        ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, m_key.c_str(), &m_handle), ERROR_SUCCESS);
        RegCloseKey(m_handle);
        SetEnvironmentVariableA("HV_TEST_COMPONENT_KEY", m_key.c_str());
        m_platform.setComponentHelper(hostPath(UNINSTALL_EXE));
    }
    void TearDown() override
    {
        RegDeleteKeyA(HKEY_CURRENT_USER, m_key.c_str());
        SetEnvironmentVariableA("HV_TEST_COMPONENT_KEY", nullptr);
    }
    // The test component under another file name, which decides what it does.
    std::string component(const std::string& name)
    {
        const std::string path = m_folder / name;
        EXPECT_TRUE(CopyFileA(hostPath(TEST_COMPONENT).c_str(), path.c_str(), FALSE));
        return path;
    }

    TempFolder m_folder;
    Win32Platform m_platform;
    std::string m_key;
    HKEY m_handle = nullptr;
};

DWORD subkeyCount(HKEY root)
{
    DWORD count = 0;
    RegQueryInfoKeyA(root, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr);
    return count;
}

} // namespace

TEST_F(ComponentTest, componentIsReallyUnregistered)
{
    EXPECT_EQ(runEntry(m_platform, Section::ActiveX, component("example.ocx")), EntryOutcome::Changed);
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, m_key));
}

TEST_F(ComponentTest, faultingOrHangingComponentCostsOnlyItsEntry)
{
    m_platform.setComponentTimeLimit(1500);
    for (const char* name : {"fault.ocx", "hang.ocx"}) {
        // The call returns here, in a process that goes on.
        EXPECT_EQ(runEntry(m_platform, Section::ActiveX, component(name)), EntryOutcome::Done) << name;
        EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, m_key)) << name;
    }
    // A library without the function, and a file that is no library.
    EXPECT_EQ(runEntry(m_platform, Section::ActiveX, hostPath(SLEEPER_EXE)), EntryOutcome::Done);
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, m_key));
}

TEST_F(ComponentTest, typeLibraryIsReallyUnregistered)
{
    const std::string library = m_folder / "example.tlb";
    ASSERT_TRUE(CopyFileA(hostPath(TEST_TYPE_LIBRARY).c_str(), library.c_str(), FALSE));
    std::wstring wide(library.begin(), library.end());
    ITypeLib* loaded = nullptr;
    ASSERT_EQ(LoadTypeLibEx(wide.c_str(), REGKIND_REGISTER, &loaded), S_OK);
    loaded->Release();
    ASSERT_TRUE(keyExists(HKEY_CLASSES_ROOT, std::string(kTypeLibraryKey) + "\\1.2"));

    EXPECT_EQ(runEntry(m_platform, Section::TypeLibrary, library), EntryOutcome::Changed);
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, std::string(kTypeLibraryKey) + "\\1.2"));
    EXPECT_EQ(runEntry(m_platform, Section::TypeLibrary, library), EntryOutcome::Done);
}

TEST_F(ComponentTest, registryRootNamedByBackslashesIsNeverEmptied)
{
    const DWORD before = subkeyCount(HKEY_CLASSES_ROOT);
    ASSERT_GT(before, 10u);
    for (const char* entry : {"HKEY_CLASSES_ROOT?\\", "HKEY_CLASSES_ROOT?\\\\", "HKEY_CLASSES_ROOT?\\\\\\"})
        EXPECT_EQ(runEntry(m_platform, Section::RegistryKeys, entry), EntryOutcome::Skipped) << entry;
    EXPECT_EQ(subkeyCount(HKEY_CLASSES_ROOT), before);
}

TEST_F(ComponentTest, winIniKeyKeptInTheRegistryIsRemoved)
{
    const std::string key = uniqueName("hvtest");
    ASSERT_TRUE(WriteProfileStringA("Extensions", key.c_str(), "txt"));
    ASSERT_TRUE(WriteProfileStringA("Extensions", (key + "keep").c_str(), "txt"));
    char value[64] = {};
    ASSERT_GT(GetProfileStringA("Extensions", key.c_str(), "", value, sizeof value), 0u);
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    const bool inFile = readFile(std::string(windows) + "\\win.ini").find(key) != std::string::npos;

    EXPECT_EQ(runEntry(m_platform, Section::INIValues, "win.ini?extensions?" + key), EntryOutcome::Changed)
        << (inFile ? "kept in the file" : "kept in the registry");
    EXPECT_EQ(GetProfileStringA("Extensions", key.c_str(), "", value, sizeof value), 0u);
    EXPECT_GT(GetProfileStringA("Extensions", (key + "keep").c_str(), "", value, sizeof value), 0u);
    WriteProfileStringA("Extensions", (key + "keep").c_str(), nullptr);
}

TEST_F(ComponentTest, fontEntryWithdrawsTheFontAndKeepsTheFile)
{
    const std::string original = hostPath("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf");
    const std::string font = m_folder / "example.ttf";
    ASSERT_TRUE(CopyFileA(original.c_str(), font.c_str(), FALSE));
    ASSERT_GT(AddFontResourceA(font.c_str()), 0);
    // Wine 8 cannot withdraw a font added from a file; Windows can.
    const EntryOutcome outcome = runEntry(m_platform, Section::Fonts, font);
    EXPECT_TRUE(outcome == EntryOutcome::Changed || (outcome == EntryOutcome::Done && underWine()));
    EXPECT_EQ(readFile(font), readFile(original)); // a Files entry deletes the file
}

TEST(FontChange, broadcastGivesUpOnAHungWindow)
{
    // A top-level window whose thread stops handling messages.
    HANDLE created = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread hung([created, release] {
        HWND window =
            CreateWindowExA(0, "STATIC", "hung", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        SetEvent(created);
        WaitForSingleObject(release, 30000); // handles no messages meanwhile
        DestroyWindow(window);
    });
    WaitForSingleObject(created, 5000);

    const auto start = std::chrono::steady_clock::now();
    broadcastFontChange();
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(waited, std::chrono::seconds(10)) << "the broadcast waited for the hung window";
    SetEvent(release);
    hung.join();
    CloseHandle(created);
    CloseHandle(release);
}
