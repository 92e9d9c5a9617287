#include "archive/zip/TimeFields.h"

#include <cstdint>

#include "archive/zip/ZipRecords.h"

namespace mx::archive::zip {

namespace {

constexpr std::uint16_t kUnixTimeId = 0x5455;
constexpr std::uint16_t kNtfsId = 0x000A;
constexpr std::uint16_t kNtfsTimesTag = 1;

// Each bit of the UT field's flags announces a time that follows, in this order.
constexpr std::uint8_t kHasModified = 1, kHasAccessed = 2;

platform::UtcTime FromUnixSeconds(std::uint32_t seconds) { return {static_cast<std::int64_t>(seconds), 0}; }

std::optional<platform::UtcTime> FromFileTime(std::uint64_t steps) {
    // Nothing set: an archiver that had no time for it.
    if (steps == 0) return std::nullopt;
    constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
    return platform::UtcTime{static_cast<std::int64_t>(steps / 10000000) - kSecondsFrom1601To1970,
                             static_cast<std::uint32_t>(steps % 10000000) * 100};
}

EntryTimes UnixTimes(const std::uint8_t* data, std::size_t size) {
    EntryTimes times;
    if (size < 1) return times;
    const std::uint8_t flags = data[0];
    std::size_t at = 1;
    if (flags & kHasModified) {
        if (at + 4 > size) return times;
        times.Modified = FromUnixSeconds(Le32(data + at));
        at += 4;
    }
    // A central header's field keeps the flags of its local one but only the
    // time of last change.
    if ((flags & kHasAccessed) && at + 4 <= size) times.Accessed = FromUnixSeconds(Le32(data + at));
    return times;
}

EntryTimes NtfsTimes(const std::uint8_t* data, std::size_t size) {
    EntryTimes times;
    // Four reserved bytes, then tagged attributes.
    for (std::size_t at = 4; at + 4 <= size;) {
        const std::uint16_t tag = Le16(data + at);
        const std::size_t length = Le16(data + at + 2);
        if (at + 4 + length > size) break;
        if (tag == kNtfsTimesTag && length >= 24) {
            times.Modified = FromFileTime(Le64(data + at + 4));
            if (times.Modified) times.Accessed = FromFileTime(Le64(data + at + 12));
            return times;
        }
        at += 4 + length;
    }
    return times;
}

} // namespace

EntryTimes TimesOf(const std::string& extra) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(extra.data());
    EntryTimes ntfs;
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const std::uint16_t id = Le16(p + at);
        const std::size_t length = Le16(p + at + 2);
        if (at + 4 + length > extra.size()) break;
        if (id == kUnixTimeId) {
            EntryTimes utField = UnixTimes(p + at + 4, length);
            if (utField.Modified) return utField;
        } else if (id == kNtfsId && !ntfs.Modified) {
            ntfs = NtfsTimes(p + at + 4, length);
        }
        at += 4 + length;
    }
    return ntfs;
}

} // namespace mx::archive::zip
