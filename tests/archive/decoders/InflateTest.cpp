// The deflate decoder on hand-built streams. Each stream is written bit by bit
// with the shared bit writer, from a description that says what it holds
// (block headers, code lengths, symbols), so a row reads as the stream it
// makes. Rows check the bytes written, the messages in order and the packed
// bytes left unread; several also run with the word-at-a-time loop switched off
// to show that it changes nothing the owner can see.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "archive/Messages.h"
#include "tests/support/DecodeHarness.h"
#include "tools/legacyzip/BitWriter.h"

namespace mx::test {
namespace {

using archive::InflateLoop;
using archive::msgBadBlock;
using archive::msgIncompleteCodeSet;
using legacyzip::BitWriter;

// --- writing streams ---

// Canonical codes for a list of lengths (0: no code).
std::vector<std::uint32_t> CanonicalCodes(const std::vector<int>& lengths) {
    int count[17] = {};
    for (int len : lengths)
        ++count[len];
    count[0] = 0;
    std::uint32_t next[17] = {};
    std::uint32_t code = 0;
    for (int len = 1; len <= 16; ++len) {
        code = (code + count[len - 1]) << 1;
        next[len] = code;
    }
    std::vector<std::uint32_t> codes(lengths.size());
    for (std::size_t i = 0; i < lengths.size(); ++i)
        if (lengths[i] != 0) codes[i] = next[lengths[i]]++;
    return codes;
}

constexpr int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                               193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// A block with its codes: fixed, or dynamic with given lengths.
class Block {
public:
    // The fixed codes.
    static Block Fixed(BitWriter& out, bool last) {
        // All 32 distance codes are written with 5 bits, so that a row can send
        // the two that have no distance.
        std::vector<int> lit(288), dist(32, 5);
        for (int i = 0; i < 288; ++i)
            lit[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
        out.Put(last, 1);
        out.Put(1, 2);
        return Block(out, lit, dist);
    }
    // A dynamic block whose header sends every length with a plain symbol
    // (0 to 15) of a code-length code in which symbols 0 to 12 have 4 bits
    // and 13 to 18 have 5; a
    // row that tests the header itself writes its own.
    static Block Dynamic(BitWriter& out, bool last, const std::vector<int>& lit, const std::vector<int>& dist) {
        out.Put(last, 1);
        out.Put(2, 2);
        out.Put(static_cast<std::uint32_t>(lit.size() - 257), 5);
        out.Put(static_cast<std::uint32_t>(dist.size() - 1), 5);
        out.Put(19 - 4, 4);
        std::vector<int> clen(19, 4);
        for (int i = 13; i < 19; ++i)
            clen[static_cast<std::size_t>(i)] = 5;
        for (int i = 0; i < 19; ++i)
            out.Put(static_cast<std::uint32_t>(clen[kOrder[i]]), 3);
        std::vector<std::uint32_t> ccodes = CanonicalCodes(clen);
        for (int len : lit)
            out.Code(ccodes[static_cast<std::size_t>(len)], clen[static_cast<std::size_t>(len)]);
        for (int len : dist)
            out.Code(ccodes[static_cast<std::size_t>(len)], clen[static_cast<std::size_t>(len)]);
        return Block(out, lit, dist);
    }
    Block(BitWriter& out, std::vector<int> lit, std::vector<int> dist)
        : out_(out), lit_(std::move(lit)), dist_(std::move(dist)), litCodes_(CanonicalCodes(lit_)),
          distCodes_(CanonicalCodes(dist_)) {}

    Block& Sym(int sym) {
        out_.Code(litCodes_[sym], lit_[sym]);
        return *this;
    }
    Block& Text(const std::string& s) {
        for (unsigned char ch : s)
            Sym(ch);
        return *this;
    }
    Block& DistCode(int code) {
        out_.Code(distCodes_[code], dist_[code]);
        return *this;
    }
    Block& Match(int length, int distance) {
        int l = 28;
        while (kLengthBase[l] > length)
            --l;
        Sym(257 + l);
        out_.Put(static_cast<std::uint32_t>(length - kLengthBase[l]), kLengthExtra[l]);
        int d = 29;
        while (kDistBase[d] > distance)
            --d;
        DistCode(d);
        out_.Put(static_cast<std::uint32_t>(distance - kDistBase[d]), kDistExtra[d]);
        return *this;
    }
    // A Deflate64 match: symbol 285 with 16 extra bits for lengths past 258
    // (and 258 itself as 284 with 31), distance codes 30 and 31 past 32768.
    Block& Match64(int length, int distance) {
        if (length > 258) {
            Sym(285);
            out_.Put(static_cast<std::uint32_t>(length - 3), 16);
        } else {
            int l = 27;
            while (kLengthBase[l] > length)
                --l;
            Sym(257 + l);
            out_.Put(static_cast<std::uint32_t>(length - kLengthBase[l]), kLengthExtra[l]);
        }
        if (distance <= 32768) {
            int d = 29;
            while (kDistBase[d] > distance)
                --d;
            DistCode(d);
            out_.Put(static_cast<std::uint32_t>(distance - kDistBase[d]), kDistExtra[d]);
        } else {
            const int d = distance > 49152 ? 31 : 30;
            DistCode(d);
            out_.Put(static_cast<std::uint32_t>(distance - (d == 30 ? 32769 : 49153)), 14);
        }
        return *this;
    }
    void End() { Sym(256); }

private:
    BitWriter& out_;
    std::vector<int> lit_, dist_;
    std::vector<std::uint32_t> litCodes_, distCodes_;
};

void Stored(BitWriter& out, bool last, const std::string& data) {
    out.Put(last, 1);
    out.Put(0, 2);
    out.AlignToByte();
    out.Put(static_cast<std::uint32_t>(data.size()), 16);
    out.Put(static_cast<std::uint32_t>(~data.size()) & 0xFFFF, 16);
    for (unsigned char ch : data)
        out.Byte(ch);
}

// Literal/length lengths in which the literals of `alphabet` and the symbols
// listed get `bits` each, with the end-of-block code of the given length, and
// the rest nothing; the result is made complete by the caller's choice.
std::vector<int> Lengths(std::size_t size, std::initializer_list<std::pair<int, int>> symbolBits) {
    std::vector<int> v(size, 0);
    for (auto [sym, bits] : symbolBits)
        v[static_cast<std::size_t>(sym)] = bits;
    return v;
}

DecodeResult Inflate(const std::string& packed, InflateLoop loop = InflateLoop::Fastest, int percent = 5,
                     std::uint32_t method = 8) {
    DecodeRequest r;
    r.method = method;
    r.inflateWith = loop;
    r.packed = packed;
    r.notifyPercent = static_cast<std::uint8_t>(percent);
    // The most a 32-bit count declares: these rows are about the stream, and
    // DeclaredSizeTest about the size.
    r.unpackedSize = -1;
    // Given, though it is the default: the harness's default path binds a
    // reference to a packed field, which the sanitizers stop at.
    r.totalPacked = static_cast<std::int32_t>(packed.size());
    return Decode(r);
}

struct Row {
    const char* name;
    std::string packed;
    std::string output;
    std::vector<std::int32_t> errors;
    std::int32_t packedLeft;
};

void CheckRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        for (InflateLoop loop : {InflateLoop::Fastest, InflateLoop::ByteAtATime}) {
            DecodeResult r = Inflate(row.packed, loop);
            std::string what = std::string(row.name) + (loop == InflateLoop::Fastest ? "" : " (slow loop)");
            EXPECT_EQ(r.output, row.output) << what;
            EXPECT_EQ(r.errors, row.errors) << what;
            EXPECT_EQ(r.packedLeft, row.packedLeft) << what;
            EXPECT_FALSE(r.escaped) << what;
        }
    }
}

// --- the rows ---

std::string FixedStream(const std::string& text, const std::string& after = "") {
    BitWriter w;
    Block::Fixed(w, true).Text(text).End();
    return w.Str() + after;
}

TEST(Inflate, BlocksOfEveryKind) {
    std::vector<Row> rows;
    {
        // Fixed: literals, a match, an overlapping match (distance 1).
        BitWriter w;
        Block::Fixed(w, true).Text("abcabc").Match(6, 3).Text("x").Match(10, 1).End();
        rows.push_back({"fixed with matches", w.Str(), "abcabcabcabcx" + std::string(10, 'x'), {}, 0});
    }
    {
        // Two fixed blocks: the second reuses the tables built for the first.
        BitWriter w;
        Block::Fixed(w, false).Text("one ").Match(4, 4).End();
        Block::Fixed(w, true).Text("two").Match(3, 3).End();
        rows.push_back({"two fixed blocks", w.Str(), "one one twotwo", {}, 0});
    }
    {
        // Stored, then dynamic, then fixed again (built anew after the release).
        BitWriter w;
        Stored(w, false, "stored|");
        auto lit = Lengths(257, {{'d', 2}, {'y', 2}, {256, 2}, {'n', 2}});
        Block::Dynamic(w, false, lit, {1}).Text("dyn").End();
        Block::Fixed(w, true).Text("|fixed").End();
        rows.push_back({"stored, dynamic, fixed", w.Str(), "stored|dyn|fixed", {}, 0});
    }
    {
        // A stored block of length 0 puts out nothing.
        BitWriter w;
        Stored(w, false, "");
        Stored(w, true, "z");
        rows.push_back({"stored LEN 0", w.Str(), "z", {}, 0});
    }
    CheckRows(rows);
}

// The last code of the data may be followed by nothing at all: the table widths
// keep every lookup within the end-of-block code.
TEST(Inflate, StreamEndingRightAfterItsEndOfBlockCode) {
    std::vector<Row> rows;
    // 3 + 8 + 7 bits: the 7-bit end code ends at bit 18 of 24.
    rows.push_back({"fixed, one literal", FixedStream("a"), "a", {}, 0});
    // 3 + 8 * 7 + 7 = 66 bits: the end code ends 2 bits into the last byte.
    rows.push_back({"fixed, seven literals", FixedStream("abcdefg"), "abcdefg", {}, 0});
    {
        // Dynamic, end-of-block code of 1 bit and the literals of 2 bits: the
        // first-level width comes down to 1.
        BitWriter w;
        auto lit = Lengths(257, {{256, 1}, {'p', 2}, {'q', 2}});
        Block::Dynamic(w, true, lit, {1}).Text("pqqp").End();
        std::string s = w.Str();
        rows.push_back({"dynamic, 1-bit end code", s, "pqqp", {}, 0});
    }
    {
        // Dynamic with an end code of 3 bits among codes up to 9 bits long.
        BitWriter w;
        std::vector<int> lit(257, 0);
        for (int i = 0; i < 64; ++i)
            lit[static_cast<std::size_t>('0' + i)] = i < 62 ? 8 : 9;
        lit[256] = 3;
        lit[220] = 3;
        lit['~'] = 3;
        // 3 codes of 3 bits use 3/8; 62 of 8 bits and 2 of 9 bits use 63/256;
        // fill the rest with 4-bit codes: (1 - 3/8 - 63/256) = 97/256, six
        // 4-bit codes (96/256) and one 8-bit code.
        for (int i = 0; i < 6; ++i)
            lit[static_cast<std::size_t>(200 + i)] = 4;
        lit[210] = 8;
        Block::Dynamic(w, true, lit, {1}).Text("~0~").End();
        rows.push_back({"dynamic, 3-bit end code, 9-bit codes", w.Str(), "~0~", {}, 0});
    }
    // Bytes after the last block are never read.
    rows.push_back({"bytes after the last block", FixedStream("a", "NOT-READ"), "a", {}, 8});
    CheckRows(rows);
}

TEST(Inflate, DistanceCodes) {
    std::vector<Row> rows;
    {
        // A single distance code of length 1 is accepted (the other 1-bit code
        // is invalid but never sent).
        BitWriter w;
        auto lit = Lengths(258, {{'a', 2}, {'b', 2}, {256, 2}, {257, 2}});
        Block::Dynamic(w, true, lit, {1}).Text("ab").Match(3, 1).End();
        rows.push_back({"single distance code of 1 bit", w.Str(), "abbbb", {}, 0});
    }
    {
        // No distance codes at all: fine while the block holds only literals.
        BitWriter w;
        auto lit = Lengths(257, {{'a', 1}, {256, 1}});
        Block::Dynamic(w, true, lit, {0}).Text("aaa").End();
        rows.push_back({"no distance codes, literals only", w.Str(), "aaa", {}, 0});
    }
    {
        // ... and a length code in such a block is an invalid code. The
        // literals decoded before it still reach the file.
        BitWriter w;
        auto lit = Lengths(258, {{'a', 1}, {256, 2}, {257, 2}});
        Block::Dynamic(w, true, lit, {0}).Text("aa").Sym(257);
        rows.push_back({"no distance codes, a length code", w.Str(), "aa", {msgIncompleteCodeSet}, 0});
    }
    {
        // HDIST 32: codes 30 and 31 may be given lengths, but using one is an
        // invalid code.
        BitWriter w;
        std::vector<int> dist(32, 5);
        auto lit = Lengths(258, {{'a', 1}, {256, 2}, {257, 2}});
        Block::Dynamic(w, true, lit, dist).Text("a").Sym(257).DistCode(30);
        rows.push_back({"HDIST 32 with code 30", w.Str(), "a", {msgIncompleteCodeSet}, 0});
    }
    {
        // Every lookup takes its table's full width. Here the distance table is
        // 6 bits wide and the last match uses its 1-bit code, followed only by a
        // 2-bit end code: the distance lookup asks for 3 bits beyond the data,
        // and that is reading past the end. Literals of 1 bit put the end of
        // the data on a byte boundary, so no padding bits hide it.
        auto make = [](std::size_t endBit, std::vector<std::int32_t> errors) {
            BitWriter w;
            auto lit = Lengths(258, {{'a', 1}, {256, 2}, {257, 2}});
            Block b = Block::Dynamic(w, true, lit, {1, 2, 3, 4, 5, 6, 6});
            std::string text = "a";
            while ((w.BitCount() + 1 + 2 + 1 + 2) % 8 != endBit) {
                b.Text("a");
                text += 'a';
            }
            b.Text("a").Match(3, 1).End();
            // With the error, the literals before the match are what was decoded.
            return Row{"", w.Str(), errors.empty() ? text + "aaa" : text, errors, 0};
        };
        Row tight = make(0, {msgBadBlock});
        tight.name = "distance lookup past the end";
        rows.push_back(tight);
        Row padded = make(5, {});
        padded.name = "distance lookup within the last byte's padding";
        rows.push_back(padded);
    }
    {
        // In a fixed block, distance code 30 ...
        BitWriter w;
        Block::Fixed(w, true).Text("xy").Sym(257).DistCode(30);
        rows.push_back({"fixed, distance code 30", w.Str(), "xy", {msgBadBlock}, 0});
    }
    {
        // ... and length symbol 286 are invalid codes, reported as bad blocks.
        BitWriter w;
        Block::Fixed(w, true).Text("xy").Sym(286);
        rows.push_back({"fixed, length symbol 286", w.Str(), "xy", {msgBadBlock}, 0});
    }
    {
        // In a dynamic block, symbol 287 (HLIT 288) is an invalid code.
        BitWriter w;
        std::vector<int> lit(288, 0);
        lit['a'] = 2;
        lit[256] = 2;
        lit[257] = 2;
        lit[287] = 2;
        Block::Dynamic(w, true, lit, {1}).Text("a").Sym(287);
        rows.push_back({"dynamic, length symbol 287", w.Str(), "a", {msgIncompleteCodeSet}, 0});
    }
    CheckRows(rows);
}

// Headers of dynamic blocks written field by field.
TEST(Inflate, DynamicHeaders) {
    struct Header {
        const char* name;
        std::vector<int> clen;                    // code-length code, by symbol 0..18
        std::vector<std::pair<int, int>> symbols; // code-length symbols with their extra value
        int hlit, hdist;
        std::string body; // literals to send after it (codes from the lengths)
        std::string output;
        std::vector<std::int32_t> errors;
    };
    std::vector<int> twoBits(19, 0);
    for (int s : {1, 2, 16, 18})
        twoBits[static_cast<std::size_t>(s)] = 2;
    std::vector<Header> headers = {
        // Symbol 16 first repeats a length of 0: three zero lengths, 94 more
        // (18 with 83), 'a' (97) gets 1, 158 zeros, 256 gets 1, and the one
        // distance code gets 1.
        {"repeat code 16 first",
         twoBits,
         {{16, 0}, {18, 83}, {1, 0}, {18, 127}, {18, 9}, {1, 0}, {1, 0}},
         257,
         1,
         "aa",
         "aa",
         {}},
        // The lengths end with a repeat: the last request for bits is for its
        // extra bits, beyond its code's lookup.
        {"ending with a repeat code",
         twoBits,
         {{18, 86}, {1, 0}, {18, 127}, {18, 9}, {1, 0}, {18, 1}},
         257,
         12,
         "aa",
         "aa",
         {}},
        // A repeat that runs past HLIT + HDIST.
        {"repeat past the end", twoBits, {{18, 127}, {18, 127}}, 257, 1, "", "", {msgIncompleteCodeSet}},
        // Code-length code over-subscribed (three codes of 1 bit).
        {"code-length code over-subscribed",
         [] {
             std::vector<int> v(19, 0);
             v[1] = v[2] = v[18] = 1;
             return v;
         }(),
         {},
         257,
         1,
         "",
         "",
         {msgIncompleteCodeSet}},
        // Code-length code incomplete (one code of 2 bits).
        {"code-length code incomplete",
         [] {
             std::vector<int> v(19, 0);
             v[1] = 2;
             return v;
         }(),
         {},
         257,
         1,
         "",
         "",
         {msgIncompleteCodeSet}},
        // A code-length code of one 1-bit code: the other bit value has no
        // symbol, and the stream ends before one is read.
        {"code-length code of one code",
         [] {
             std::vector<int> v(19, 0);
             v[0] = 1;
             return v;
         }(),
         {},
         257,
         1,
         "",
         "",
         {msgBadBlock}},
        // Literal/length code incomplete: 'a' and 256 with 2 bits each.
        {"literal code incomplete",
         twoBits,
         {{18, 86}, {2, 0}, {18, 127}, {18, 9}, {2, 0}, {1, 0}},
         257,
         1,
         "",
         "",
         {msgIncompleteCodeSet}},
        // Literal/length code over-subscribed: 'a', 'b' and 256 with 1 bit.
        {"literal code over-subscribed",
         twoBits,
         {{18, 86}, {1, 0}, {1, 0}, {18, 127}, {18, 8}, {1, 0}, {1, 0}},
         257,
         1,
         "",
         "",
         {msgIncompleteCodeSet}},
    };
    for (const Header& h : headers) {
        BitWriter w;
        w.Put(1, 1);
        w.Put(2, 2);
        w.Put(static_cast<std::uint32_t>(h.hlit - 257), 5);
        w.Put(static_cast<std::uint32_t>(h.hdist - 1), 5);
        w.Put(19 - 4, 4);
        for (int i = 0; i < 19; ++i)
            w.Put(static_cast<std::uint32_t>(h.clen[static_cast<std::size_t>(kOrder[i])]), 3);
        std::vector<std::uint32_t> codes = CanonicalCodes(h.clen);
        std::vector<int> lengths;
        for (auto [sym, extra] : h.symbols) {
            w.Code(codes[static_cast<std::size_t>(sym)], h.clen[static_cast<std::size_t>(sym)]);
            if (sym == 16) w.Put(static_cast<std::uint32_t>(extra), 2);
            if (sym == 17) w.Put(static_cast<std::uint32_t>(extra), 3);
            if (sym == 18) w.Put(static_cast<std::uint32_t>(extra), 7);
            int count = sym == 16 ? 3 + extra : sym == 17 ? 3 + extra : sym == 18 ? 11 + extra : 1;
            int len = sym < 16 ? sym : sym == 16 ? (lengths.empty() ? 0 : lengths.back()) : 0;
            lengths.insert(lengths.end(), static_cast<std::size_t>(count), len);
        }
        if (!h.body.empty()) {
            lengths.resize(static_cast<std::size_t>(h.hlit + h.hdist));
            std::vector<int> lit(lengths.begin(), lengths.begin() + h.hlit);
            std::vector<int> dist(lengths.begin() + h.hlit, lengths.end());
            Block(w, lit, dist).Text(h.body).End();
        }
        CheckRows({{h.name, w.Str(), h.output, h.errors, 0}});
        // With input to spare and no report due before the end, the lengths are
        // read a word at a time: they must take the same bytes and end the same
        // way. Padding that starts with a 1 bit sends the code-length code of
        // one code the value it has no symbol for.
        std::string padded = w.Str() + std::string(400, '\xA5');
        DecodeResult fast = Inflate(padded, InflateLoop::Fastest, 100);
        DecodeResult slow = Inflate(padded, InflateLoop::ByteAtATime, 100);
        std::string what = std::string(h.name) + " (padded)";
        EXPECT_EQ(fast.output, slow.output) << what;
        EXPECT_EQ(fast.errors, slow.errors) << what;
        EXPECT_EQ(fast.packedLeft, slow.packedLeft) << what;
        EXPECT_EQ(fast.progress, slow.progress) << what;
        EXPECT_FALSE(fast.escaped) << what;
    }
}

TEST(Inflate, DamagedData) {
    std::vector<Row> rows;
    {
        // Block type 3.
        BitWriter w;
        Stored(w, false, "kept");
        w.Put(1, 1);
        w.Put(3, 2);
        rows.push_back({"block type 3", w.Str(), "kept", {msgBadBlock}, 0});
    }
    {
        // LEN and NLEN disagree: the bytes waiting in the window are dropped.
        BitWriter w;
        Stored(w, false, "dropped");
        w.Put(1, 1);
        w.Put(0, 2);
        w.AlignToByte();
        w.Put(5, 16);
        w.Put(5, 16);
        w.Put(0, 40); // never read
        rows.push_back({"LEN/NLEN mismatch", w.Str(), "", {msgBadBlock}, 5});
    }
    {
        // Data that ends inside a block (10 bytes: the header and nine 8-bit
        // literals fit, the tenth does not): the bytes decoded so far are kept.
        std::string whole = FixedStream("truncated stream");
        rows.push_back({"truncated", whole.substr(0, 10), "truncated", {msgBadBlock}, 0});
    }
    rows.push_back({"no data at all", "", "", {msgBadBlock}, 0});
    {
        // A stored block announcing more bytes than there are.
        BitWriter w;
        Stored(w, true, std::string(100, 's'));
        rows.push_back({"stored block cut short", w.Str().substr(0, 50), std::string(45, 's'), {msgBadBlock}, 0});
    }
    CheckRows(rows);
}

// The window is 32768 bytes, written out each time it fills, and it stays in
// place between entries.
TEST(Inflate, Window) {
    std::string first(32000, '\0');
    for (std::size_t i = 0; i < first.size(); ++i)
        first[i] = static_cast<char>('a' + i % 23);
    std::string second(1000, '\0');
    for (std::size_t i = 0; i < second.size(); ++i)
        second[i] = static_cast<char>('A' + i % 19);
    {
        // A stored block starting at window position 32000: the window goes
        // out after 768 of its bytes and the block goes on at position 0.
        BitWriter w;
        Stored(w, false, first);
        Stored(w, true, second);
        CheckRows({{"stored block across the window's end", w.Str(), first + second, {}, 0}});
    }
    {
        // The same, then an error: what was decoded up to it is written, the
        // full window once and the 232 bytes after it.
        BitWriter w;
        Stored(w, false, first);
        Stored(w, false, second);
        w.Put(1, 1);
        w.Put(3, 2);
        CheckRows({{"error after the window's end", w.Str(), first + second, {msgBadBlock}, 0}});
    }
    {
        // Matches that reach across the window's end and back to its far end.
        BitWriter w;
        Stored(w, false, first);
        auto b = Block::Fixed(w, true);
        std::string expect = first;
        for (int i = 0; i < 40; ++i) {
            b.Match(258, 32000 - 7 * i);
            for (int k = 0; k < 258; ++k)
                expect += expect[expect.size() - static_cast<std::size_t>(32000 - 7 * i)];
        }
        b.Match(258, 32768);
        for (int k = 0; k < 258; ++k)
            expect += expect[expect.size() - 32768];
        b.End();
        CheckRows({{"matches across the window's end", w.Str(), expect, {}, 0}});
    }

    // A distance before the entry's first byte: zeros in a new run, the
    // previous entry's bytes in the same run.
    BitWriter w;
    Block::Fixed(w, true).Text("q").Match(5, 32767).End();
    std::string reachBack = w.Str();
    for (InflateLoop loop : {InflateLoop::Fastest, InflateLoop::ByteAtATime}) {
        DecodeSession session;
        DecodeRequest r;
        r.method = 8;
        r.inflateWith = loop;
        r.unpackedSize = -1;
        r.packed = reachBack;
        r.totalPacked = static_cast<std::int32_t>(r.packed.size());
        DecodeResult fresh = session.Decode(r);
        EXPECT_EQ(fresh.output, std::string("q\0\0\0\0\0", 6));
        EXPECT_TRUE(fresh.errors.empty());
        r.packed = FixedStream("0123456789");
        r.totalPacked = static_cast<std::int32_t>(r.packed.size());
        session.Decode(r);
        r.packed = reachBack;
        r.totalPacked = static_cast<std::int32_t>(r.packed.size());
        DecodeResult stale = session.Decode(r);
        // The window holds "q" at 0 now and "123456789" after it.
        EXPECT_EQ(stale.output, "q23456");
    }

    // A long entry leaves its last 32768 bytes in the window, the newest at
    // the positions before where it ended, the older ones from there on. The
    // next entry's long matches reach back into them: first right where the
    // previous one ended, then all over, last the whole window's length.
    std::string longer;
    BitWriter w1;
    auto b1 = Block::Fixed(w1, true);
    for (int i = 0; longer.size() < 40000; ++i) {
        char ch = static_cast<char>('a' + (i * 7) % 26);
        b1.Text(std::string(1, ch));
        longer += ch;
        int length = 3 + (i * 37) % 200;
        int distance = 1 + (i * 7919) % static_cast<int>(std::min<std::size_t>(longer.size(), 32768));
        b1.Match(length, distance);
        for (int k = 0; k < length; ++k)
            longer += longer[longer.size() - static_cast<std::size_t>(distance)];
    }
    b1.End();
    const std::string earlier = w1.Str();
    const std::size_t end = longer.size() % 32768;
    std::string window(32768, '\0');
    for (std::size_t i = 0; i < window.size(); ++i)
        window[i] = longer[longer.size() - end + i - (i < end ? 0 : 32768)];
    BitWriter w2;
    auto b2 = Block::Fixed(w2, true);
    std::string next;
    auto match = [&](int length, int distance) {
        b2.Match(length, distance);
        for (int k = 0; k < length; ++k) {
            std::size_t p = next.size();
            next += p >= static_cast<std::size_t>(distance) ? next[p - static_cast<std::size_t>(distance)]
                                                            : window[p + 32768 - static_cast<std::size_t>(distance)];
        }
    };
    match(258, static_cast<int>(32768 - end));
    for (int i = 0; i < 60; ++i)
        match(3 + (i * 53) % 256, 32768 - 300 - 97 * i);
    match(258, 32768);
    b2.End();
    const std::string later = w2.Str();
    for (InflateLoop loop : {InflateLoop::Fastest, InflateLoop::ByteAtATime}) {
        DecodeSession session;
        DecodeRequest r;
        r.method = 8;
        r.inflateWith = loop;
        r.unpackedSize = -1;
        // Bytes after the stream and no reports: the fast loop reads up to its
        // end-of-block code.
        r.notifyPercent = 0;
        r.packed = earlier + std::string(16, 'x');
        r.totalPacked = static_cast<std::int32_t>(r.packed.size());
        ASSERT_EQ(session.Decode(r).output, longer);
        r.packed = later;
        r.totalPacked = static_cast<std::int32_t>(r.packed.size());
        DecodeResult reach = session.Decode(r);
        EXPECT_EQ(reach.output, next) << (loop == InflateLoop::Fastest ? "fast" : "slow");
        EXPECT_TRUE(reach.errors.empty());
    }
}

// Matches whose source overlaps their own output: every short distance, with
// lengths around the sizes in which the fast loop copies, in one long stream,
// and again crossing the window's end at many points. The output is what a
// byte-by-byte copy makes.
TEST(Inflate, ShortDistancesAndLengthsAroundCopySizes) {
    const int lengths[] = {3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 39, 40, 41, 47, 48, 49, 100, 257, 258};
    auto copy = [](std::string& out, int length, int distance) {
        for (int k = 0; k < length; ++k)
            out += out[out.size() - static_cast<std::size_t>(distance)];
    };
    std::vector<Row> rows;
    {
        // Each match follows literals of its own, so a byte taken from the
        // wrong place shows. Long enough to wrap the window once.
        BitWriter w;
        auto b = Block::Fixed(w, true);
        std::string expect;
        int n = 0;
        for (int distance = 1; distance <= 64; ++distance) {
            for (int length : lengths) {
                std::string fresh;
                for (int k = 0; k < distance; ++k)
                    fresh += static_cast<char>('!' + (n++ * 7) % 90);
                b.Text(fresh).Match(length, distance);
                expect += fresh;
                copy(expect, length, distance);
            }
        }
        b.End();
        ASSERT_GT(expect.size(), 32768u);
        rows.push_back({"every short distance, every copy size", w.Str(), expect, {}, 0});
    }
    // A stored block stops short of the window's end by `gap` bytes, and
    // matches of one length at a short distance follow, each with a literal
    // after it: the fast loop takes them up to the end, and for each length
    // one gap puts a match's last byte on the window's last byte, and one a
    // literal.
    std::deque<std::string> names; // the rows keep pointers to them
    for (int distance : {1, 3, 8, 17}) {
        for (int length : {3, 9, 41}) {
            for (int gap = 300; gap <= 300 + length; ++gap) {
                std::string filler(static_cast<std::size_t>(32768 - gap), '\0');
                for (std::size_t i = 0; i < filler.size(); ++i)
                    filler[i] = static_cast<char>('a' + i % 26);
                BitWriter w;
                Stored(w, false, filler);
                auto b = Block::Fixed(w, true);
                std::string expect = filler;
                for (int i = 0; i <= (gap + 1000) / length; ++i) {
                    const char literal = static_cast<char>('A' + i % 26);
                    b.Match(length, distance).Text(std::string(1, literal));
                    copy(expect, length, distance);
                    expect += literal;
                }
                b.End();
                names.push_back("distance " + std::to_string(distance) + ", length " + std::to_string(length) + ", " +
                                std::to_string(gap) + " bytes before the end");
                rows.push_back({names.back().c_str(), w.Str(), expect, {}, 0});
            }
        }
    }
    CheckRows(rows);
}

// What the owner sees of the reading: progress reports and the bytes left.
TEST(Inflate, ProgressAndBytesLeft) {
    // A stream of 1000 packed bytes: one stored block of 995 bytes.
    std::string data(995, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    BitWriter w;
    Stored(w, true, data);
    std::string thousand = w.Str();
    ASSERT_EQ(thousand.size(), 1000u);
    std::vector<int> everyFifty;
    for (int p = 5; p <= 100; p += 5)
        everyFifty.push_back(p);
    everyFifty.push_back(100);

    // "hello" in a fixed block: 3 + 5 * 8 + 7 bits, 7 bytes.
    std::string hello = FixedStream("hello");
    ASSERT_EQ(hello.size(), 7u);

    struct Case {
        const char* name;
        std::string packed;
        int percent;
        std::vector<int> progress;
        std::int32_t packedLeft;
    };
    const Case cases[] = {
        {"stored, 1000 bytes, step 50", thousand, 5, everyFifty, 0},
        // 5% of 7 bytes is 0 bytes: the step becomes the whole entry.
        {"fixed, 7 bytes, step 7", hello, 5, {100, 100}, 0},
        // Five bytes after the stream, a step of 3: reports after bytes 3 and
        // 6; one byte read too many would add a report at byte 9.
        {"fixed, 7 + 5 bytes, step 3", hello + "12345", 25, {25, 50, 100}, 5},
    };
    for (const Case& c : cases) {
        for (InflateLoop loop : {InflateLoop::Fastest, InflateLoop::ByteAtATime}) {
            DecodeResult r = Inflate(c.packed, loop, c.percent);
            EXPECT_EQ(r.progress, c.progress) << c.name;
            EXPECT_EQ(r.packedLeft, c.packedLeft) << c.name;
            EXPECT_TRUE(r.errors.empty()) << c.name;
        }
    }
}

// Long hand-made streams through both loops: every observable identical.
TEST(Inflate, FastLoopChangesNothingVisible) {
    // A fixed block of 200000 bytes made of literals and matches of every
    // length and many distances, then the same stream cut at several places.
    BitWriter w;
    auto b = Block::Fixed(w, true);
    std::string expect;
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245 + 12345;
        return (seed >> 16) & 0x7FFF;
    };
    while (expect.size() < 200000) {
        if (expect.size() < 10 || next() % 3 == 0) {
            char ch = static_cast<char>('a' + next() % 26);
            b.Text(std::string(1, ch));
            expect += ch;
        } else {
            int length = 3 + static_cast<int>(next() % 256);
            int distance = 1 + static_cast<int>(next() % std::min<std::size_t>(expect.size(), 32768));
            b.Match(length, distance);
            for (int k = 0; k < length; ++k)
                expect += expect[expect.size() - static_cast<std::size_t>(distance)];
        }
    }
    b.End();
    std::string stream = w.Str();
    DecodeResult whole = Inflate(stream);
    ASSERT_EQ(whole.output, expect);
    for (std::size_t cut : {stream.size(), stream.size() - 1, stream.size() / 2, std::size_t{40000}, std::size_t{33}}) {
        for (int percent : {5, 25}) {
            DecodeResult fast = Inflate(stream.substr(0, cut), InflateLoop::Fastest, percent);
            DecodeResult slow = Inflate(stream.substr(0, cut), InflateLoop::ByteAtATime, percent);
            EXPECT_EQ(fast.output, slow.output) << cut;
            EXPECT_EQ(fast.errors, slow.errors) << cut;
            EXPECT_EQ(fast.progress, slow.progress) << cut;
            EXPECT_EQ(fast.packedLeft, slow.packedLeft) << cut;
            EXPECT_EQ(fast.archiveLeft, slow.archiveLeft) << cut;
        }
    }
}

// --- Deflate64 (method 9) ---

// Bytes that no match of a short distance could make.
std::string Noise64(std::size_t size, std::uint32_t seed) {
    std::string s(size, '\0');
    for (char& c : s) {
        seed = seed * 1103515245 + 12345;
        c = static_cast<char>(seed >> 23);
    }
    return s;
}

// Appends a match of length bytes from distance back.
void Repeat64(std::string& out, int length, int distance) {
    for (int k = 0; k < length; ++k)
        out += out[out.size() - static_cast<std::size_t>(distance)];
}

// Each row decoded as Deflate64 through every loop, all alike.
void CheckRows64(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        for (InflateLoop loop : {InflateLoop::Fastest, InflateLoop::EveryProcessor, InflateLoop::ByteAtATime}) {
            DecodeResult r = Inflate(row.packed, loop, 5, 9);
            std::string what = std::string(row.name) + " (loop " + std::to_string(static_cast<int>(loop)) + ")";
            EXPECT_EQ(r.output.size(), row.output.size()) << what;
            EXPECT_TRUE(r.output == row.output) << what;
            EXPECT_EQ(r.errors, row.errors) << what;
            EXPECT_EQ(r.packedLeft, row.packedLeft) << what;
            EXPECT_FALSE(r.escaped) << what;
        }
    }
}

