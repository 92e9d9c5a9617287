// The deflate decoder's code tables: from a block's code lengths to the
// multi-level tables of the byte-at-a-time loop and the single-level ones of
// the word-at-a-time loop. The widths of the first kind follow one rule whose
// point is that the end-of-block code ends exactly at a table boundary, so
// that a stream which ends right after its last code never asks for a bit
// beyond it; the loops count on that, and on nothing else built here.
#include "archive/decoders/InflateTables.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace mx::archive::inflate {
namespace {

// Length symbols 257 to 287; the last two are not valid symbols.
constexpr std::uint16_t kLengthBase[31] = {3,  4,  5,  6,  7,  8,  9,  10,  11,  13,  15,  17,  19,  23, 27, 31,
                                           35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0,  0};
constexpr std::uint8_t kLengthExtra[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,  2, 2,
                                           3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 99, 99};
// Distance codes 0 to 31; the last two are not valid codes.
constexpr std::uint16_t kDistBase[32] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,   33,
                                         49,   65,   97,   129,  193,  257,   385,   513,   769, 1025, 1537,
                                         2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 0,   0};
constexpr std::uint8_t kDistExtra[32] = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                         7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 99, 99};
// Deflate64's: the same but for the last length and the last two distances.
constexpr std::uint16_t kLength64Base[31] = {3,  4,  5,  6,  7,  8,  9,  10,  11,  13,  15,  17,  19, 23, 27, 31,
                                             35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3,  0,  0};
constexpr std::uint8_t kLength64Extra[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2,  2,  2, 2,
                                             3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16, 99, 99};
constexpr std::uint16_t kDist64Base[32] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
                                           49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
                                           2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::uint8_t kDist64Extra[32] = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                           7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};

// The fixed code's lengths: literal/length symbols 0 to 287, then the 32
// distance codes. Deflate uses 30 of them, leaving two of the 32 five-bit
// codes without a symbol: an incomplete code, and accepted as one.
constexpr std::array<std::uint8_t, 288 + 32> MakeFixedLengths() {
    std::array<std::uint8_t, 288 + 32> lengths{};
    for (unsigned sym = 0; sym < lengths.size(); ++sym)
        lengths[sym] = sym < 144 ? 8 : sym < 256 ? 9 : sym < 280 ? 7 : sym < 288 ? 8 : 5;
    return lengths;
}
constexpr std::array<std::uint8_t, 288 + 32> kFixedLengths = MakeFixedLengths();

constexpr std::uint32_t FastLiteralEntry(unsigned length, unsigned literal) {
    return kFastLiteral | (literal << 16) | length;
}
constexpr std::uint32_t FastValueEntry(unsigned length, unsigned extra, unsigned base) {
    return (base << 16) | (length << 8) | (length + extra);
}

