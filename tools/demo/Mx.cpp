// The demo product's program: a small window that says which folder it runs in
// and where it was started from. The setup program installs it, links to it
// and may start it, so on start it also leaves "mx-started.txt" in its current
// folder: that folder on the first line, its command line on the second.
#include "tools/demo/CloseAfter.h"

#include <windows.h>

namespace {

constexpr char kClassName[] = "MerovexDemoWindow";
constexpr UINT_PTR kCloseTimer = 1;
constexpr int kMargin = 12;
constexpr int kLineHeight = 20;
constexpr int kTextWidth = 460;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;

// Paths are read into fixed buffers of the longest length Windows allows, which
// keeps the program free of the C++ library and so a few kilobytes small.
constexpr DWORD kPathCapacity = 32768;
char currentFolder[kPathCapacity];
char ownPath[kPathCapacity];

void ReadPaths() {
    DWORD length = GetCurrentDirectoryA(kPathCapacity, currentFolder);
    if (length == 0 || length >= kPathCapacity) currentFolder[0] = '\0';
    length = GetModuleFileNameA(nullptr, ownPath, kPathCapacity);
    if (length == 0 || length >= kPathCapacity) ownPath[0] = '\0';
}

void WriteText(HANDLE file, const char* text) {
    DWORD written = 0;
    WriteFile(file, text, lstrlenA(text), &written, nullptr);
}

// A folder the program may not write to is no reason not to run, so a failure
// here is ignored.
void WriteStartMark() {
    HANDLE file =
        CreateFileA("mx-started.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    WriteText(file, currentFolder);
    WriteText(file, "\r\n");
    WriteText(file, GetCommandLineA());
    WriteText(file, "\r\n");
    CloseHandle(file);
}

HWND AddChild(HWND parent, const char* className, const char* text, DWORD style, int x, int y, int width, int height,
              int id = 0) {
    HWND child = CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return child;
}

void AddControls(HWND window) {
    // Paths can be longer than the window is wide and may hold "&": shorten
    // them in the middle and show every character as it is.
    const DWORD pathStyle = SS_LEFT | SS_PATHELLIPSIS | SS_NOPREFIX;
    int y = kMargin;
    AddChild(window, "STATIC", "Merovex demo: this program only shows where it runs.", SS_LEFT, kMargin, y, kTextWidth,
             kLineHeight);
    y += kLineHeight + 6;
    AddChild(window, "STATIC", "Current folder:", SS_LEFT, kMargin, y, kTextWidth, kLineHeight);
    y += kLineHeight;
    AddChild(window, "STATIC", currentFolder, pathStyle, kMargin + 12, y, kTextWidth - 12, kLineHeight);
    y += kLineHeight + 4;
    AddChild(window, "STATIC", "Program:", SS_LEFT, kMargin, y, kTextWidth, kLineHeight);
    y += kLineHeight;
    AddChild(window, "STATIC", ownPath, pathStyle, kMargin + 12, y, kTextWidth - 12, kLineHeight);
    y += kLineHeight + 10;
    HWND ok = AddChild(window, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, kMargin + kTextWidth - kButtonWidth, y,
                       kButtonWidth, kButtonHeight, IDOK);
    SetFocus(ok);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) DestroyWindow(window);
        return 0;
    case WM_TIMER:
        if (wParam == kCloseTimer) DestroyWindow(window);
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    ReadPaths();
    WriteStartMark();

    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, "MAINICON");
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassA(&windowClass)) return 1;

    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT frame{0, 0, kTextWidth + 2 * kMargin, 5 * kLineHeight + 20 + kButtonHeight + 2 * kMargin};
    AdjustWindowRect(&frame, style, FALSE);
    HWND window =
        CreateWindowExA(0, kClassName, "Merovex", style, CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                        frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    if (!window) return 1;
    AddControls(window);
    if (auto ms = mx::demo::CloseAfterMs()) SetTimer(window, kCloseTimer, *ms, nullptr);
    ShowWindow(window, show);
    UpdateWindow(window);

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        // Gives the window a dialog's keys: Enter and Escape close it.
        if (IsDialogMessageA(window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
