// Method 6 (imploded) through the decoder layer alone. Streams are built by hand: the tree
// descriptions as bytes, then the items bit by bit (see BitWriter).
#include <gtest/gtest.h>

#include "archive/Messages.h"
#include "tests/support/DecodeHarness.h"
#include "tests/support/LegacyZipReader.h"
#include "tools/legacyzip/BitWriter.h"

using namespace mx::test;
using mx::archive::msgAmbiguousTree;
using mx::archive::msgBadBlock;
using mx::archive::msgMoreThanDeclared;
using mx::legacyzip::BitWriter;

namespace {

constexpr std::uint16_t k4K2T = 0, k8K2T = 2, k4K3T = 4, k8K3T = 6;

// 64 codes of 6 bits: symbol s gets the code 63 - s.
const std::string kTree64 = "\x03\xF5\xF5\xF5\xF5";
// 256 codes of 8 bits: symbol s gets the code 255 - s.
const std::string kTree256 = std::string("\x0F") + std::string(16, '\xF7');
// Two codes of one bit: symbol 1 gets 0, symbol 0 gets 1.
const std::string kTreeTwo("\x00\x10", 2);

bool ThreeTrees(std::uint16_t flags) { return (flags & 4) != 0; }
int LowBits(std::uint16_t flags) { return (flags & 2) ? 7 : 6; }
int MinMatch(std::uint16_t flags) { return ThreeTrees(flags) ? 3 : 2; }

// Items over the full trees above.
struct Items {
    explicit Items(std::uint16_t f) : flags(f) {
        if (ThreeTrees(flags)) bits.Bytes(kTree256);
        bits.Bytes(kTree64).Bytes(kTree64);
    }
    Items& Literal(std::uint8_t c) {
        bits.Put(1, 1);
        if (ThreeTrees(flags))
            bits.Code(255u - c, 8);
        else
            bits.Byte(c);
        return *this;
    }
    // distance 1 to 8192 (4096), length from the minimum up.
    Items& Match(std::uint32_t distance, int length) {
        std::uint32_t d = distance - 1;
        int extra = length - MinMatch(flags);
        bits.Put(0, 1).Put(d, LowBits(flags)).Code(63u - (d >> LowBits(flags)), 6);
        if (extra >= 63)
            bits.Code(0, 6).Put(static_cast<std::uint32_t>(extra - 63), 8);
        else
            bits.Code(63u - static_cast<std::uint32_t>(extra), 6);
        return *this;
    }
    std::uint16_t flags;
    BitWriter bits;
};

DecodeResult Explode(std::uint16_t flags, const std::string& packed, std::int32_t unpackedSize) {
    DecodeRequest r;
    r.method = 6;
    r.flags = flags;
    r.packed = packed;
    r.unpackedSize = unpackedSize;
    return Decode(r);
}

} // namespace

TEST(ExplodeTrees, TwoCodesOfOneBitPutSymbolZeroOnTheOneBranch) {
    // Length and distance trees are both the two-code tree; literals are plain.
    struct Row {
        int lengthBit;
        std::string expected;
    };
    for (Row row : {Row{1, "xxx"}, Row{0, "xxxx"}}) {
        BitWriter b;
        b.Bytes(kTreeTwo + kTreeTwo);
        b.Put(1, 1).Byte('x');                                                             // literal
        b.Put(0, 1).Put(0, 6).Put(1, 1).Put(static_cast<std::uint32_t>(row.lengthBit), 1); // distance 1
        DecodeResult r = Explode(k4K2T, b.Str(), static_cast<std::int32_t>(row.expected.size()));
        EXPECT_EQ(r.output, row.expected) << "length bit " << row.lengthBit;
        EXPECT_TRUE(r.errors.empty());
    }
}

