#include "platform/Interrupts.h"

#include <cstring>
#include <windows.h>

#include "platform/win32/ConsolePage.h"
#include "platform/win32/WideNames.h"

namespace mx::platform {

namespace {

volatile LONG gExitStatus = 1;

BOOL WINAPI OnInterrupt(DWORD) {
    interrupts::RemoveHeldFiles();
    win32::RestoreConsoleOutputPage();
    ExitProcess(static_cast<UINT>(gExitStatus));
}

} // namespace

// The name is kept as the wide call takes it, its UTF-16 units as bytes: the
// program's text may be UTF-8 (host names), and the handler converts nothing.
// (Only the program's own temporary files are held.)
std::string interrupts::RemovalName(const std::string& path) {
    const std::wstring wide = win32::WidePath(path);
    // The slot copies the text and the NUL after it: with that NUL, the last
    // byte of the wide NUL that ends the name.
    return std::string(reinterpret_cast<const char*>(wide.c_str()), wide.size() * sizeof(wchar_t) + 1);
}

void interrupts::RemoveNow(const char* removalName) {
    wchar_t name[4096 / sizeof(wchar_t)];
    std::memcpy(name, removalName, sizeof name);
    name[sizeof name / sizeof(wchar_t) - 1] = L'\0';
    DeleteFileW(name);
}

void RemoveHeldFilesOnInterrupt(int exitStatus) {
    gExitStatus = exitStatus;
    SetConsoleCtrlHandler(OnInterrupt, TRUE);
}

} // namespace mx::platform
