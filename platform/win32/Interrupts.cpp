#include "platform/Interrupts.h"

#include <windows.h>

namespace mx::platform {

namespace {

volatile LONG gExitStatus = 1;

BOOL WINAPI OnInterrupt(DWORD) {
    interrupts::RemoveHeldFiles();
    ExitProcess(static_cast<UINT>(gExitStatus));
}

} // namespace

std::string interrupts::RemovalName(const std::string& path) { return path; }

void interrupts::RemoveNow(const char* removalName) { DeleteFileA(removalName); }

void RemoveHeldFilesOnInterrupt(int exitStatus) {
    gExitStatus = exitStatus;
    SetConsoleCtrlHandler(OnInterrupt, TRUE);
}

} // namespace mx::platform