// The low len bits of code, in reverse order.
inline std::uint32_t ReverseBits(std::uint32_t code, unsigned len) {
    static constexpr std::uint8_t kNibble[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    std::uint32_t r = (std::uint32_t{kNibble[code & 15]} << 12) | (std::uint32_t{kNibble[(code >> 4) & 15]} << 8) |
                      (std::uint32_t{kNibble[(code >> 8) & 15]} << 4) | kNibble[(code >> 12) & 15];
    return r >> (16 - len);
}

inline LengthCounts CountLengths(const std::uint8_t* lengths, unsigned n) {
    // Neighbours mostly share a length: two counts taken in turn keep each
    // increment from waiting on the one before.
    LengthCounts even{}, odd{};
    unsigned i = 0;
    for (; i + 1 < n; i += 2) {
        ++even[lengths[i]];
        ++odd[lengths[i + 1]];
    }
    if (i < n) ++even[lengths[i]];
    for (unsigned len = 0; len < even.size(); ++len)
        even[len] += odd[len];
    return even;
}

inline void SortCanonically(const std::uint8_t* lengths, unsigned n, const LengthCounts& count, CanonicalOrder& order) {
    order.start[0] = order.start[1] = 0;
    for (unsigned len = 1; len <= 16; ++len)
        order.start[len + 1] = order.start[len] + count[len];
    unsigned next[18];
    std::copy(order.start, order.start + 18, next);
    for (unsigned sym = 0; sym < n; ++sym)
        if (lengths[sym] != 0) order.symbols[next[lengths[sym]]++] = static_cast<std::uint16_t>(sym);
}

// Kraft's count for lengths shortest to longest: how many codes of the longest
// length are left unused (negative: the lengths ask for more codes than exist).
inline std::int32_t UnusedCodes(const LengthCounts& count, unsigned shortest, unsigned longest) {
    std::int32_t unused = 1 << shortest;
    for (unsigned len = shortest; len < longest; ++len) {
        unused -= static_cast<std::int32_t>(count[len]);
        if (unused < 0) return unused;
        unused <<= 1;
    }
    return unused - static_cast<std::int32_t>(count[longest]);
}

// The first canonical code of each length.
inline std::array<std::uint32_t, 17> FirstCodes(const LengthCounts& count, unsigned shortest, unsigned longest) {
    std::array<std::uint32_t, 17> first{};
    std::uint32_t code = 0;
    for (unsigned len = 1; len <= 16; ++len) {
        code = (code + (len - 1 >= shortest && len - 1 <= longest ? count[len - 1] : 0)) << 1;
        first[len] = code;
    }
    return first;
}

// The entry of a symbol in the multi-level tables, bits its code leaves for
// that table.
inline std::uint32_t SymbolEntry(unsigned sym, unsigned bits, const Alphabet& a) {
    if (sym < a.first) return MakeEntry(bits, sym < 256 ? kOpLiteral : kOpEnd, sym);
    return MakeEntry(bits, a.extras[sym - a.first], a.bases[sym - a.first]);
}

// The same symbol in a fast table, with a code of len bits. The end of block
// and the invalid symbols are left to the multi-level tables, and so is a
// length with 16 extra bits: a round of the fast loop has no room for it and
// the distance after it.
inline std::uint32_t FastSymbolEntry(unsigned sym, unsigned len, const Alphabet& a) {
    if (sym < a.first) return sym < 256 ? FastLiteralEntry(len, sym) : kFastSlow;
    if (a.extras[sym - a.first] > 14) return kFastSlow;
    return FastValueEntry(len, a.extras[sym - a.first], a.bases[sym - a.first]);
}

// The width of a sub-table opened for the codes of length k, below levels
// that take w bits, when a codes of that length are still to place: as wide as
// the codes it would hold fill it (at most z bits), and never so wide that the
// end-of-block code of length el would end inside it rather than at its edge.
inline unsigned SubTableWidth(const LengthCounts& count, unsigned k, unsigned w, unsigned a, unsigned z, unsigned el) {
    unsigned j = k - w;
    std::int64_t f = (std::int64_t{1} << j) - a;
    if (f > 0) {
        ++j;
        unsigned len = k;
        while (j < z) {
            ++len;
            f <<= 1;
            if (count[len] >= f) break;
            f -= count[len];
            ++j;
        }
    }
    if (w + j > el && w < el) j = el - w;
    return j;
}

} // namespace

const Alphabet kLitLenAlphabet{257, kLengthBase, kLengthExtra};
const Alphabet kDistAlphabet{0, kDistBase, kDistExtra};
const Alphabet kLitLen64Alphabet{257, kLength64Base, kLength64Extra};
const Alphabet kDist64Alphabet{0, kDist64Base, kDist64Extra};
const Alphabet kLengthCodeAlphabet{19, nullptr, nullptr};

std::uint32_t TableArena::Allocate(std::uint32_t entries) {
    std::size_t at = entries_.size();
    if (at + entries > kMaxArena) return kNoRoom;
    try {
        entries_.resize(at + entries, MakeEntry(0, kOpInvalid, 0));
    } catch (const std::bad_alloc&) {
        return kNoRoom;
    }
    return static_cast<std::uint32_t>(at);
}

void DescribeCode(const std::uint8_t* lengths, unsigned n, CanonicalCode& code) {
    code.lengths = lengths;
    code.n = n;
    code.count = CountLengths(lengths, n);
    SortCanonically(lengths, n, code.count, code.order);
}

void DescribeFixedCodes(CanonicalCode& lit, CanonicalCode& dist, unsigned distances) {
    DescribeCode(kFixedLengths.data(), 288, lit);
    DescribeCode(kFixedLengths.data() + 288, distances, dist);
}

