// The security-support library the setup program writes on the Windows 95
// family, where the system may lack one. It offers no security package: both
// the enumeration and the look-up of a package answer "unsupported", with
// nothing handed back for the caller to free.
#include <windows.h>

namespace {

// SEC_E_UNSUPPORTED_FUNCTION
constexpr LONG kUnsupported = static_cast<LONG>(0x80090302u);

} // namespace

extern "C" {

LONG WINAPI EnumerateSecurityPackagesA(ULONG* packageCount, void** packageInfo) {
    if (packageCount) *packageCount = 0;
    if (packageInfo) *packageInfo = nullptr;
    return kUnsupported;
}

LONG WINAPI QuerySecurityPackageInfoA(char*, void** packageInfo) {
    if (packageInfo) *packageInfo = nullptr;
    return kUnsupported;
}

} // extern "C"
