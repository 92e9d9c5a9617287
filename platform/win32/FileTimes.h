#pragma once
// Moments as Windows dates files: 100-nanosecond steps since 1601-01-01 UTC.
#include <cstdint>
#include <windows.h>

#include "platform/UtcTime.h"

namespace mx::platform::win32 {

// False for a moment a file time cannot hold (before 1601, or past its range).
inline bool FileTimeOf(const UtcTime& time, FILETIME& fileTime) {
    constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
    constexpr std::int64_t kStepsPerSecond = 10000000;
    if (time.Seconds < -kSecondsFrom1601To1970 || time.Seconds > INT64_MAX / kStepsPerSecond - kSecondsFrom1601To1970)
        return false;
    const auto steps =
        static_cast<std::uint64_t>((time.Seconds + kSecondsFrom1601To1970) * kStepsPerSecond) + time.Nanoseconds / 100;
    fileTime.dwLowDateTime = static_cast<DWORD>(steps);
    fileTime.dwHighDateTime = static_cast<DWORD>(steps >> 32);
    return true;
}

} // namespace mx::platform::win32
