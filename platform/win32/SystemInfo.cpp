/*
 * Reads system facts through ANSI calls: the Windows folder, the OS version, the tick count, a
 * file's product version and whether a volume answers. It also converts OEM text to ANSI and turns
 * error codes into message text. Failures give an empty string, zeroed fields or the system error
 * code, never an exception.
 */
#include "platform/SystemInfo.h"

#include <windows.h>

namespace mx::platform {

std::string WindowsFolder() {
    char buffer[MAX_PATH + 1];
    UINT n = GetWindowsDirectoryA(buffer, sizeof buffer);
    // A result larger than the buffer is the size needed, and such a folder gives an empty string.
    if (n == 0 || n > sizeof buffer) return {};
    return std::string(buffer, n);
}

OsVersion GetOsVersion() {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // The result is not checked: info starts zeroed, so a failed call yields zeros.
    GetVersionExA(&info);
#pragma GCC diagnostic pop
    return {info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion};
}

std::string ConvertOemToAnsi(const std::string& text) {
    std::string out(text);
    // The conversion is byte for byte into a copy of the same length; empty text is returned as it
    // is.
    if (!out.empty()) OemToCharBuffA(text.data(), out.data(), static_cast<DWORD>(text.size()));
    return out;
}

// The tick count is in milliseconds and wraps to zero after about 49.7 days.
std::uint32_t TickCount() { return GetTickCount(); }

std::string ProductVersionOf(const std::string& programFile) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(programFile.c_str(), &ignored);
    if (size == 0) return {};
    std::string block(size, '\0');
    if (!GetFileVersionInfoA(programFile.c_str(), 0, size, block.data())) return {};
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&info), &length) || info == nullptr ||
        length < sizeof *info)
        return {};
    std::string version =
        std::to_string(HIWORD(info->dwProductVersionMS)) + "." + std::to_string(LOWORD(info->dwProductVersionMS));
    // Build and revision only where they say something.
    if (info->dwProductVersionLS != 0)
        version += "." + std::to_string(HIWORD(info->dwProductVersionLS)) + "." +
                   std::to_string(LOWORD(info->dwProductVersionLS));
    return version;
}

int QueryVolume(char driveLetter) {
    char root[] = {driveLetter, ':', '\\', 0};
    char volumeName[260], fileSystemName[260];
    DWORD serial = 0, maxComponent = 0, flags = 0;
    // SEM_FAILCRITICALERRORS stops the system from showing a dialog for a drive that cannot
    // answer, such as an empty removable drive. The previous mode is restored right after.
    UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
    BOOL ok = GetVolumeInformationA(root, volumeName, sizeof volumeName, &serial, &maxComponent, &flags, fileSystemName,
                                    sizeof fileSystemName);
    // Only success or the error code is kept; the name, serial and flags are discarded.
    int error = ok ? 0 : static_cast<int>(GetLastError());
    SetErrorMode(previous);
    return error;
}

std::string SystemErrorText(int errorCode) {
    char* text = nullptr;
    // The system allocates the text, which LocalFree releases; language 0 lets the system choose.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                             nullptr, static_cast<DWORD>(errorCode), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result = n ? std::string(text, n) : std::string();
    if (text) LocalFree(text);
    // System messages end in a line break, which is trimmed here.
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r'))
        result.pop_back();
    return result;
}

} // namespace mx::platform
