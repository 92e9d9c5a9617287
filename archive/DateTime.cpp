/*
 * Converts calendar fields and packed DOS date-times to day counts, with the time of day as a
 * fraction. Fields that are out of range are refused rather than rolled over.
 */
#include "archive/DateTime.h"

namespace mx::archive {

namespace {
bool IsLeapYear(int y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

int DaysInMonth(int y, int m) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}
} // namespace

std::optional<TDateTime> EncodeDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return std::nullopt;
    int dayOfYear = day;
    for (int m = 1; m < month; ++m)
        dayOfYear += DaysInMonth(year, m);
    int y = year - 1;
    // Days before the year plus the day of the year: 1899-12-30 gives 1898*365 + 474 - 18 + 4 +
    // 364 = 693594, so it encodes as 0.
    long days = static_cast<long>(y) * 365 + y / 4 - y / 100 + y / 400 + dayOfYear;
    // 693594 days lie between 0001-01-01 (day 1) and 1899-12-30.
    return static_cast<TDateTime>(days - 693594);
}

std::optional<TDateTime> EncodeTime(int hour, int minute, int second, int millisecond) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        return std::nullopt;
    long ms = ((static_cast<long>(hour) * 60 + minute) * 60 + second) * 1000L + millisecond;
    // Milliseconds over the 86400000 in a day: 12:00:00.000 gives 0.5.
    return static_cast<TDateTime>(ms) / 86400000.0;
}

TDateTime DosDateTimeToDateTime(std::uint32_t dosDateTime) {
    // Zero is caught first, though its zero month and day would fail EncodeDate with the same
    // result.
    if (dosDateTime == 0) return kDosEpoch;
    std::uint32_t time = dosDateTime & 0xFFFF;
    std::uint32_t date = dosDateTime >> 16;
    auto d = EncodeDate(static_cast<int>((date >> 9) + 1980), static_cast<int>((date >> 5) & 0x0F),
                        static_cast<int>(date & 0x1F));
    auto t = EncodeTime(static_cast<int>(time >> 11), static_cast<int>((time >> 5) & 0x3F),
                        static_cast<int>((time & 0x1F) * 2), 0);
    if (!d || !t) return kDosEpoch;
    return *d + *t;
}

} // namespace mx::archive