BuildResult BuildTable(TableArena& arena, const CanonicalCode& code, const Alphabet& alphabet, unsigned requested,
                       Table& out) {
    const unsigned n = code.n;
    LengthCounts count = code.count;
    const CanonicalOrder& order = code.order;
    out = Table{};
    if (count[0] == n) {
        // No codes at all: a table in which every lookup finds an invalid code.
        out.root = arena.Allocate(1);
        return out.root == TableArena::kNoRoom ? BuildResult::OutOfMemory : BuildResult::Complete;
    }
    unsigned kmin = 1;
    while (count[kmin] == 0)
        ++kmin;
    unsigned g = 16;
    while (count[g] == 0)
        --g;
    const unsigned l = std::clamp(requested, kmin, g);

    const std::int32_t y = UnusedCodes(count, kmin, g);
    if (y < 0) return BuildResult::OverSubscribed;
    const unsigned realAtG = count[g];
    count[g] += static_cast<unsigned>(y); // filler codes: no symbol, invalid entries
    const std::array<std::uint32_t, 17> firstCode = FirstCodes(count, kmin, g);
    const unsigned el = n > 256 ? code.lengths[256] : 16;

    struct Level {
        std::uint32_t table;
        unsigned width;
        unsigned w;           // bits consumed by the levels above
        std::uint32_t prefix; // those bits, as they come from the stream
    };
    Level level[18];
    int h = -1;
    unsigned w = 0;
    unsigned curWidth = 0;

    // The code being placed, in the order the stream sends its bits; each
    // round works out the next one to know which tables it leaves.
    std::uint32_t rev = ReverseBits(firstCode[kmin], kmin);
    for (unsigned k = kmin; k <= g; ++k) {
        const unsigned total = count[k];
        const unsigned real = k == g ? realAtG : count[k];
        for (unsigned t = 0; t < total; ++t) {
            // Open the tables down to the one that holds the code's last bits.
            while (k > w + curWidth) {
                w += curWidth;
                const unsigned j = SubTableWidth(count, k, w, total - t, std::min(l, g - w), el);
                const std::uint32_t table = arena.Allocate(1u << j);
                if (table == TableArena::kNoRoom) return BuildResult::OutOfMemory;
                ++h;
                level[h] = Level{table, j, w, rev & static_cast<std::uint32_t>(Mask(w))};
                if (h == 0) {
                    out.root = table;
                    out.width = j;
                } else {
                    const Level& up = level[h - 1];
                    std::uint32_t at = up.table + ((rev >> up.w) & static_cast<std::uint32_t>(Mask(up.width)));
                    arena.Data()[at] = MakeEntry(up.width, kOpLiteral + j, table);
                    out.widestSub = std::max(out.widestSub, j);
                }
                curWidth = j;
            }

            // Every entry whose low bits are the code's remaining bits is its.
            const unsigned bits = k - w;
            const std::uint32_t entry = t < real ? SymbolEntry(order.symbols[order.start[k] + t], bits, alphabet)
                                                 : MakeEntry(bits, kOpInvalid, 0);
            const std::uint32_t size = 1u << curWidth;
            std::uint32_t* tab = arena.Data() + level[h].table;
            for (std::uint32_t i = rev >> w; i < size; i += 1u << bits)
                tab[i] = entry;

            // Step back out of the tables that the next code no longer fits.
            std::uint32_t nextRev;
            if (t + 1 < total) {
                nextRev = ReverseBits(firstCode[k] + t + 1, k);
            } else if (k < g) {
                unsigned k2 = k + 1;
                while (count[k2] == 0)
                    ++k2;
                nextRev = ReverseBits(firstCode[k2], k2);
            } else {
                break;
            }
            while (h > 0 && (nextRev & static_cast<std::uint32_t>(Mask(level[h].w))) != level[h].prefix) {
                --h;
                w = level[h].w;
                curWidth = level[h].width;
            }
            rev = nextRev;
        }
    }
    return y != 0 && g != 1 ? BuildResult::Incomplete : BuildResult::Complete;
}

// Built length by length in a table as wide as the length: each code takes one
// entry, and the table is doubled (its two halves the same) before the next
// length, which gives every shorter code all the entries its bits lead to. An
// entry no code reaches is a gap of an incomplete code or the start of a code
// longer than the table: both kFastSlow. The code is not over-subscribed (its
// multi-level table was built), so every code fits its length.
void BuildFastTable(const CanonicalCode& code, const Alphabet& alphabet, unsigned bits, std::uint32_t* table) {
    const CanonicalOrder& order = code.order;
    table[0] = table[1] = kFastSlow;
    std::uint32_t codeword = 0;
    for (unsigned len = 1; len <= bits; ++len) {
        if (len > 1) std::memcpy(table + (1u << (len - 1)), table, sizeof(std::uint32_t) << (len - 1));
        for (unsigned k = order.start[len]; k < order.start[len + 1]; ++k, ++codeword)
            table[ReverseBits(codeword, len)] = FastSymbolEntry(order.symbols[k], len, alphabet);
        codeword <<= 1;
    }
}

} // namespace mx::archive::inflate
