// A small component library the Windows tests register and unregister. Its file name decides what its
// DllUnregisterServer does: "fault" writes to address 0, "hang" never returns, any other name deletes
// the registry key named by HV_TEST_COMPONENT_KEY below HKEY_CURRENT_USER.

#include <windows.h>

#include <cstring>

namespace {

HMODULE g_module = nullptr;

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        g_module = instance;
    return TRUE;
}

extern "C" __declspec(dllexport) HRESULT WINAPI DllUnregisterServer()
{
    char name[MAX_PATH] = {};
    GetModuleFileNameA(g_module, name, MAX_PATH);
    CharLowerA(name);
    if (std::strstr(name, "fault")) {
        *static_cast<volatile int*>(nullptr) = 1;
    } else if (std::strstr(name, "hang")) {
        for (;;)
            Sleep(1000);
    }
    char key[512] = {};
    if (GetEnvironmentVariableA("HV_TEST_COMPONENT_KEY", key, sizeof key) == 0)
        return E_FAIL;
    return RegDeleteKeyA(HKEY_CURRENT_USER, key) == ERROR_SUCCESS ? S_OK : E_FAIL;
}
