#pragma once
// A moment as seconds and nanoseconds since 1970-01-01 00:00 UTC: what Unix
// systems date files by, and what the newer time fields of an archive carry
// (a DOS date is local time, to the even second).
#include <cstdint>

namespace mx::platform {

struct UtcTime {
    std::int64_t Seconds = 0;
    std::uint32_t Nanoseconds = 0; // below 1,000,000,000
    bool operator==(const UtcTime&) const = default;
};

// An MS-DOS date (high half) and time (low half), read as local time, as a
// moment; false for a date Windows refuses (a field out of range).
bool UtcTimeOfLocalDos(std::uint32_t dosDateTime, UtcTime& time);

} // namespace mx::platform
