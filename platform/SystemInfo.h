#pragma once
// What the system tells about itself: folders, version, code pages, clock, drives.
#include <cstdint>
#include <string>

namespace mx::platform {

std::string WindowsFolder();

struct OsVersion {
    std::uint32_t platformId; // 1: the Windows 95 family, 2: the NT family
    std::uint32_t major;
    std::uint32_t minor;
};
OsVersion GetOsVersion();

// Converts each byte from the OEM code page to the ANSI code page, same length.
std::string ConvertOemToAnsi(const std::string& text);

// Milliseconds since the system started, wrapping at 2^32.
std::uint32_t TickCount();

// Asks for the volume information of "X:\" with critical-error boxes off.
// Returns 0 when the drive answers, otherwise the system's error code.
int QueryVolume(char driveLetter);
// The product version a program's version resource gives ("1.80"), or the
// empty text when it has none.
std::string ProductVersionOf(const std::string& programFile);
// The system's text for an error code.
std::string SystemErrorText(int errorCode);

} // namespace mx::platform
