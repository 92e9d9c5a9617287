// The demo product's uninstaller. The setup program registers it; it removes
// nothing and only says what it is.
#include "tools/demo/CloseAfter.h"

#include <windows.h>

namespace {

// A message box runs its own loop, which dispatches this thread timer; the quit
// message it posts ends the box as if it had been answered.
void CALLBACK Quit(HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); }

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    if (auto ms = mx::demo::CloseAfterMs()) SetTimer(nullptr, 0, *ms, Quit);
    MessageBoxA(nullptr, "This is the demo uninstaller of Merovex.", "Merovex", MB_OK | MB_ICONINFORMATION);
    return 0;
}