// What Deflate64 changes: symbol 285, distance codes 30 and 31, the 64 KB
// window; the same bits mean something else to deflate.
TEST(Inflate64, LongLengthsAndFarDistances) {
    std::vector<Row> rows;
    {
        // Symbol 285 with 16 extra bits, from its smallest length to its
        // largest (65538), which crosses the window's end; deflate reads the
        // same symbol as a length of 258 and then the extra bits as codes.
        BitWriter w;
        std::string expect = "ab";
        auto b = Block::Fixed(w, true);
        b.Text("ab").Match64(3, 2).Match64(259, 1).Match64(65538, 2).Text("xyz");
        Repeat64(expect, 3, 2);
        Repeat64(expect, 259, 1);
        Repeat64(expect, 65538, 2);
        expect += "xyz";
        // Patterns of 3 and of 300 bytes repeated far beyond themselves.
        b.Match64(65538, 3).Match64(5000, 300).Text("z").End();
        Repeat64(expect, 65538, 3);
        Repeat64(expect, 5000, 300);
        expect += 'z';
        rows.push_back({"symbol 285, lengths 3 to 65538", w.Str(), expect, {}, 0});
        EXPECT_NE(Inflate(w.Str()).output, expect) << "deflate reads symbol 285 as 258";
    }
    {
        // Distances 32769 to 65536 (codes 30 and 31) in a fixed block, after
        // stored blocks that fill the window; the last reaches exactly its
        // size back, to the byte now at the position it writes.
        const std::string far = Noise64(65535, 1) + Noise64(1000, 2);
        BitWriter w;
        Stored(w, false, far.substr(0, 65535));
        Stored(w, false, far.substr(65535));
        std::string expect = far;
        auto b = Block::Fixed(w, true);
        for (int distance : {32769, 40000, 49152, 49153, 65536, 65535}) {
            b.Match64(20, distance);
            Repeat64(expect, 20, distance);
        }
        b.End();
        rows.push_back({"fixed, distance codes 30 and 31", w.Str(), expect, {}, 0});
        // In deflate those two codes are invalid.
        EXPECT_EQ(Inflate(w.Str()).errors, std::vector<std::int32_t>{msgBadBlock});
    }
    {
        // The same distances in a dynamic block, mixed with short matches and
        // literals, long enough for the fast loop to take most of it; matches
        // of 259 bytes and more leave it for the slow loop and come back.
        const std::string start = Noise64(65536, 3);
        BitWriter w;
        Stored(w, false, start.substr(0, 32768));
        Stored(w, false, start.substr(32768));
        // A complete code: 226 symbols of 8 bits, 60 of 9.
        std::vector<int> lit(286, 9), dist(32, 5);
        std::fill(lit.begin(), lit.begin() + 226, 8);
        auto b = Block::Dynamic(w, true, lit, dist);
        std::string expect = start;
        std::uint32_t seed = 99;
        auto next = [&seed] {
            seed = seed * 1103515245 + 12345;
            return (seed >> 16) & 0x7FFF;
        };
        while (expect.size() < 400000) {
            const std::uint32_t kind = next() % 8;
            if (kind < 3) {
                const char ch = static_cast<char>(next());
                b.Sym(static_cast<unsigned char>(ch));
                expect += ch;
            } else {
                const int length =
                    kind == 7 ? 259 + static_cast<int>(next() % 2000) : 3 + static_cast<int>(next() % 256);
                const int distance = 1 + static_cast<int>((next() * 32768u + next()) % 65536);
                b.Match64(length, distance);
                Repeat64(expect, length, distance);
            }
        }
        b.End();
        rows.push_back({"dynamic, every distance code, long and short matches", w.Str(), expect, {}, 0});
    }
    CheckRows64(rows);
}

