#include <ctime>
#include <mutex>

#include "platform/UtcTime.h"

namespace mx::platform {

namespace {

// Local time to the epoch through mktime, which consults the time zone each
// time. Files of one archive share few hours, and within an hour the offset
// cannot change, so the start of the last hour asked for is kept, by each
// thread for itself (files may be dated on several at once).
std::time_t LocalDosTimeToEpoch(std::uint32_t dosDateTime) {
    thread_local std::uint32_t cachedHour = 0;
    thread_local std::time_t cachedStart = -1;
    const std::uint32_t hour = dosDateTime & ~std::uint32_t{0x7FF}; // minutes and seconds cleared
    const std::time_t withinHour =
        static_cast<std::time_t>(((dosDateTime >> 5) & 0x3F) * 60 + (dosDateTime & 0x1F) * 2);
    if (cachedStart != -1 && hour == cachedHour) return cachedStart + withinHour;
    std::tm local{};
    local.tm_hour = static_cast<int>((dosDateTime >> 11) & 0x1F);
    local.tm_mday = static_cast<int>((dosDateTime >> 16) & 0x1F);
    local.tm_mon = static_cast<int>((dosDateTime >> 21) & 0x0F) - 1;
    local.tm_year = static_cast<int>((dosDateTime >> 25) & 0x7F) + 80;
    local.tm_isdst = -1;
    // mktime reads the time zone into the C library's own state; one caller at
    // a time, whatever the C library does about it.
    static std::mutex zoneLock;
    std::time_t start;
    {
        std::lock_guard<std::mutex> hold(zoneLock);
        start = std::mktime(&local);
    }
    if (start == static_cast<std::time_t>(-1)) return -1;
    cachedHour = hour;
    cachedStart = start;
    return start + withinHour;
}

} // namespace

bool UtcTimeOfLocalDos(std::uint32_t dosDateTime, UtcTime& time) {
    const int day = static_cast<int>((dosDateTime >> 16) & 0x1F), month = static_cast<int>((dosDateTime >> 21) & 0x0F);
    const int hour = static_cast<int>((dosDateTime >> 11) & 0x1F), minute = static_cast<int>((dosDateTime >> 5) & 0x3F);
    const int second = static_cast<int>((dosDateTime & 0x1F) * 2);
    // Windows refuses a date whose fields are out of range; mktime would roll them over.
    if (day < 1 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59) return false;
    const std::time_t when = LocalDosTimeToEpoch(dosDateTime);
    if (when == static_cast<std::time_t>(-1)) return false;
    time = UtcTime{static_cast<std::int64_t>(when), 0};
    return true;
}

} // namespace mx::platform
