// What a stored name becomes: OEM text, or UTF-8 when flag bit 11 or a matching
// Info-ZIP Unicode path field (0x7075) says so, or when the entry was made on
// Unix and the name is well-formed UTF-8. The program names files in the ANSI
// code page on Windows (1252 under the tests) and in UTF-8 on Linux.
#include <gtest/gtest.h>

#include "archive/StoredNames.h"
#include "tools/zipbuilder/ZipBuilder.h"

using mx::archive::DecodeStoredName;
using mx::archive::StoredName;

namespace {

constexpr std::uint16_t kUtf8 = 0x0800;
constexpr std::uint8_t kMadeOnDos = 0, kMadeOnUnix = 3, kMadeOnNtfs = 11;

using mx::zipbuilder::Le16;
using mx::zipbuilder::Le32;

// An Info-ZIP Unicode path field for a name field holding `forName`.
std::string UnicodePath(const std::string& utf8, const std::string& forName, char version = 1) {
    std::string body = std::string(1, version) + Le32(mx::zipbuilder::Crc32Of(forName)) + utf8;
    return Le16(0x7075) + Le16(static_cast<std::uint16_t>(body.size())) + body;
}

// Another archiver's field before the one that matters (extended timestamp).
const std::string kTimestamp = Le16(0x5455) + Le16(5) + std::string("\x03\x10\x20\x30\x40", 5);

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

} // namespace

TEST(DecodeStoredName, EncodingComesFromTheFlagAUnicodePathFieldOrAUnixMaker) {
    struct Case {
        const char* what;
        StoredName stored;
        std::string onLinux;   // UTF-8
        std::string onWindows; // code page 1252
    };
    const std::string uber = "\xC3\x9C"
                             "ber/na\xC3\xAF"
                             "ve.txt"; // "Über/naïve.txt"
    const std::string uberAnsi = "\xDC"
                                 "ber\\na\xEF"
                                 "ve.txt";
    const std::string uberLinux = "\xC3\x9C"
                                  "ber\\na\xC3\xAF"
                                  "ve.txt";
    const Case cases[] = {
        {"OEM u-umlaut",
         {"\x81"
          "ber.txt"},
         "\xC3\xBC"
         "ber.txt",
         "\xFC"
         "ber.txt"},
        {"OEM peseta takes its best fit", {"\x9E"}, "P", "P"},
        {"OEM 1252 row 0x80 (florin)", {"\x9F"}, "\xC6\x92", "\x83"},
        {"UTF-8 by flag", {uber, kUtf8}, uberLinux, uberAnsi},
        {"flagged name outside the code page",
         {"\xE6\x97\xA5\xE6\x9C\xAC.txt", kUtf8},
         "\xE6\x97\xA5\xE6\x9C\xAC.txt",
         "__.txt"},
        {"no best fit: l-stroke is not l", {"\xC5\x82", kUtf8}, "\xC5\x82", "_"},
        {"no best fit: fullwidth solidus is no separator",
         {"a\xEF\xBC\x8F"
          "b",
          kUtf8},
         "a\xEF\xBC\x8F"
         "b",
         "a_b"},
        {"ill-formed bytes",
         {"a\xFF"
          "b",
          kUtf8},
         "a_b",
         "a_b"},
        {"overlong slash",
         {"\xC0\xAF"
          "x",
          kUtf8},
         "__x",
         "__x"},
        {"Unicode path field",
         {"Uber.txt", 0,
          UnicodePath("\xC3\x9C"
                      "ber.txt",
                      "Uber.txt")},
         "\xC3\x9C"
         "ber.txt",
         "\xDC"
         "ber.txt"},
        {"Unicode path field after another field",
         {"Uber.txt", 0,
          kTimestamp + UnicodePath("\xC3\x9C"
                                   "ber.txt",
                                   "Uber.txt")},
         "\xC3\x9C"
         "ber.txt",
         "\xDC"
         "ber.txt"},
        {"field wins over the flag", {"x.txt", kUtf8, UnicodePath("y.txt", "x.txt")}, "y.txt", "y.txt"},
        {"field of a renamed entry (CRC differs)",
         {"new.txt", 0, UnicodePath("old.txt", "old.txt")},
         "new.txt",
         "new.txt"},
        {"field of an unknown version", {"a.txt", 0, UnicodePath("b.txt", "a.txt", 2)}, "a.txt", "a.txt"},
        {"field running past the extra field",
         {"a.txt", 0, UnicodePath("b.txt", "a.txt").substr(0, 11)},
         "a.txt",
         "a.txt"},
        {"empty name", {""}, "", ""},
        // Info-ZIP's zip on Unix writes UTF-8 with neither the flag nor the field.
        {"unmarked UTF-8 made on Unix", {uber, 0, {}, kMadeOnUnix}, uberLinux, uberAnsi},
        {"made on Unix, not UTF-8: OEM",
         {"\x81"
          "ber.txt",
          0,
          {},
          kMadeOnUnix},
         "\xC3\xBC"
         "ber.txt",
         "\xFC"
         "ber.txt"},
        {"made on Unix, overlong slash: OEM", {"\xC0\xAF", 0, {}, kMadeOnUnix}, "+\xC2\xBB", "+\xBB"},
        {"made on DOS, UTF-8 bytes: OEM", {"\xC3\x9C", 0, {}, kMadeOnDos}, "+\xC2\xA3", "+\xA3"},
        {"made on NTFS, UTF-8 bytes: OEM", {"\xC3\x9C", 0, {}, kMadeOnNtfs}, "+\xC2\xA3", "+\xA3"},
        {"field wins over a Unix maker",
         {"\xC3\x9C", 0, UnicodePath("y.txt", "\xC3\x9C"), kMadeOnUnix},
         "y.txt",
         "y.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeStoredName(c.stored), kWindows ? c.onWindows : c.onLinux) << c.what;
}
