// Every method against the size its entry declares: data that goes on past it
// writes exactly the declared bytes and fails the entry, whatever the method
// and wherever the extra bytes sit (pending in the window at the end, or in a
// block written while decoding runs). Data that ends at its size is untouched.
#include <gtest/gtest.h>

#include <algorithm>

#include "archive/Messages.h"
#include "tests/support/DecodeHarness.h"
#include "tests/support/HostileArchives.h"
#include "tests/support/LegacySamples.h"
#include "tools/legacyzip/BitWriter.h"

using namespace mx::test;
using mx::archive::msgMoreThanDeclared;
using mx::legacyzip::BitWriter;

namespace {

// Deflate stored blocks (up to 65535 bytes each), the last one final.
std::string DeflateInStoredBlocks(const std::string& data) {
    BitWriter w;
    for (std::size_t at = 0; at < data.size(); at += 65535) {
        const std::string part = data.substr(at, 65535);
        const auto length = static_cast<std::uint32_t>(part.size());
        w.Put(at + part.size() == data.size(), 1).Put(0, 2).AlignToByte().Put(length, 16).Put(~length & 0xFFFF, 16);
        w.Bytes(part);
    }
    return w.Str();
}

// Shrunk as one 9-bit code per byte: nothing in the codes says where to stop.
std::string ShrunkByteCodes(const std::string& data) {
    BitWriter w;
    for (unsigned char c : data)
        w.Put(c, 9);
    return w.Str();
}

// Reduced with factor 4 and empty follower sets: "abcd", then one copy of 10
// from 4 back ("abcdabcdab").
std::string ReducedAbcdAndACopy() {
    BitWriter w;
    for (int value = 255; value >= 0; --value)
        w.Put(0, 6);
    w.Bytes("abcd").Byte(144).Byte(0x07).Byte(3);
    return w.Str();
}

// Imploded, 4 KB and two trees of 64 six-bit codes (symbol s has code 63 - s):
// "hi", then a match of 6 from 2 back ("hihihi").
std::string ImplodedHiAndAMatch() {
    const std::string tree64 = "\x03\xF5\xF5\xF5\xF5";
    BitWriter w;
    w.Bytes(tree64).Bytes(tree64);
    w.Put(1, 1).Byte('h').Put(1, 1).Byte('i');
    w.Put(0, 1).Put(1, 6).Code(63, 6).Code(63 - 4, 6);
    return w.Str();
}

TEST(DeclaredSize, NoMethodWritesPastIt) {
    const std::string text = SampleText(40000, 31);
    const std::string big = DeflateInStoredBlocks(text);
    struct Row {
        const char* what;
        std::uint32_t method;
        std::string packed;
        std::string data; // what the packed data decodes to
        std::uint32_t declared;
    };
    const Row rows[] = {
        {"stored, declared short", 0, text, text, 1000},
        {"stored, declared exactly", 0, text, text, 40000},
        // Classic sizes above 2 GB arrive as negative 32-bit values.
        {"stored, declared 3 GB", 0, text, text, 0xC0000000u},
        {"deflated, one window out while decoding", 8, big, text, 1000},
        {"deflated, declared the first window exactly", 8, big, text, 32768},
        {"deflated, declared one byte past the first window", 8, big, text, 32769},
        {"deflated, the rest in the window at the end", 8, DeflateFixed("hello, world"), "hello, world", 5},
        {"deflated, declared exactly", 8, big, text, 40000},
        {"deflated, declared 0", 8, DeflateFixed("x"), "x", 0},
        // Deflate64 keeps up to 64 KB pending and hands it over at the end.
        {"Deflate64, declared short", 9, big, text, 1000},
        {"Deflate64, declared past the shared window", 9, big, text, 35000},
        {"Deflate64, declared exactly", 9, big, text, 40000},
        {"shrunk, declared short", 1, ShrunkByteCodes("abcdef"), "abcdef", 3},
        {"shrunk, declared exactly", 1, ShrunkByteCodes("abcdef"), "abcdef", 6},
        {"reduced, a copy across the size", 5, ReducedAbcdAndACopy(), "abcdabcdabcdab", 6},
        {"reduced, declared exactly", 5, ReducedAbcdAndACopy(), "abcdabcdabcdab", 14},
        {"imploded, a match across the size", 6, ImplodedHiAndAMatch(), "hihihihi", 3},
        {"imploded, declared exactly", 6, ImplodedHiAndAMatch(), "hihihihi", 8},
    };
    for (const Row& row : rows) {
        DecodeResult r = Decode(DecodeRequest{.method = row.method,
                                              .packed = row.packed,
                                              .unpackedSize = static_cast<std::int32_t>(row.declared),
                                              .totalPacked = static_cast<std::int32_t>(row.packed.size())});
        const bool over = row.declared < row.data.size();
        const std::string written = row.data.substr(0, std::min<std::size_t>(row.data.size(), row.declared));
        EXPECT_EQ(r.output.size(), written.size()) << row.what;
        EXPECT_TRUE(r.output == written) << row.what;
        EXPECT_EQ(r.errors, over ? std::vector<std::int32_t>{msgMoreThanDeclared} : std::vector<std::int32_t>{})
            << row.what;
        EXPECT_FALSE(r.escaped) << row.what << ": the end of the entry raised nothing more";
    }
}

} // namespace
