/*
 * Turns a packed DOS date and time, with the date in the high 16 bits and read as local time, into
 * a UtcTime since 1970. The system decodes the fields and shifts local time to UTC in
 * 100-nanosecond steps since 1601.
 */
#include <windows.h>

#include "platform/UtcTime.h"

namespace mx::platform {

bool UtcTimeOfLocalDos(std::uint32_t dosDateTime, UtcTime& time) {
    FILETIME local, utc;
    if (!DosDateTimeToFileTime(static_cast<WORD>(dosDateTime >> 16), static_cast<WORD>(dosDateTime & 0xFFFF), &local) ||
        !LocalFileTimeToFileTime(&local, &utc))
        return false;
    const auto steps = (static_cast<std::uint64_t>(utc.dwHighDateTime) << 32) | utc.dwLowDateTime;
    constexpr std::uint64_t kStepsTo1970 = 116444736000000000ULL;
    const auto since1970 = static_cast<std::int64_t>(steps) - static_cast<std::int64_t>(kStepsTo1970);
    // Example: 12345678901 steps since 1970 give 1234 seconds and 5678901 * 100 = 567890100
    // nanoseconds.
    time = UtcTime{since1970 / 10000000, static_cast<std::uint32_t>(since1970 % 10000000) * 100};
    return true;
}

} // namespace mx::platform
