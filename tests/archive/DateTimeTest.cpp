/*
 * Tests the conversion of a packed DOS date and time into a day count, where day 0 is 1899-12-30
 * and the time of day is a fraction of 86400 seconds. Every invalid field, and a zero date, falls
 * back to 29221.0, the value for 1980-01-01. EncodeDate is checked alone for its zero day and for
 * dates it rejects.
 */
#include <gtest/gtest.h>

#include "archive/DateTime.h"
#include "archive/UnZIP.h"

using namespace mx::archive;

namespace {
// Packs year minus 1980 from bit 25, month from bit 21, day from bit 16, hour from bit 11 and
// minute from bit 5, with the seconds halved in the low 5 bits. So 44 s is stored as 22, and 60 s
// as 30, which the conversion rejects.
constexpr std::uint32_t Dos(int y, int mo, int d, int h, int mi, int s) {
    return (static_cast<std::uint32_t>(y - 1980) << 25) | (static_cast<std::uint32_t>(mo) << 21) |
           (static_cast<std::uint32_t>(d) << 16) | (static_cast<std::uint32_t>(h) << 11) |
           (static_cast<std::uint32_t>(mi) << 5) | static_cast<std::uint32_t>(s / 2);
}
} // namespace

TEST(ZipDateToDateTime, ConvertsValidMomentsAndFallsBackTo1980) {
    struct Case {
        const char* what;
        std::uint32_t dos;
        double expected;
    };
    // 12:30:44 is 45044 seconds, about 0.5213 of a day.
    const double t123044 = (12 * 3600 + 30 * 60 + 44) / 86400.0;
    const Case cases[] = {
        {"zero", 0, 29221.0},
        {"1980-01-01 00:00:00", Dos(1980, 1, 1, 0, 0, 0), 29221.0},
        {"1999-11-10 12:30:44", Dos(1999, 11, 10, 12, 30, 44), 36474.0 + t123044},
        {"2000-02-29 (leap day)", Dos(2000, 2, 29, 0, 0, 0), 36585.0},
        {"latest DOS moment 2107-12-31 23:59:58", Dos(2107, 12, 31, 23, 59, 58),
         75971.0 + (23 * 3600 + 59 * 60 + 58) / 86400.0},
        {"month 13", Dos(1999, 13, 10, 12, 30, 44), 29221.0},
        {"month 0", Dos(1999, 0, 10, 0, 0, 0), 29221.0},
        {"day 0", Dos(1999, 11, 0, 0, 0, 0), 29221.0},
        {"1999-02-29 (no leap day)", Dos(1999, 2, 29, 0, 0, 0), 29221.0},
        {"hour 24", Dos(1999, 11, 10, 24, 0, 0), 29221.0},
        {"minute 60", Dos(1999, 11, 10, 0, 60, 0), 29221.0},
        {"seconds field 30 (60 s)", Dos(1999, 11, 10, 0, 0, 60), 29221.0},
        {"time only, date 0", 0x0000FFFFu, 29221.0},
    };
    TUnZIP z;
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(z.ZipDateToDateTime(c.dos), c.expected) << c.what;
}

TEST(ZipDateToDateTime, EncodeDateCountsDaysFrom18991230) {
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(1, 1, 1), -693593.0);
    // Each of these dates must produce no value: 1900 has no February 29, and year 10000 is out of
    // range.
    EXPECT_FALSE(EncodeDate(1900, 2, 29)); // 1900 was no leap year
    EXPECT_FALSE(EncodeDate(10000, 1, 1));
}