// Its own window: zeros before the entry's first byte, whatever an entry
// before it left; up to 64 KB pending at its end or at a failure, all written.
TEST(Inflate64, WindowOfItsOwn) {
    std::vector<Row> rows;
    {
        BitWriter w;
        Block::Fixed(w, true).Text("x").Match64(5, 60000).End();
        rows.push_back({"a distance before the first byte finds zeros", w.Str(), "x" + std::string(5, '\0'), {}, 0});
    }
    {
        // 50000 bytes pending when the stream ends, more than the shared
        // window holds.
        const std::string data = Noise64(50000, 4);
        BitWriter w;
        Stored(w, true, data);
        rows.push_back({"50000 bytes pending at the end", w.Str(), data, {}, 0});
    }
    {
        // ... and when it fails: every byte decoded before the bad block.
        const std::string data = Noise64(50000, 5);
        BitWriter w;
        Stored(w, false, data);
        w.Put(1, 1);
        w.Put(3, 2);
        rows.push_back({"50000 bytes pending at a failure", w.Str(), data, {msgBadBlock}, 0});
    }
    {
        // Cut inside the 16 extra bits of symbol 285.
        BitWriter w;
        Block::Fixed(w, true).Text("ab").Sym(285);
        w.Put(0x55, 8);
        rows.push_back({"cut in the extra bits of symbol 285", w.Str(), "ab", {msgBadBlock}, 0});
    }
    {
        // Symbols 286 and 287 stay invalid.
        BitWriter w;
        Block::Fixed(w, true).Text("ab").Sym(286);
        rows.push_back({"symbol 286", w.Str(), "ab", {msgBadBlock}, 0});
    }
    CheckRows64(rows);

    // An entry before it fills the shared window; the Deflate64 entry reaches
    // back past its own start and must find zeros, not that entry's bytes.
    DecodeSession session;
    BitWriter before;
    Stored(before, true, Noise64(40000, 6));
    DecodeRequest first;
    first.method = 8;
    first.packed = before.Str();
    first.unpackedSize = -1;
    first.totalPacked = static_cast<std::int32_t>(first.packed.size());
    session.Decode(first);
    BitWriter w;
    Block::Fixed(w, true).Text("y").Match64(4, 30000).End();
    DecodeRequest second = first;
    second.method = 9;
    second.packed = w.Str();
    second.totalPacked = static_cast<std::int32_t>(second.packed.size());
    EXPECT_EQ(session.Decode(second).output, "y" + std::string(4, '\0'));
}

} // namespace
} // namespace mx::test
