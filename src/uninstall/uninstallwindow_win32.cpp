/*
 * Runs the whole uninstall program on plain Win32: the start-up, then a small window with a
 * progress bar, then a message loop until that window is gone. The window procedure finds its
 * WindowState through the window's user data. The removal runs inside the handler of a posted
 * message, and Uninstaller calls back into Win32Ui from there. All three objects are locals of
 * runUninstallProgram, so they must stay alive until the loop has ended.
 */
#include "uninstallwindow_win32.h"

#include "uninstaller.h"

#include <commctrl.h>

namespace horavia::uninstall {

namespace {

constexpr int kClientWidth = 344;
constexpr int kClientHeight = 46;
constexpr int kProgressId = 1;
// Posted rather than called, so the handling of the activation finishes before the long removal
// begins.
constexpr UINT kRunRemoval = WM_APP + 1;
constexpr const char* kWindowClass = "HoraviaUninstallWindow";

// Both window handles stay null until the window is created. During the start-up a message box
// therefore has no owner, and caption and progress calls do nothing.
class Win32Ui : public UninstallUi {
public:
    explicit Win32Ui(const MessageBoxFunction& messageBox)
        : m_messageBox(messageBox)
    {
    }

    Answer messageBox(const Message& message) override
    {
        UINT flags = message.buttons == Buttons::YesNo ? MB_YESNO : MB_OK;
        switch (message.icon) {
        case Icon::Error:
            flags |= MB_ICONERROR;
            break;
        case Icon::Question:
            flags |= MB_ICONQUESTION;
            break;
        case Icon::Warning:
            flags |= MB_ICONWARNING;
            break;
        case Icon::Information:
            flags |= MB_ICONINFORMATION;
            break;
        }
        // The second button of a Yes/No box is No.
        if (message.defaultNo)
            flags |= MB_DEFBUTTON2;
        const int result = m_messageBox(message.owned ? m_window : nullptr, message.text, message.caption, flags);
        if (result == IDYES)
            return Answer::Yes;
        if (result == IDNO)
            return Answer::No;
        // Any other result, such as 0 when the box could not be shown, counts as No to a question,
        // so a failure is not taken for consent.
        return message.buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
    }

    void setCaption(const std::string& caption) override
    {
        if (m_window)
            SetWindowTextA(m_window, caption.c_str());
    }

    void setProgress(int percent) override
    {
        if (m_progress)
            SendMessageA(m_progress, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
    }

    void processEvents() override
    {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            // WM_QUIT is put back for the loop in runUninstallProgram. Swallowed here, it would
            // leave that loop waiting for ever.
            if (message.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(message.wParam));
                return;
            }
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }

    HWND m_window = nullptr;
    HWND m_progress = nullptr;

private:
    // Held by reference, so the caller's function must outlive this object.
    const MessageBoxFunction& m_messageBox;
};

// `started` goes to true once and is never reset, so the removal is queued a single time whichever
// of the two places comes first. `running` covers only the time inside runRemoval.
struct WindowState {
    Uninstaller* uninstaller = nullptr;
    std::string prefix;
    bool started = false;
    bool running = false;
};

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null for messages that arrive before WM_NCCREATE has stored the pointer, hence the checks on
    // state below.
    auto* state = reinterpret_cast<WindowState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
    case WM_NCCREATE: {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        // This is the &state given to CreateWindowExA. The message still goes on to
        // DefWindowProcA, whose result lets the creation continue.
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        break;
    }
    case WM_ACTIVATE:
        if (state && LOWORD(wParam) != WA_INACTIVE && !state->started) {
            state->started = true;
            PostMessageA(window, kRunRemoval, 0, 0);
        }
        break;
    // Returns only when the removal and its closing dialog are over. DestroyWindow then leads to
    // WM_DESTROY, whose quit message ends the loop.
    case kRunRemoval:
        state->running = true;
        state->uninstaller->runRemoval(state->prefix);
        state->running = false;
        DestroyWindow(window);
        return 0;
    case WM_CLOSE:
        // The removal cannot be broken off half-way.
        if (state && state->running)
            return 0;
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND createUninstallWindow(HINSTANCE instance, WindowState& state, HWND& progress)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassA(&windowClass);

    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    // Starts as the wanted client area and is grown by the caption and borders, so the progress
    // bar's fixed coordinates fit inside.
    RECT frame = {0, 0, kClientWidth, kClientHeight};
    AdjustWindowRect(&frame, style, FALSE);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    HWND window = CreateWindowExA(0, kWindowClass, kInitialCaption, style, x, y, width, height, nullptr, nullptr,
                                  instance, &state);
    if (!window)
        return nullptr;
    // Until the script names the program, the title bar names it as the Linux window does.
    const std::string first = std::string(kInitialCaption) + " \u2014 " + kInitialTitle;
    // UTF-16 never needs more units than UTF-8 has bytes, so the byte count is room enough. Here
    // 33 bytes become 31 units, because the dash takes three bytes but one unit, and the resize
    // cuts the rest.
    std::wstring wide(first.size(), L'\0');
    wide.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, first.data(), static_cast<int>(first.size()),
                                                             wide.data(), static_cast<int>(wide.size()))));
    SetWindowTextW(window, wide.c_str());

    HDC screen = GetDC(nullptr);
    // Turns 8 points into pixels: at 96 dots per inch 8 * 96 / 72 rounds to 11. The minus sign
    // asks for character height without the internal leading.
    const int fontHeight = -MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    HFONT font = CreateFontA(fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "MS Sans Serif");
    SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    progress = CreateWindowExA(0, PROGRESS_CLASSA, "PB1", WS_CHILD | WS_VISIBLE, 8, 11, 329, 25, window,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kProgressId)), instance, nullptr);
    SendMessageA(progress, PBM_SETRANGE32, 0, 100);
    SendMessageA(progress, PBM_SETPOS, 0, 0);
    return window;
}

} // namespace

int runUninstallProgram(Platform& platform, HINSTANCE instance, const MessageBoxFunction& messageBox)
{
    // The progress bar's window class has to be registered before createUninstallWindow uses it.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);

    Win32Ui ui(messageBox);
    Uninstaller uninstaller(platform, ui);
    const StartUp startUp = uninstaller.startUp();
    if (!startUp.showWindow)
        return 0;

    WindowState state;
    state.uninstaller = &uninstaller;
    state.prefix = startUp.prefix;
    ui.m_window = createUninstallWindow(instance, state, ui.m_progress);
    if (!ui.m_window)
        return 1;
    ShowWindow(ui.m_window, SW_SHOWNORMAL);
    UpdateWindow(ui.m_window);
    // The removal starts on the first activation; a window the system shows without activating it
    // (started from a program that has just ended) starts at once instead of waiting for a click.
    if (!state.started) {
        state.started = true;
        PostMessageA(ui.m_window, kRunRemoval, 0, 0);
    }

    MSG message;
    // The test for more than 0 ends the loop on WM_QUIT (0) and also on an error (-1).
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    UnregisterClassA(kWindowClass, instance);
    return 0;
}

} // namespace horavia::uninstall
