// Method 1 (shrunk) through the decoder layer alone. Streams are lists of codes, each
// written with the width the decoder has at that point.
#include <gtest/gtest.h>

#include "archive/Messages.h"
#include "tests/support/DecodeHarness.h"
#include "tests/support/LegacyZipReader.h"
#include "tools/legacyzip/BitWriter.h"

using namespace mx::test;
using mx::archive::msgBadBlock;
using mx::archive::msgStackOverflow;
using mx::legacyzip::BitWriter;

namespace {

constexpr std::uint32_t kGrow[] = {256, 1};  // widen the codes by one bit
constexpr std::uint32_t kClear[] = {256, 2}; // partial clear

// Writes codes, following the decoder's width through grow sequences.
class Codes {
public:
    Codes& Add(std::initializer_list<std::uint32_t> codes) {
        for (std::uint32_t c : codes)
            Put(c);
        return *this;
    }
    Codes& Grow() {
        Put(kGrow[0]);
        Put(kGrow[1]);
        ++width_;
        return *this;
    }
    Codes& Clear() {
        Put(kClear[0]);
        Put(kClear[1]);
        return *this;
    }
    // For widths past 32 bits: the low 32 bits, then the rest.
    Codes& Wide(std::uint32_t low, std::uint32_t high) {
        bits_.Put(low, 32).Put(high, width_ - 32);
        return *this;
    }
    std::string Str() const { return bits_.Str(); }

private:
    void Put(std::uint32_t code) {
        for (int done = 0; done < width_; done += 16) {
            int n = width_ - done < 16 ? width_ - done : 16;
            bits_.Put(done < 32 ? code >> done : 0, n);
        }
    }
    BitWriter bits_;
    int width_ = 9;
};

DecodeResult Unshrink(const std::string& packed) {
    DecodeRequest r;
    r.method = 1;
    r.packed = packed;
    r.unpackedSize = -1; // the most there can be: the codes decide where these end
    return Decode(r);
}

using Errors = std::vector<std::int32_t>;

} // namespace

TEST(UnshrinkCodes, StringsFromCodes) {
    struct Row {
        const char* what;
        std::string packed;
        std::string expected;
        Errors errors;
    };
    for (const Row& row : {
             Row{"bytes", Codes().Add({'a', 'b', 'c'}).Str(), "abc", {}},
             Row{"a defined code", Codes().Add({'a', 'b', 257}).Str(), "abab", {}},
             Row{"the code about to be defined", Codes().Add({'a', 257}).Str(), "aaa", {}},
             Row{"the code about to be defined, twice", Codes().Add({'a', 'b', 258, 259}).Str(), "abbbbbb", {}},
             Row{"first code 300 is the byte 44", Codes().Add({300}).Str(), ",", {}},
             Row{"first code 256 is the byte 0", Codes().Add({256, 'z'}).Str(), std::string("\0z", 2), {}},
             // 257 = (300, 'x') and 300 has no string: the chain breaks off there
             // and its byte (0) begins the string.
             Row{"walk reaches a code without parent", Codes().Add({300, 'x', 257}).Str(), std::string(",x\0x", 4), {}},
             Row{"grow to 10 bits", Codes().Add({'a'}).Grow().Add({'b', 257, 'X'}).Str(), "ababX", {}},
             Row{"empty entry", "", "", {msgBadBlock}},
             Row{"control code at the end", Codes().Add({'a', 256}).Str(), "a", {msgBadBlock}},
             Row{"control code with 3", Codes().Add({'a', 256, 3, 'b'}).Str(), "a", {msgBadBlock}},
             Row{"control code with 0", Codes().Add({'a', 256, 0}).Str(), "a", {msgBadBlock}},
             Row{"code above 8191 at 14 bits",
                 Codes().Add({'a'}).Grow().Grow().Grow().Grow().Grow().Add({'b', 9000, 'c'}).Str(),
                 "ab",
                 {msgBadBlock}},
             Row{"leftover bits shorter than a code", Codes().Add({'a', 'b'}).Str(), "ab", {}},
         }) {
        DecodeResult r = Unshrink(row.packed);
        EXPECT_EQ(r.output, row.expected) << row.what;
        EXPECT_EQ(r.errors, row.errors) << row.what;
    }
}

TEST(UnshrinkClear, FreedCodesAreReusedLowestFirst) {
    // 257 = "ab", 258 = "ba", 259 = "ab" + "c" (so 257 has a child). The clear
    // frees 258 and 259; 257 keeps its string although its child is gone.
    // Then 'd' defines 258 = "cd", 258 reads it back and defines 259 = "dc".
    Codes codes;
    codes.Add({'a', 'b', 257, 'c'}).Clear().Add({'d', 258, 257, 259});
    DecodeResult r = Unshrink(codes.Str());
    EXPECT_EQ(r.output, "ababcdcdabdc");
    EXPECT_TRUE(r.errors.empty());
}

