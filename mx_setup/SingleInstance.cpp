#include "mx_setup/SingleInstance.h"

#include "vcl/win32/Win32Backend.h"

namespace mx::wizard {
namespace {

// In the global namespace: another user's session installs onto the same
// machine.
constexpr const char* kMutexName = "Global\\Merovex Setup";

} // namespace

TSingleInstance::TSingleInstance() {
    SetLastError(0);
    mutex_ = CreateMutexA(nullptr, FALSE, kMutexName);
    // A name held by another user's copy may be closed to this one.
    const DWORD error = GetLastError();
    first_ = error != ERROR_ALREADY_EXISTS && !(mutex_ == nullptr && error == ERROR_ACCESS_DENIED);
}

TSingleInstance::~TSingleInstance() {
    if (mutex_ != nullptr) CloseHandle(mutex_);
}

void TSingleInstance::ShowTheOther() {
    HWND window = FindWindowA(vcl::TWin32Backend::FormClassName(), nullptr);
    if (window == nullptr) return;
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
}

} // namespace mx::wizard
