/*
 * Checks the CRC-32 routines against known check values and against sample entries of the table.
 * Lengths of zero or less must leave the register alone, and the wide update path must agree with
 * the single-byte path. The caller presets the register to all ones and inverts it at the end,
 * because the update functions do neither.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "archive/Crc32.h"

using namespace mx::archive;

TEST(Crc32, MatchesPublishedCheckValues) {
    struct Case {
        const char* text;
        std::uint32_t crc;
    };
    for (Case c : {Case{"", 0x00000000u},
                   {"a", 0xE8B7BE43u},
                   {"123456789", 0xCBF43926u},
                   {"The quick brown fox jumps over the lazy dog", 0x414FA339u}}) {
        // Presets the register; the result is inverted below before it is compared, as the
        // routines leave both steps to the caller.
        std::uint32_t r = 0xFFFFFFFFu;
        UpdateCrc32(r, reinterpret_cast<const std::uint8_t*>(c.text), static_cast<std::int32_t>(std::strlen(c.text)));
        EXPECT_EQ(r ^ 0xFFFFFFFFu, c.crc) << '"' << c.text << '"';
    }
}

TEST(Crc32, TableIsTheReflectedPolynomialsAndStepsDoNotInvert) {
    EXPECT_EQ(kCrc32Table[0], 0u);
    EXPECT_EQ(kCrc32Table[1], 0x77073096u);
    EXPECT_EQ(kCrc32Table[128], 0xEDB88320u);
    EXPECT_EQ(kCrc32Table[255], 0x2D02EF8Du);
    EXPECT_EQ(Crc32Byte(0, 0), 0u);
    EXPECT_EQ(Crc32Byte(1, 0), 0x77073096u);
}

TEST(Crc32, LengthZeroOrLessChangesNothing) {
    const std::uint8_t data[] = {1, 2, 3};
    // Negative lengths are accepted by the int32 parameter and must act like zero.
    for (std::int32_t length : {0, -1, -1000}) {
        std::uint32_t r = 0x12345678u;
        UpdateCrc32(r, data, length);
        EXPECT_EQ(r, 0x12345678u);
    }
}

TEST(Crc32, WideStepsGiveTheSameRegisterAsSingleSteps) {
    std::vector<std::uint8_t> data(1000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 131 + 7);
    for (std::int32_t length : {0, 1, 15, 16, 17, 31, 32, 999, 1000}) {
        std::uint32_t narrow = 0xFFFFFFFFu, wide = 0xFFFFFFFFu;
        // Starting one byte into the buffer and taking one byte less gives the wide path an
        // unaligned start and odd counts. For example, 16 becomes 15 bytes from offset 1, 17
        // becomes 16, and 0 stays 0.
        UpdateCrc32(narrow, data.data() + 1, length - (length > 0 ? 1 : 0));
        UpdateCrc32Wide(wide, data.data() + 1, length - (length > 0 ? 1 : 0));
        EXPECT_EQ(wide, narrow) << length;
    }
}