TEST(ExplodeTrees, BadDescriptionsAreReported) {
    const std::string three("\x00\x20", 2);                   // three codes of one bit: the third wraps onto the first
    const std::string sixtyFive = "\x04\xF5\xF5\xF5\xF5\x00"; // 65 entries for 64 symbols
    const std::string literals257 = std::string("\x10") + std::string(16, '\xF7') + std::string(1, '\x00');
    const std::string deep = "\x03\xFF\xFF\xFF\xFF"; // 64 codes of 16 bits need more nodes than the tree has
    struct Row {
        const char* what;
        std::uint16_t flags;
        std::string packed;
        std::int32_t error;
    };
    for (const Row& row : {
             Row{"over-full length tree", k4K2T, three + kTree64, msgAmbiguousTree},
             Row{"over-full distance tree", k8K2T, kTree64 + three, msgAmbiguousTree},
             Row{"over-full literal tree", k4K3T, three + kTree64 + kTree64, msgAmbiguousTree},
             Row{"65 length entries", k4K2T, sixtyFive + kTree64, msgBadBlock},
             Row{"257 literal entries", k8K3T, literals257 + kTree64 + kTree64, msgBadBlock},
             Row{"no data at all", k8K3T, "", msgBadBlock},
             // Missing bytes read as 255, sixteen codes each, until the count runs over.
             Row{"input ends inside the trees", k4K2T, "\x07\x15", msgBadBlock},
             Row{"input ends after a tree", k4K2T, kTree64, msgBadBlock},
             Row{"sparse tree too deep for its nodes", k4K2T, deep + kTree64, msgAmbiguousTree},
         }) {
        DecodeResult r = Explode(row.flags, row.packed, 10);
        EXPECT_EQ(r.errors, std::vector<std::int32_t>{row.error}) << row.what;
        EXPECT_EQ(r.output, "") << row.what;
    }
}

TEST(ExplodeTrees, DecodingIntoAnEmptyBranchIsReported) {
    // A length tree of one code (symbol 0 on the 0 branch); the match then takes
    // the 1 branch.
    BitWriter b;
    b.Bytes(std::string("\x00\x00", 2) + kTree64);
    b.Put(1, 1).Byte('q');
    b.Put(0, 1).Put(0, 6).Code(63, 6).Put(1, 1);
    DecodeResult r = Explode(k4K2T, b.Str(), 100);
    EXPECT_EQ(r.errors, std::vector<std::int32_t>{msgAmbiguousTree});
    EXPECT_EQ(r.output, "q"); // what came before the error is kept
}

TEST(ExplodeItems, LengthSymbol63TakesEightMoreBits) {
    struct Row {
        std::uint16_t flags;
        int length;
    };
    // 63 + 255 + the minimum: 320 with two trees, 321 (the longest) with three.
    for (Row row : {Row{k4K2T, 2 + 63}, Row{k4K2T, 2 + 63 + 255}, Row{k8K3T, 3 + 63}, Row{k8K3T, 3 + 63 + 255},
                    Row{k4K3T, 3 + 62}, Row{k8K2T, 2}}) {
        Items items(row.flags);
        items.Literal('a').Match(1, row.length);
        DecodeResult r = Explode(row.flags, items.bits.Str(), 1 + row.length);
        EXPECT_EQ(r.output, std::string(static_cast<std::size_t>(1 + row.length), 'a'))
            << "flags " << row.flags << ", length " << row.length;
        EXPECT_TRUE(r.errors.empty());
    }
}

TEST(ExplodeItems, MatchAtTheStartCopiesZeroBytes) {
    for (std::uint16_t flags : {k4K2T, k8K2T, k4K3T, k8K3T}) {
        Items items(flags);
        items.Match(flags & 2 ? 8192 : 4096, 5).Literal('z');
        DecodeResult r = Explode(flags, items.bits.Str(), 6);
        EXPECT_EQ(r.output, std::string(5, '\0') + "z") << "flags " << flags;
    }
}

