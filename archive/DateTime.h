#pragma once
// Calendar arithmetic in the TDateTime convention: days since 1899-12-30.
#include <cstdint>
#include <optional>

#include "archive/ArcTypes.h"

namespace mx::archive {

// The date as a whole TDateTime, or nothing when the fields are not a valid date
// between the years 1 and 9999.
std::optional<TDateTime> EncodeDate(int year, int month, int day);
// The time of day as a fraction, or nothing when a field is out of range.
std::optional<TDateTime> EncodeTime(int hour, int minute, int second, int millisecond);

// An MS-DOS date (high half) and time (low half); 0 and values that are not a
// valid moment give 1980-01-01 00:00.
TDateTime DosDateTimeToDateTime(std::uint32_t dosDateTime);

inline constexpr TDateTime kDosEpoch = 29221.0; // 1980-01-01 00:00

} // namespace mx::archive
