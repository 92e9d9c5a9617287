#pragma once
// The times an entry's extra field gives as moments, finer and without the
// DOS date's time zone: Info-ZIP's "UT" field (0x5455), seconds since 1970,
// and the NTFS field (0x000A), 100-nanosecond steps since 1601.
#include <optional>
#include <string>

#include "platform/UtcTime.h"

namespace mx::archive::zip {

struct EntryTimes {
    std::optional<platform::UtcTime> Modified;
    std::optional<platform::UtcTime> Accessed; // a local header's UT field may carry it
};

// The UT field wins where both are there, as Info-ZIP unzip and bsdtar read
// it (7-Zip prefers NTFS); without it the NTFS field's tag 1 is read. A UT
// time is an unsigned 32-bit count, as bsdtar and 7-Zip read it, so dates up
// to 2106 come out right (the field has no room for dates before 1970). A
// field that runs past the end of the extra field ends the search; a time
// the field has no room for is not there.
EntryTimes TimesOf(const std::string& extra);

} // namespace mx::archive::zip
