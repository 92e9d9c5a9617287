// The time fields of an extra field read into moments: which field wins, how
// far each is read, and what a field that lies about its length gives.
#include <gtest/gtest.h>

#include "archive/zip/TimeFields.h"
#include "tools/zipbuilder/ZipBuilder.h"

using mx::archive::zip::TimesOf;
using mx::platform::UtcTime;
using mx::zipbuilder::Le16;
using mx::zipbuilder::NtfsTimeField;
using mx::zipbuilder::NtfsTimeOf;
using mx::zipbuilder::UnixTimeField;

namespace {

// One row: the raw extra-field bytes, and the modified and accessed moments TimesOf should give
// from them; an empty optional means that time is expected not to be read at all.
struct TimeCase {
    const char* what;
    std::string extra;
    std::optional<UtcTime> modified, accessed;
};

} // namespace

TEST(TimeFields, ReadAsTheArchiversWroteThem) {
    // A field of another kind: ID 0x0001, a data size of 8, then eight zero bytes. Put before a UT
    // field, it shows that a field TimesOf does not use is stepped over by its length and the
    // field after it is still read.
    const std::string zip64 = Le16(0x0001) + Le16(8) + std::string(8, '\0');
    // The last two rows announce more bytes than follow (9 against 5, then 200 against the UT
    // field's length). Both expect no time at all, so a length that runs past the end ends the
    // read, and no part of a field is taken.
    const TimeCase cases[] = {
        {"no field", "", std::nullopt, std::nullopt},
        {"a central UT field: the last change only", UnixTimeField(3, {1577937906}), UtcTime{1577937906, 0},
         std::nullopt},
        {"a local UT field: change and access", UnixTimeField(3, {1577937906, 1600000000}), UtcTime{1577937906, 0},
         UtcTime{1600000000, 0}},
        {"UT announcing the access time only", UnixTimeField(2, {1600000000}), std::nullopt, std::nullopt},
        {"UT past 2038: unsigned", UnixTimeField(1, {0xF0000000u}), UtcTime{0xF0000000LL, 0}, std::nullopt},
        {"UT announcing a time it has no room for", UnixTimeField(1, {}), std::nullopt, std::nullopt},
        {"NTFS: to the 100 ns", NtfsTimeField(NtfsTimeOf(1500000000, 1234567), NtfsTimeOf(1500000100), 0),
         UtcTime{1500000000, 123456700}, UtcTime{1500000100, 0}},
        {"NTFS with no time set", NtfsTimeField(0, 0, 0), std::nullopt, std::nullopt},
        {"UT wins over NTFS, whatever their order",
         NtfsTimeField(NtfsTimeOf(1500000000), 0, 0) + UnixTimeField(1, {1000000000}), UtcTime{1000000000, 0},
         std::nullopt},
        {"a Zip64 field first", zip64 + UnixTimeField(1, {1000000000}), UtcTime{1000000000, 0}, std::nullopt},
        {"a field whose length runs past the end", Le16(0x5455) + Le16(9) + "\x01\x00\xCA\x9A\x3B", std::nullopt,
         std::nullopt},
        {"a first field whose length runs past the end hides what follows",
         Le16(0x1234) + Le16(200) + UnixTimeField(1, {1000000000}), std::nullopt, std::nullopt},
    };
    for (const TimeCase& c : cases) {
        // Each row is read on its own; the whole extra string goes in, with no header around it.
        const auto times = TimesOf(c.extra);
        EXPECT_EQ(times.Modified, c.modified) << c.what;
        EXPECT_EQ(times.Accessed, c.accessed) << c.what;
    }
}
