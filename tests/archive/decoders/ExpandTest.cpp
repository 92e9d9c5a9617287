// Methods 2 to 5 (reduced) through the decoder layer alone. Most streams use empty follower
// sets, so every byte of the DLE layer is a plain 8-bit field.
#include <gtest/gtest.h>

#include <map>

#include "tests/support/DecodeHarness.h"
#include "tests/support/LegacyZipReader.h"
#include "tools/legacyzip/BitWriter.h"

using namespace mx::test;
using mx::legacyzip::BitWriter;

namespace {

// Follower sets for 255 down to 0; the map gives the non-empty ones.
BitWriter Sets(const std::map<int, std::string>& sets = {}) {
    BitWriter b;
    for (int value = 255; value >= 0; --value) {
        auto it = sets.find(value);
        std::string followers = it == sets.end() ? "" : it->second;
        b.Put(static_cast<std::uint32_t>(followers.size()), 6);
        b.Bytes(followers);
    }
    return b;
}

DecodeResult Expand(int factor, const std::string& packed, std::int32_t unpackedSize) {
    DecodeRequest r;
    r.method = static_cast<std::uint32_t>(factor + 1);
    r.packed = packed;
    r.unpackedSize = unpackedSize;
    return Decode(r);
}

// 300 bytes of history without a DLE in it.
std::string History() {
    std::string h;
    for (int i = 0; i < 300; ++i)
        h.push_back(static_cast<char>('A' + i % 41));
    return h;
}

std::string Str(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes)
        s.push_back(static_cast<char>(b));
    return s;
}

// A copy from 2 back: the last two bytes over and over.
std::string Alternating(char a, char b, int length) {
    std::string s;
    for (int i = 0; i < length; ++i)
        s.push_back(i % 2 ? b : a);
    return s;
}

} // namespace

TEST(ExpandDle, SequencesAfterHistory) {
    const std::string h = History();
    struct Row {
        const char* what;
        int factor;
        std::string dle; // after the history
        std::string expected;
    };
    for (const Row& row : {
             Row{"DLE 0 is a literal 144", 1, Str({144, 0}), h + "\x90"},
             Row{"factor 1: 144 0x85 0x10 copies 8 from 273 back", 1, Str({144, 0x85, 0x10}),
                 h + h.substr(300 - 273, 8)},
             Row{"factor 1: all seven length bits set take a third byte", 1, Str({144, 0x7F, 10, 0x00}),
                 h + std::string(127 + 10 + 3, h[299])},
             Row{"factor 2: longest copy, 321", 2, Str({144, 0x3F, 255, 0}), h + std::string(321, h[299])},
             Row{"factor 3: 5 length bits", 3, Str({144, 0x21, 0x2A}), h + h.substr(300 - (256 + 0x2A + 1), 4)},
             Row{"factor 4: the farthest distance, 4096", 4, Str({144, 0xF0, 0xFF}), h + std::string(3, '\0')},
             Row{"factor 4: 15 length bits take a third byte", 4, Str({144, 0x0F, 2, 1}),
                 h + Alternating(h[298], h[299], 15 + 2 + 3)},
         }) {
        BitWriter b = Sets();
        b.Bytes(h).Bytes(row.dle);
        DecodeResult r = Expand(row.factor, b.Str(), static_cast<std::int32_t>(row.expected.size()));
        EXPECT_EQ(r.output.size(), row.expected.size()) << row.what;
        EXPECT_TRUE(r.output == row.expected) << row.what;
        EXPECT_TRUE(r.errors.empty()) << row.what;
    }
}

TEST(ExpandDle, CopyAtTheStartReadsZeroBytes) {
    for (int factor = 1; factor <= 4; ++factor) {
        BitWriter b = Sets();
        b.Bytes(Str({144, 0x05, 0x00, 'k'}));
        EXPECT_EQ(Expand(factor, b.Str(), 9).output, std::string(8, '\0') + "k") << "factor " << factor;
    }
}

TEST(ExpandFollowers, SetsAreReadFrom255DownAndPickedByIndex) {
    // The set of 255 comes first in the data, the set of 0 last. The byte
    // before the first one counts as 0.
    BitWriter b = Sets({{0, "PQR"}, {'R', "\xFF"}, {255, "!"}});
    b.Put(0, 1).Put(1, 2); // after 0: index 1 of 3 (2 bits) is 'Q'
    b.Byte('z');           // 'Q' has an empty set: a plain byte, no flag
    b.Byte('R');           // so has 'z'
    b.Put(0, 1).Put(0, 1); // after 'R': index 0 of 1 (1 bit) is 255
    b.Put(0, 1).Put(0, 1); // after 255: '!'
    b.Byte('#');           // '!' has an empty set
    DecodeResult r = Expand(1, b.Str(), 6);
    EXPECT_EQ(r.output, Str({'Q', 'z', 'R', 255, '!', '#'}));
}

