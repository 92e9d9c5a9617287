/*
 * Tests the CRC-32 routines: the table-driven update against known check values, the table and the
 * byte step directly, non-positive lengths, and the wide-step and copying forms against the narrow
 * path. The register is passed by reference. Callers start it at all ones and invert it at the end
 * themselves, since the routines do neither.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "archive/decoders/Crc32.h"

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
        // For the empty string the register is never touched, so 0xFFFFFFFF ^ 0xFFFFFFFF gives 0.
        std::uint32_t r = 0xFFFFFFFFu;
        UpdateCrc32(r, reinterpret_cast<const std::uint8_t*>(c.text), static_cast<std::int32_t>(std::strlen(c.text)));
        EXPECT_EQ(r ^ 0xFFFFFFFFu, c.crc) << '"' << c.text << '"';
    }
}

TEST(Crc32, TableIsTheReflectedPolynomialsAndStepsDoNotInvert) {
    EXPECT_EQ(kCrc32Table[0], 0u);
    EXPECT_EQ(kCrc32Table[1], 0x77073096u);
    // Entry 128 is the reflected polynomial itself.
    EXPECT_EQ(kCrc32Table[128], 0xEDB88320u);
    EXPECT_EQ(kCrc32Table[255], 0x2D02EF8Du);
    // With no pre- or post-inversion, a zero input stays zero, and an index of 1 gives exactly
    // table entry 1.
    EXPECT_EQ(Crc32Byte(0, 0), 0u);
    EXPECT_EQ(Crc32Byte(1, 0), 0x77073096u);
}

TEST(Crc32, LengthZeroOrLessChangesNothing) {
    const std::uint8_t data[] = {1, 2, 3};
    // Negative lengths are a no-op too, not an error.
    for (std::int32_t length : {0, -1, -1000}) {
        std::uint32_t r = 0x12345678u;
        UpdateCrc32(r, data, length);
        EXPECT_EQ(r, 0x12345678u);
    }
}

TEST(Crc32, WideStepsGiveTheSameRegisterAsSingleSteps) {
    std::vector<std::uint8_t> data(70000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 131 + 7 + (i >> 9));
    // Lengths around the 16-, 64-, 128- and 256-byte steps, a whole window and more,
    // from odd addresses and with registers other than the starting one.
    for (Crc32Steps widest : {Crc32Steps::Fold512, Crc32Steps::Fold256, Crc32Steps::Fold128, Crc32Steps::Tables}) {
        for (std::int32_t length : {0,   1,   15,  16,  17,  31,  32,  63,  64,  65,  79,  80,   127,   128,
                                    129, 191, 255, 256, 257, 383, 384, 511, 512, 513, 999, 1000, 32768, 69997}) {
            for (std::uint32_t start : {0xFFFFFFFFu, 0u, 0x9E3779B9u}) {
                // Offsets 1 and 3 start the data off any word boundary.
                for (std::size_t offset : {1, 3}) {
                    std::uint32_t narrow = start, wide = start;
                    UpdateCrc32(narrow, data.data() + offset, length);
                    UpdateCrc32Wide(wide, data.data() + offset, length, widest);
                    EXPECT_EQ(wide, narrow) << "steps " << static_cast<int>(widest) << ", length " << length
                                            << ", start " << start << ", offset " << offset;
                    // The copying form: the same register, the bytes copied, nothing beyond them touched.
                    std::vector<std::uint8_t> copy(static_cast<std::size_t>(length) + 2 * offset, 0xA5);
                    std::uint32_t copying = start;
                    UpdateCrc32WideCopying(copying, data.data() + offset, length, copy.data() + offset, widest);
                    EXPECT_EQ(copying, narrow) << "copying, length " << length << ", offset " << offset;
                    // The copied bytes must equal the source, and both guard regions must still
                    // hold 0xA5.
                    EXPECT_TRUE(std::equal(data.begin() + static_cast<std::ptrdiff_t>(offset),
                                           data.begin() + static_cast<std::ptrdiff_t>(offset) + length,
                                           copy.begin() + static_cast<std::ptrdiff_t>(offset)));
                    EXPECT_TRUE(std::all_of(copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(offset),
                                            [](std::uint8_t b) { return b == 0xA5; }));
                    EXPECT_TRUE(std::all_of(copy.end() - static_cast<std::ptrdiff_t>(offset), copy.end(),
                                            [](std::uint8_t b) { return b == 0xA5; }));
                }
            }
        }
    }
}