TEST(UnshrinkClear, NextDefinitionAfterAClearCanBeReadAtOnce) {
    // The clear frees 258 and 259; 'q' defines 258 = "cq", and 259 is then the
    // code that its own step defines: "q" + "q".
    Codes codes;
    codes.Add({'a', 'b', 257, 'c'}).Clear().Add({'q', 259});
    EXPECT_EQ(Unshrink(codes.Str()).output, "ababcqqq");
}

TEST(UnshrinkClear, FullTableDefinesNothingUntilAClear) {
    Codes codes;
    codes.Add({'a'}).Grow().Grow().Grow().Grow(); // 13-bit codes
    std::string expected = "a";
    // Each code read defines one string: 7935 of them fill 257 to 8191.
    for (int i = 0; i < 7935; ++i) {
        auto b = static_cast<std::uint32_t>(i % 251);
        codes.Add({b});
        expected.push_back(static_cast<char>(b));
    }
    // 8191 = the last two bytes; reading it defines nothing more.
    codes.Add({8191, 'z'});
    expected += expected.substr(expected.size() - 2) + "z";
    // The clear frees every code (none is a prefix of another), and the next
    // string gets 257 again: 'z' + 'y'.
    codes.Clear().Add({'y', 257});
    expected += "yzy";
    DecodeResult r = Unshrink(codes.Str());
    EXPECT_TRUE(r.output == expected);
    EXPECT_EQ(r.output.size(), expected.size());
    EXPECT_TRUE(r.errors.empty());
}

TEST(UnshrinkDamage, CycleOfCodesEndsInStackOverflow) {
    // 257 = "ab" and 258 = "ba" are freed by the clear while 257 is still the
    // previous code; 'c' then defines the lowest free code, 257, as 257 + 'c':
    // a code that is its own parent.
    Codes codes;
    codes.Add({'a', 'b', 257}).Clear().Add({'c', 257, 'd'});
    DecodeResult r = Unshrink(codes.Str());
    EXPECT_EQ(r.errors, Errors{msgStackOverflow});
    EXPECT_EQ(r.output, "ababc"); // flushed before the error
}

TEST(UnshrinkDamage, WidthsPast32BitsStillEnd) {
    struct Row {
        const char* what;
        std::uint32_t high; // the bits above the low 32
        std::string expected;
        Errors errors;
    };
    for (const Row& row : {
             Row{"a byte at 33 bits", 0, "aQ", {}},
             Row{"a value past the table", 1, "a", {msgBadBlock}},
         }) {
        Codes codes;
        codes.Add({'a'});
        for (int i = 0; i < 24; ++i)
            codes.Grow(); // 33 bits
        codes.Wide('Q', row.high);
        DecodeResult r = Unshrink(codes.Str());
        EXPECT_EQ(r.output, row.expected) << row.what;
        EXPECT_EQ(r.errors, row.errors) << row.what;
    }
    // Growing without end: each grow costs more input, and the input runs out.
    Codes endless;
    endless.Add({'a'});
    for (int i = 0; i < 200; ++i)
        endless.Grow();
    DecodeResult r = Unshrink(endless.Str());
    EXPECT_EQ(r.output, "a");
    EXPECT_TRUE(r.errors.empty());
}

TEST(UnshrinkFixtures, RealShrunkEntriesPassTheirCrc) {
    if (!HostFileExists(SharedFixture("INDEX.md"))) GTEST_SKIP() << "shared fixtures are absent";
    int checked = 0;
    for (const char* name : {"commons-compress/SHRUNK.ZIP", "commons-compress/moby-imploded.zip", "zip2/shrink.zip",
                             "sharpcompress/Zip.shrink.zip", "sharpcompress/Zip.reduce1.zip", "defacto2/PKZ80A1.ZIP",
                             "defacto2/PKZ80B1.ZIP", "defacto2/PKZ110.ZIP", "defacto2-archive/HWSHRINK.ZIP"}) {
        for (const LegacyZipEntry& e : ReadLegacyZip(ReadHostFile(SharedFixture(name)))) {
            if (e.method != 1) continue;
            DecodeResult r = Decode(RequestFor(e));
            EXPECT_EQ(r.crc, e.crc) << name << ": " << e.name;
            EXPECT_EQ(r.output.size(), e.unpackedSize) << name << ": " << e.name;
            EXPECT_TRUE(r.errors.empty()) << name << ": " << e.name;
            ++checked;
        }
    }
    EXPECT_GE(checked, 18);
}