TEST(ExpandFollowers, FlagOneMeansAPlainByteEvenForAMember) {
    BitWriter b = Sets({{0, "ab"}});
    b.Put(1, 1).Byte('a'); // 'a' sent plainly although it is in the set
    b.Byte('c');
    EXPECT_EQ(Expand(2, b.Str(), 2).output, "ac");
}

TEST(ExpandFollowers, OversizedCountsStayInsideTheirSet) {
    struct Row {
        const char* what;
        int count; // as sent, up to 63
        int index; // 6 bits: counts above 32 take 6-bit indexes
        char expected;
    };
    for (const Row& row : {
             Row{"index within the kept 32", 40, 3, 'd'},
             Row{"index past the kept 32", 40, 35, '\0'},
             Row{"index past the count", 33, 34, '\0'},
             Row{"count 63, last index", 63, 63, '\0'},
         }) {
        std::string followers;
        for (int i = 0; i < row.count; ++i)
            followers.push_back(static_cast<char>('a' + i % 26));
        // All the sent bytes are read, so what follows the sets stays in step.
        BitWriter b = Sets({{0, followers}});
        b.Put(0, 1).Put(static_cast<std::uint32_t>(row.index), 6);
        if (row.expected == '\0') b.Put(1, 1); // after 0 its set is in force again
        b.Byte('!');
        DecodeResult r = Expand(1, b.Str(), 2);
        EXPECT_EQ(r.output, std::string(1, row.expected) + "!") << row.what;
    }
}

TEST(ExpandEnd, SizeDecidesWhereTheEntryEnds) {
    // Three plain bytes end exactly on a byte boundary, so the last packed byte
    // is fetched while the second one is still being read; the third must still
    // come out.
    BitWriter b = Sets();
    b.Bytes("abc");
    struct Row {
        const char* what;
        std::string packed;
        std::int32_t unpackedSize;
        std::string expected;
    };
    for (const Row& row : {
             Row{"whole entry, the last byte's bits decoded too", b.Str(), 3, "abc"},
             Row{"trailing data past the size is left alone", b.Str() + "xyz", 3, "abc"},
             Row{"size 0", b.Str(), 0, ""},
             Row{"truncated: stops at the end of the input", b.Str(), 1000000, "abc"},
             Row{"input ends inside the follower sets", std::string(50, '\0'), 1000000, ""},
             Row{"an open DLE sequence at the end is dropped", b.Str() + "\x90\x05", 1000000, "abc"},
         }) {
        DecodeResult r = Expand(3, row.packed, row.unpackedSize);
        EXPECT_EQ(r.output, row.expected) << row.what;
        EXPECT_TRUE(r.errors.empty()) << row.what;
    }
}

TEST(ExpandFixtures, RealReducedEntriesMatchTheSameFilesShrunk) {
    if (!HostFileExists(SharedFixture("INDEX.md"))) GTEST_SKIP() << "shared fixtures are absent";
    int compared = 0;
    for (const ReducedWithSibling& row : kReducedWithSiblings) {
        std::map<std::string, LegacyZipEntry> sibling;
        for (LegacyZipEntry& e : ReadLegacyZip(ReadHostFile(SharedFixture(row.sibling))))
            sibling[e.name] = e;
        for (const LegacyZipEntry& e : ReadLegacyZip(ReadHostFile(SharedFixture(row.reduced)))) {
            if (e.method < 2 || e.method > 5) continue;
            SCOPED_TRACE(std::string(row.reduced) + ": " + e.name);
            DecodeResult r = Decode(RequestFor(e));
            EXPECT_EQ(r.crc, e.crc);
            EXPECT_EQ(r.output.size(), e.unpackedSize);
            auto it = sibling.find(e.name);
            if (it == sibling.end() || it->second.crc != e.crc) continue;
            // The same file, stored or shrunk: decoded by the other path.
            std::string other = it->second.method == 0 ? it->second.packed : Decode(RequestFor(it->second)).output;
            EXPECT_TRUE(r.output == other);
            ++compared;
        }
    }
    EXPECT_GE(compared, 30);
}