TEST(ExplodeItems, FarthestDistanceOfEachDictionary) {
    for (std::uint16_t flags : {k4K2T, k8K2T, k4K3T, k8K3T}) {
        const std::uint32_t window = flags & 2 ? 8192 : 4096;
        std::string history;
        for (std::uint32_t i = 0; i < window + 10; ++i)
            history.push_back(static_cast<char>((i * 7 + i / 256) & 0xFF));
        Items items(flags);
        for (char c : history)
            items.Literal(static_cast<std::uint8_t>(c));
        items.Match(window, 4);
        std::string expected = history + history.substr(history.size() - window, 4);
        DecodeResult r = Explode(flags, items.bits.Str(), static_cast<std::int32_t>(expected.size()));
        EXPECT_TRUE(r.output == expected) << "flags " << flags;
        EXPECT_TRUE(r.errors.empty());
    }
}

TEST(ExplodeItems, OverlappingMatchRepeatsItsOwnOutput) {
    Items items(k8K3T);
    items.Literal('a').Literal('b').Literal('c').Match(3, 10);
    EXPECT_EQ(Explode(k8K3T, items.bits.Str(), 13).output, "abcabcabcabca");
}

TEST(ExplodeEnd, SizeDecidesWhereTheEntryEnds) {
    struct Row {
        const char* what;
        std::int32_t unpackedSize;
        std::string expected;
        std::vector<std::int32_t> errors;
    };
    // The stream holds 'h', 'i' and a match of 6; trailing bits stay unread.
    Items items(k4K2T);
    items.Literal('h').Literal('i').Match(2, 6).Literal('!');
    for (const Row& row : {
             Row{"stops at the size", 8, "hihihihi", {}},
             Row{"a match past the size is cut there, and fails the entry", 3, "hih", {msgMoreThanDeclared}},
             Row{"size 0 holds no item", 0, "", {}},
             Row{"size 1", 1, "h", {}},
         }) {
        DecodeResult r = Explode(k4K2T, items.bits.Str(), row.unpackedSize);
        EXPECT_EQ(r.output, row.expected) << row.what;
        EXPECT_EQ(r.errors, row.errors) << row.what;
    }
}

TEST(ExplodeEnd, TruncatedDataStopsInsteadOfInventingOutput) {
    // Ten literals, then the data ends while the entry claims a million bytes.
    for (std::uint16_t flags : {k4K2T, k8K2T, k4K3T, k8K3T}) {
        Items items(flags);
        for (char c : std::string("0123456789"))
            items.Literal(static_cast<std::uint8_t>(c));
        std::string packed = items.bits.Str();
        DecodeResult whole = Explode(flags, packed, 1000000);
        EXPECT_EQ(whole.output, "0123456789") << "flags " << flags;
        EXPECT_TRUE(whole.errors.empty());
        // Cut inside the last literal: the items before it are all there is.
        DecodeResult cut = Explode(flags, packed.substr(0, packed.size() - 1), 1000000);
        EXPECT_LT(cut.output.size(), 10u);
        EXPECT_EQ(cut.output, std::string("0123456789").substr(0, cut.output.size()));
    }
}

TEST(ExplodeFixtures, RealImplodedEntriesPassTheirCrc) {
    if (!HostFileExists(SharedFixture("INDEX.md"))) GTEST_SKIP() << "shared fixtures are absent";
    int checked = 0;
    for (const char* name : {"commons-compress/imploding-4Kdict-2trees.zip",
                             "commons-compress/imploding-8Kdict-3trees.zip", "commons-compress/lorem-ipsum-implode.zip",
                             "commons-compress/moby-imploded.zip", "zip2/implode.zip", "sharpcompress/Zip.implode.zip",
                             "defacto2/PKZ110.ZIP", "defacto2/IMPLODE.ZIP", "defacto2-archive/HWIMPODE.ZIP"}) {
        for (const LegacyZipEntry& e : ReadLegacyZip(ReadHostFile(SharedFixture(name)))) {
            if (e.method != 6) continue;
            DecodeResult r = Decode(RequestFor(e));
            EXPECT_EQ(r.crc, e.crc) << name << ": " << e.name;
            EXPECT_EQ(r.output.size(), e.unpackedSize) << name << ": " << e.name;
            EXPECT_TRUE(r.errors.empty()) << name << ": " << e.name;
            ++checked;
        }
    }
    EXPECT_GE(checked, 150);
}
