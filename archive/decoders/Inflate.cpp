// Method 8: deflate (RFC 1951).
//
// The stream is a chain of blocks, each stored (a byte-aligned LEN/NLEN pair and
// raw bytes), compressed with the fixed Huffman codes, or compressed with codes
// sent in the block's own header. Matches reach up to 32768 bytes back; the
// shared OutWindow is that history, and it goes to the output file each time it
// fills. It is never cleared, so a distance that reaches before the entry's
// first byte copies whatever an earlier entry left there. An error inside a
// block leaves the bytes decoded up to it pending for the end-of-entry flush.
//
// State: the bit buffer (bits enter above those held, leave from the bottom),
// the window position w (OutCount holds it between blocks), the fixed tables
// once built (kept until the next release), and one arena holding every table
// of the entry. Tables are multi-level, and their widths follow one rule whose
// point is that the end-of-block code ends exactly at a table boundary, so that
// a stream which ends right after its last code never asks for a bit beyond
// it. Reading past the packed data is an error.
//
// Format notes: the owner sees exactly how many packed bytes were taken
// (PackedLeft, ArchiveLeft, and the progress reports fired per byte), and that
// number follows from the byte-at-a-time reader: a byte is fetched only when a
// lookup asks for more bits than are held. The slow loop below is that reader,
// literally. The fast loop takes whole words straight from InBuf, with its own
// single-level tables, but only where no progress report, no refill and no end
// of input can happen within reach, and only for tables whose widths guarantee
// that every earlier request ends at or before the next symbol's first one; on
// leaving it hands back the bytes the slow reader would not yet have taken.
// Window writes (and their errors) always happen in the slow loop. The fast
// loop copies matches in whole words, past their ends: it reads the previous
// round of the window from a copy kept just below it (made when the window is
// written out), and puts back what it overwrote beyond its position before it
// leaves, so the window is exact whenever anything else looks at it.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "archive/decoders/DecodeFailure.h"
#include "archive/decoders/DecoderIO.h"
#include "archive/decoders/MethodTable.h"

namespace mx::archive {
namespace {

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define MX_INFLATE_BMI2 1
#else
#define MX_INFLATE_BMI2 0
#endif

constexpr std::uint32_t kWindowSize = static_cast<std::uint32_t>(DecoderIO::kBufferSize);
// The fast loop copies a match in whole words or 16-byte steps, and writes up
// to kOvercopy bytes beyond it: that is the oldest history, which it reads
// from the copy below the window instead, and puts back when it leaves. It
// stays far enough from the window's end for a match of 258 bytes and that.
constexpr std::uint32_t kOvercopy = 40;
constexpr std::uint32_t kFastWindowLimit = kWindowSize - 258 - kOvercopy;
// Bytes of input within reach below which the fast loop is not worth entering.
constexpr std::int64_t kFastMinInput = 32;

// A table entry in 32 bits: Bits (4), Op (7), Base (21). Op is the extra-bit
// count of a length or distance (0 to 13), 15 end of block, 16 a literal,
// 16 + j a link to a j-bit sub-table (Base is its arena index), 99 invalid.
constexpr unsigned kOpEnd = 15;
constexpr unsigned kOpLiteral = 16;
constexpr unsigned kOpInvalid = 99;
constexpr std::uint32_t kMaxArena = 1u << 21;
// The fast loop's own single-level tables: wide enough that nearly every code
// is found with one lookup. Their entries are laid out for the fewest steps
// per symbol: the low byte is every bit the entry consumes (the code and, for a
// length or distance, its extra bits), the next four bits the code's own length,
// the top half the literal, length base or distance base. A literal has the top
// bit set. A longer code, the end of block and the invalid symbols find
// kFastSlow and are looked up in the block's own tables instead.
constexpr unsigned kFastLitBits = 11;
constexpr unsigned kFastDistBits = 10;
constexpr std::uint32_t kFastLiteral = 0x80000000u;
constexpr std::uint32_t kFastSlow = 0x4000u;

constexpr std::uint32_t FastLiteralEntry(unsigned length, unsigned literal) {
    return kFastLiteral | (literal << 16) | length;
}
constexpr std::uint32_t FastValueEntry(unsigned length, unsigned extra, unsigned base) {
    return (base << 16) | (length << 8) | (length + extra);
}

constexpr std::uint32_t MakeEntry(unsigned bits, unsigned op, std::uint32_t base) {
    return bits | (op << 4) | (base << 11);
}
constexpr unsigned EntryBits(std::uint32_t e) { return e & 15; }
constexpr unsigned EntryOp(std::uint32_t e) { return (e >> 4) & 127; }
constexpr std::uint32_t EntryBase(std::uint32_t e) { return e >> 11; }
constexpr std::uint64_t Mask(unsigned n) { return (std::uint64_t{1} << n) - 1; }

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
// The order in which the code-length code's lengths are sent.
constexpr std::uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

inline std::uint64_t Load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}
inline void Store64(std::uint8_t* p, std::uint64_t v) { std::memcpy(p, &v, 8); }
inline void Copy16(std::uint8_t* to, const std::uint8_t* from) { std::memcpy(to, from, 16); }

// The low len bits of code, in reverse order.
inline std::uint32_t ReverseBits(std::uint32_t code, unsigned len) {
    static constexpr std::uint8_t kNibble[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    std::uint32_t r = (std::uint32_t{kNibble[code & 15]} << 12) | (std::uint32_t{kNibble[(code >> 4) & 15]} << 8) |
                      (std::uint32_t{kNibble[(code >> 8) & 15]} << 4) | kNibble[(code >> 12) & 15];
    return r >> (16 - len);
}

// --- what both kinds of table are built from ---

// How many symbols have a code of each length; [0] counts those without one.
using LengthCounts = std::array<unsigned, 17>;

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

// The symbols that have a code, in the canonical order of their codes: by
// length, then by value. Those of length len are at start[len] up to
// start[len + 1].
struct CanonicalOrder {
    std::uint16_t symbols[320];
    unsigned start[18];
};

inline void SortCanonically(const std::uint8_t* lengths, unsigned n, const LengthCounts& count, CanonicalOrder& order) {
    order.start[0] = order.start[1] = 0;
    for (unsigned len = 1; len <= 16; ++len)
        order.start[len + 1] = order.start[len] + count[len];
    unsigned next[18];
    std::copy(order.start, order.start + 18, next);
    for (unsigned sym = 0; sym < n; ++sym)
        if (lengths[sym] != 0) order.symbols[next[lengths[sym]]++] = static_cast<std::uint16_t>(sym);
}

// A code as its lengths describe it, worked out once for both of its tables.
struct CanonicalCode {
    const std::uint8_t* lengths;
    unsigned n;
    LengthCounts count;
    CanonicalOrder order;
};

inline void DescribeCode(const std::uint8_t* lengths, unsigned n, CanonicalCode& code) {
    code.lengths = lengths;
    code.n = n;
    code.count = CountLengths(lengths, n);
    SortCanonically(lengths, n, code.count, code.order);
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

// The entry of a symbol in the block's own tables, bits its code leaves for
// that table. Symbols below s are literals and the end of block; from s on
// they are lengths or distances, with their bases and extra bits.
inline std::uint32_t SymbolEntry(unsigned sym, unsigned bits, unsigned s, const std::uint16_t* bases,
                                 const std::uint8_t* extras) {
    if (sym < s) return MakeEntry(bits, sym < 256 ? kOpLiteral : kOpEnd, sym);
    return MakeEntry(bits, extras[sym - s], bases[sym - s]);
}

// The same symbol in a fast table, with a code of len bits. The end of block
// and the invalid symbols are left to the block's own tables.
inline std::uint32_t FastSymbolEntry(unsigned sym, unsigned len, unsigned s, const std::uint16_t* bases,
                                     const std::uint8_t* extras) {
    if (sym < s) return sym < 256 ? FastLiteralEntry(len, sym) : kFastSlow;
    if (extras[sym - s] > 13) return kFastSlow;
    return FastValueEntry(len, extras[sym - s], bases[sym - s]);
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

struct Table {
    std::uint32_t root = 0; // arena index of the first level
    unsigned width = 0;     // its width
    unsigned widestSub = 0; // the widest table below it (0: none)
};

// Both in one array, so that the loop reaches both from one register.
struct FastTables {
    static constexpr std::uint32_t kDist = 1u << kFastLitBits;
    std::uint32_t entries[(1u << kFastLitBits) + (1u << kFastDistBits)];
    std::uint32_t* Lit() { return entries; }
    std::uint32_t* Dist() { return entries + kDist; }
};

enum class BuildResult { Complete = 0, Incomplete = 1, OverSubscribed = 2 };
enum class FastExit { NotEntered, Stopped, EndOfBlock };

class Inflater {
public:
    explicit Inflater(DecoderIO& io) : io_(io), c_(io.Counters()), win_(io.OutWindow), history_(io.OutArea) {}

    void Run() {
        io_.OutCount = 0;
        // The bytes before the entry's first are whatever the window holds.
        std::memcpy(history_, win_, kWindowSize);
        // The tables go on every path; a failure leaves as DecodeError.
        struct Release {
            Inflater& inflater;
            ~Release() { inflater.ReleaseTables(); }
        } release{*this};
        for (;;) {
            bool last = Block();
            if (last || c_.CancelRequested) break;
        }
    }

private:
    DecoderIO& io_;
    const RunCounters& c_;
    std::uint8_t* win_;
    std::uint8_t* history_; // the window as it was before this round, right below it
    std::uint32_t w_ = 0;   // window position while a block runs
    std::uint64_t bitBuf_ = 0;
    unsigned bitCount_ = 0;
    std::vector<std::uint32_t> arena_;
    bool haveFixed_ = false;
    Table fixedLit_, fixedDist_;
    bool haveFixedFast_ = false; // the fixed code never changes: built once per entry
    FastTables fixedFast_;
    FastTables dynamicFast_;

    // --- errors ---

    // A failure inside a block: the bytes decoded so far stay pending, so the
    // end-of-entry flush writes exactly what was decoded since the last window
    // write.
    [[noreturn]] void Fail(DecodeFailure message) {
        io_.OutCount = static_cast<std::int32_t>(w_);
        io_.RaiseError(message);
    }
    // A failure that discards the pending window bytes.
    [[noreturn]] void FailDiscarding(DecodeFailure message) {
        io_.OutCount = 0;
        io_.RaiseError(message);
    }

    // --- bits, the byte-at-a-time way ---

    void NeedBits(unsigned n) {
        while (bitCount_ < n) {
            std::int32_t b = io_.NextInByte();
            if (b < 0) Fail(failBadBlock);
            bitBuf_ |= static_cast<std::uint64_t>(b) << bitCount_;
            bitCount_ += 8;
        }
    }
    void DumpBits(unsigned n) {
        bitBuf_ >>= n;
        bitCount_ -= n;
    }
    unsigned PeekBits(unsigned n) const { return static_cast<unsigned>(bitBuf_ & Mask(n)); }

    // Bytes that can be taken from InBuf without NextInByte noticing the
    // difference (no cancel, refill, end of data or report among them).
    std::int64_t QuietInput() const { return io_.FastLoop ? io_.QuietLeft() : 0; }
    void TakeInput(std::int64_t n) { io_.TakeQuiet(static_cast<std::int32_t>(n)); }

    // --- window ---

    void WriteWindow() {
        // Should the write fail, nothing of this window is written again.
        io_.OutCount = 0;
        io_.WriteBlock(win_, static_cast<std::int32_t>(kWindowSize), history_);
        w_ = 0;
    }
    void PutByte(std::uint8_t b) {
        win_[w_++] = b;
        if (w_ == kWindowSize) WriteWindow();
    }

    // --- tables ---

    std::uint32_t Allocate(std::uint32_t entries) {
        std::size_t at = arena_.size();
        if (at + entries > kMaxArena) Fail(failOutOfMemory);
        try {
            arena_.resize(at + entries, MakeEntry(0, kOpInvalid, 0));
        } catch (const std::bad_alloc&) {
            Fail(failOutOfMemory);
        }
        return static_cast<std::uint32_t>(at);
    }
    void ReleaseTables() {
        arena_.clear();
        haveFixed_ = false;
    }

    BuildResult BuildTable(const CanonicalCode& code, unsigned s, const std::uint16_t* bases,
                           const std::uint8_t* extras, unsigned requested, Table& out);

    // --- blocks ---

    bool Block() {
        NeedBits(1);
        bool last = (bitBuf_ & 1) != 0;
        DumpBits(1);
        NeedBits(2);
        unsigned type = PeekBits(2);
        DumpBits(2);
        switch (type) {
        case 0: Stored(); break;
        case 1: Fixed(); break;
        case 2: Dynamic(); break;
        default: Fail(failBadBlock);
        }
        return last;
    }

    void Stored();
    void Fixed();
    void Dynamic();
    void ReadLengths(const Table& lengthCode, std::uint8_t* lengths, unsigned total);
    bool ReadLengthsQuickly(const Table& lengthCode, std::uint8_t* lengths, unsigned total);
    static void BuildFastTable(const CanonicalCode& code, unsigned s, const std::uint16_t* bases,
                               const std::uint8_t* extras, unsigned bits, std::uint32_t* table);
    bool Codes(const Table& lit, const Table& dist, const FastTables& fast);
    FastExit FastCodes(const Table& lit, const Table& dist, const FastTables& fast);
    // The loop itself, compiled once for every processor and once more for
    // those with the BMI2 shifts and masks, which take a third fewer steps per
    // symbol. Kept out of line: the slow loop's state would crowd its registers.
    template <bool kBmi2>
    [[gnu::always_inline]] inline FastExit FastLoop(const Table& lit, const Table& dist, const FastTables& fast);
    [[gnu::noinline]] FastExit FastLoopPlain(const Table& lit, const Table& dist, const FastTables& fast);
#if MX_INFLATE_BMI2
    [[gnu::noinline, gnu::target("bmi2")]] FastExit FastLoopBmi2(const Table& lit, const Table& dist,
                                                                 const FastTables& fast);
#endif
};

BuildResult Inflater::BuildTable(const CanonicalCode& code, unsigned s, const std::uint16_t* bases,
                                 const std::uint8_t* extras, unsigned requested, Table& out) {
    const unsigned n = code.n;
    LengthCounts count = code.count;
    const CanonicalOrder& order = code.order;
    out = Table{};
    if (count[0] == n) {
        // No codes at all: a table in which every lookup finds an invalid code.
        out.root = Allocate(1);
        return BuildResult::Complete;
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
                const std::uint32_t table = Allocate(1u << j);
                ++h;
                level[h] = Level{table, j, w, rev & static_cast<std::uint32_t>(Mask(w))};
                if (h == 0) {
                    out.root = table;
                    out.width = j;
                } else {
                    const Level& up = level[h - 1];
                    std::uint32_t at = up.table + ((rev >> up.w) & static_cast<std::uint32_t>(Mask(up.width)));
                    arena_[at] = MakeEntry(up.width, kOpLiteral + j, table);
                    out.widestSub = std::max(out.widestSub, j);
                }
                curWidth = j;
            }

            // Every entry whose low bits are the code's remaining bits is its.
            const unsigned bits = k - w;
            const std::uint32_t entry = t < real
                                            ? SymbolEntry(order.symbols[order.start[k] + t], bits, s, bases, extras)
                                            : MakeEntry(bits, kOpInvalid, 0);
            const std::uint32_t size = 1u << curWidth;
            std::uint32_t* tab = arena_.data() + level[h].table;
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

// Only called for codes that the block's own tables accepted, so the code is
// not over-subscribed and every code fits its length.
//
// Built length by length in a table as wide as the length: each code takes one
// entry, and the table is doubled (its two halves the same) before the next
// length, which gives every shorter code all the entries its bits lead to. An
// entry no code reaches is a gap of an incomplete code or the start of a code
// longer than the table: both kFastSlow.
void Inflater::BuildFastTable(const CanonicalCode& code, unsigned s, const std::uint16_t* bases,
                              const std::uint8_t* extras, unsigned bits, std::uint32_t* table) {
    const CanonicalOrder& order = code.order;
    table[0] = table[1] = kFastSlow;
    std::uint32_t codeword = 0;
    for (unsigned len = 1; len <= bits; ++len) {
        if (len > 1) std::memcpy(table + (1u << (len - 1)), table, sizeof(std::uint32_t) << (len - 1));
        for (unsigned k = order.start[len]; k < order.start[len + 1]; ++k, ++codeword)
            table[ReverseBits(codeword, len)] = FastSymbolEntry(order.symbols[k], len, s, bases, extras);
        codeword <<= 1;
    }
}

void Inflater::Stored() {
    DumpBits(bitCount_ & 7);
    NeedBits(16);
    unsigned len = PeekBits(16);
    DumpBits(16);
    NeedBits(16);
    if ((~PeekBits(16) & 0xFFFFu) != len) FailDiscarding(failBadBlock);
    DumpBits(16);
    w_ = static_cast<std::uint32_t>(io_.OutCount);
    while (len > 0) {
        if (bitCount_ < 8) {
            // Whole runs straight from the input chunk where nothing can notice.
            std::int64_t run = std::min<std::int64_t>({QuietInput(), len, kWindowSize - w_});
            if (run > 0) {
                std::memcpy(win_ + w_, io_.InBuf + io_.InPos, static_cast<std::size_t>(run));
                TakeInput(run);
                w_ += static_cast<std::uint32_t>(run);
                len -= static_cast<unsigned>(run);
                if (w_ == kWindowSize) WriteWindow();
                continue;
            }
        }
        NeedBits(8);
        PutByte(static_cast<std::uint8_t>(bitBuf_));
        DumpBits(8);
        --len;
    }
    io_.OutCount = static_cast<std::int32_t>(w_);
}

void Inflater::Fixed() {
    if (!haveFixed_ || !haveFixedFast_) {
        std::uint8_t lengths[288 + 30];
        std::fill(lengths, lengths + 144, std::uint8_t{8});
        std::fill(lengths + 144, lengths + 256, std::uint8_t{9});
        std::fill(lengths + 256, lengths + 280, std::uint8_t{7});
        std::fill(lengths + 280, lengths + 288, std::uint8_t{8});
        // Two of the 32 five-bit distance codes have no symbol: an incomplete
        // code, and accepted here.
        std::fill(lengths + 288, lengths + 318, std::uint8_t{5});
        CanonicalCode lit, dist;
        DescribeCode(lengths, 288, lit);
        DescribeCode(lengths + 288, 30, dist);
        if (!haveFixed_) {
            BuildTable(lit, 257, kLengthBase, kLengthExtra, 7, fixedLit_);
            BuildTable(dist, 0, kDistBase, kDistExtra, 5, fixedDist_);
            haveFixed_ = true;
        }
        if (!haveFixedFast_) {
            BuildFastTable(lit, 257, kLengthBase, kLengthExtra, kFastLitBits, fixedFast_.Lit());
            BuildFastTable(dist, 0, kDistBase, kDistExtra, kFastDistBits, fixedFast_.Dist());
            haveFixedFast_ = true;
        }
    }
    if (!Codes(fixedLit_, fixedDist_, fixedFast_)) Fail(failBadBlock);
}

void Inflater::Dynamic() {
    NeedBits(5);
    unsigned hlit = 257 + PeekBits(5);
    DumpBits(5);
    NeedBits(5);
    unsigned hdist = 1 + PeekBits(5);
    DumpBits(5);
    NeedBits(4);
    unsigned hclen = 4 + PeekBits(4);
    DumpBits(4);

    std::uint8_t lengths[320] = {};
    for (unsigned j = 0; j < hclen; ++j) {
        NeedBits(3);
        lengths[kCodeLengthOrder[j]] = static_cast<std::uint8_t>(PeekBits(3));
        DumpBits(3);
    }
    Table lengthCode;
    {
        CanonicalCode code;
        DescribeCode(lengths, 19, code);
        if (BuildTable(code, 19, nullptr, nullptr, 7, lengthCode) != BuildResult::Complete) Fail(failIncompleteCodeSet);
    }
    std::fill(lengths, lengths + 19, std::uint8_t{0});

    const unsigned total = hlit + hdist;
    if (!ReadLengthsQuickly(lengthCode, lengths, total)) ReadLengths(lengthCode, lengths, total);

    ReleaseTables();
    CanonicalCode litCode, distCode;
    DescribeCode(lengths, hlit, litCode);
    DescribeCode(lengths + hlit, hdist, distCode);
    Table lit, dist;
    if (BuildTable(litCode, 257, kLengthBase, kLengthExtra, 9, lit) != BuildResult::Complete)
        Fail(failIncompleteCodeSet);
    if (BuildTable(distCode, 0, kDistBase, kDistExtra, 6, dist) != BuildResult::Complete) Fail(failIncompleteCodeSet);
    BuildFastTable(litCode, 257, kLengthBase, kLengthExtra, kFastLitBits, dynamicFast_.Lit());
    BuildFastTable(distCode, 0, kDistBase, kDistExtra, kFastDistBits, dynamicFast_.Dist());
    if (!Codes(lit, dist, dynamicFast_)) Fail(failIncompleteCodeSet);
    ReleaseTables();
}

// The code lengths of the block's two codes, sent in the length code.
void Inflater::ReadLengths(const Table& lengthCode, std::uint8_t* lengths, unsigned total) {
    unsigned i = 0;
    std::uint8_t previous = 0;
    while (i < total) {
        NeedBits(lengthCode.width);
        std::uint32_t e = arena_[lengthCode.root + PeekBits(lengthCode.width)];
        // Only an empty or one-code table has entries without a symbol.
        if (EntryOp(e) != kOpLiteral) Fail(failIncompleteCodeSet);
        DumpBits(EntryBits(e));
        unsigned sym = EntryBase(e);
        if (sym < 16) {
            previous = static_cast<std::uint8_t>(sym);
            lengths[i++] = previous;
            continue;
        }
        unsigned extra = sym == 16 ? 2 : sym == 17 ? 3 : 7;
        unsigned base = sym == 18 ? 11 : 3;
        NeedBits(extra);
        unsigned repeat = base + PeekBits(extra);
        DumpBits(extra);
        if (i + repeat > total) Fail(failIncompleteCodeSet);
        if (sym != 16) previous = 0;
        std::fill(lengths + i, lengths + i + repeat, previous);
        i += repeat;
    }
}

// ReadLengths from a word-wide buffer, where the whole header lies in the
// quiet input: the byte-at-a-time reader costs a block about as much as
// building its tables. It takes the bytes ReadLengths would have taken, no
// more: a request takes the bytes up to its last bit. Anything ReadLengths
// would fail on is left to it, from the start, and nothing is taken then.
bool Inflater::ReadLengthsQuickly(const Table& lengthCode, std::uint8_t* lengths, unsigned total) {
    // At most 320 codes of 7 bits: a repeat code sends more bits but stands
    // for three codes or more, and the last one read may be one that ends
    // beyond them. The buffer reads up to 8 bytes ahead.
    constexpr std::int64_t kMostBytes = (320 * 7 + 14) / 8 + 16;
    if (QuietInput() < kMostBytes) return false;
    const std::uint8_t* in = io_.InBuf + io_.InPos;
    // Bit positions count from the first bit of the quiet input; the bits
    // the reader holds lie before it.
    std::int64_t pos = -static_cast<std::int64_t>(bitCount_);
    std::int64_t reach = 0;
    std::uint64_t bb = bitBuf_;
    unsigned bc = bitCount_;
    const std::uint32_t* table = arena_.data() + lengthCode.root;
    const unsigned width = lengthCode.width;
    unsigned i = 0;
    std::uint8_t previous = 0;
    while (i < total) {
        // 57 bits or more; a code and its extra bits take 14 at most.
        while (bc <= 56) {
            bb |= static_cast<std::uint64_t>(*in++) << bc;
            bc += 8;
        }
        reach = std::max(reach, pos + width);
        const std::uint32_t e = table[bb & Mask(width)];
        if (EntryOp(e) != kOpLiteral) return false;
        bb >>= EntryBits(e);
        bc -= EntryBits(e);
        pos += EntryBits(e);
        const unsigned sym = EntryBase(e);
        if (sym < 16) {
            previous = static_cast<std::uint8_t>(sym);
            lengths[i++] = previous;
            continue;
        }
        const unsigned extra = sym == 16 ? 2 : sym == 17 ? 3 : 7;
        const unsigned base = sym == 18 ? 11 : 3;
        reach = std::max(reach, pos + extra);
        const unsigned repeat = base + static_cast<unsigned>(bb & Mask(extra));
        bb >>= extra;
        bc -= extra;
        pos += extra;
        if (i + repeat > total) return false;
        if (sym != 16) previous = 0;
        std::fill(lengths + i, lengths + i + repeat, previous);
        i += repeat;
    }
    // What the slow reader would hold now: the bits from pos up to the end of
    // the last byte it took.
    const std::int64_t taken = (reach + 7) / 8;
    bitCount_ = static_cast<unsigned>(8 * taken - pos);
    bitBuf_ = bb & Mask(bitCount_);
    TakeInput(taken);
    return true;
}

// One block's codes, up to and including its end-of-block code. False: an
// invalid code (the caller knows which message that is).
bool Inflater::Codes(const Table& lit, const Table& dist, const FastTables& fast) {
    const unsigned bl = lit.width;
    const unsigned bd = dist.width;
    // The fast loop relies on every lookup ending at or before the next
    // symbol's first lookup; true of every table an encoder would send.
    const bool fastOk = lit.widestSub <= bl + 1 && bd <= bl + 1 && dist.widestSub <= bl + 1;
    w_ = static_cast<std::uint32_t>(io_.OutCount);
    const std::uint32_t* arena = arena_.data();

    for (;;) {
        bool haveBits = false;
        if (fastOk && w_ <= kFastWindowLimit) {
            FastExit exit = FastCodes(lit, dist, fast);
            if (exit == FastExit::EndOfBlock) break;
            haveBits = exit == FastExit::Stopped;
        }
        if (!haveBits) NeedBits(bl);
        std::uint32_t e = arena[lit.root + PeekBits(bl)];
        unsigned op = EntryOp(e);
        while (op > kOpLiteral) {
            if (op == kOpInvalid) return false;
            DumpBits(EntryBits(e));
            unsigned j = op - kOpLiteral;
            NeedBits(j);
            e = arena[EntryBase(e) + PeekBits(j)];
            op = EntryOp(e);
        }
        DumpBits(EntryBits(e));
        if (op == kOpLiteral) {
            PutByte(static_cast<std::uint8_t>(EntryBase(e)));
            continue;
        }
        if (op == kOpEnd) break;

        NeedBits(op);
        unsigned n = EntryBase(e) + PeekBits(op);
        DumpBits(op);

        NeedBits(bd);
        e = arena[dist.root + PeekBits(bd)];
        op = EntryOp(e);
        while (op > kOpLiteral) {
            if (op == kOpInvalid) return false;
            DumpBits(EntryBits(e));
            unsigned j = op - kOpLiteral;
            NeedBits(j);
            e = arena[EntryBase(e) + PeekBits(j)];
            op = EntryOp(e);
        }
        DumpBits(EntryBits(e));
        if (op > 13) return false; // a distance table holds no literals
        NeedBits(op);
        std::uint32_t d = (w_ - EntryBase(e) - PeekBits(op)) & 0xFFFFu;
        DumpBits(op);

        while (n > 0) {
            d &= kWindowSize - 1;
            unsigned chunk = std::min<unsigned>(kWindowSize - std::max(d, w_), n);
            n -= chunk;
            // Byte by byte, in order: an overlapping source repeats what was
            // just written, and a source ahead of the destination is read
            // before it is overwritten.
            for (unsigned k = 0; k < chunk; ++k)
                win_[w_ + k] = win_[d + k];
            w_ += chunk;
            d += chunk;
            if (w_ == kWindowSize) WriteWindow();
        }
    }
    io_.OutCount = static_cast<std::int32_t>(w_);
    return true;
}

// Copies a match of n bytes whose distance back is 1 to 7, in whole words and
// up to 31 bytes past its end. The source overlaps the destination, so the
// bytes repeat a short pattern.
inline void CopyShortDistance(std::uint8_t* dst, std::uint32_t distance, std::uint32_t n) {
    std::uint8_t* const end = dst + n;
    if (distance == 1) {
        // Runs of one byte (zeros, mostly): the byte in every lane.
        const std::uint64_t v = 0x0101010101010101u * dst[-1];
        Store64(dst, v);
        Store64(dst + 8, v);
        Store64(dst + 16, v);
        Store64(dst + 24, v);
        if (n > 32) {
            dst += 32;
            do {
                Store64(dst, v);
                Store64(dst + 8, v);
                dst += 16;
            } while (dst < end);
        }
        return;
    }
    // A word read distance bytes back has its first distance bytes final, and
    // the next word starts right after them.
    do {
        Store64(dst, Load64(dst - distance));
        dst += distance;
    } while (dst < end);
}

// One pass of the word-at-a-time loop: its reader, its writer and its tables.
// Everything here is meant for registers, so every step is inlined into the
// loop; a call would put the state back in memory.
template <bool kBmi2> struct FastPass {
    // The reader takes whole words from in. Only the low byte of bc is the
    // count: a fast entry's low byte is what it consumes, so the whole entry is
    // subtracted, which saves a mask per symbol. Settle puts the bits above right.
    // The reader's and the writer's positions are the caller's own variables.
    const std::uint8_t*& in;
    const std::uint8_t* const inLast;
    std::uint64_t& bb;
    unsigned& bc;
    std::uint8_t*& out;
    std::uint8_t* const outLast;
    const std::uint32_t* const arena;
    const std::uint32_t* const fastLit;
    const Table& lit;
    const Table& dist;

    static constexpr unsigned kLitMask = (1u << kFastLitBits) - 1;
    static constexpr unsigned kDistMask = (1u << kFastDistBits) - 1;

    // --- bits ---

    [[gnu::always_inline]] void Refill() {
        bb |= Load64(in) << (bc & 63);
        in += 7 - ((bc >> 3) & 7);
        bc |= 56;
    }
    [[gnu::always_inline]] void Consume(unsigned n) {
        bb >>= n;
        bc -= n;
    }
    [[gnu::always_inline]] void ConsumeEntry(std::uint32_t e) {
        bb >>= static_cast<std::uint8_t>(e);
        bc -= e;
    }
    // The value of a fast length or distance entry: its base plus its extra bits.
    [[gnu::always_inline]] std::uint32_t Value(std::uint32_t e) {
        // The code's length is in bits 8 to 11 and bits 12 and 13 are clear: a
        // shift takes its count modulo 64 anyway, so no mask is needed.
        auto v = static_cast<std::uint32_t>(LowBits(e) >> ((e >> 8) & 63));
        ConsumeEntry(e);
        return (e >> 16) + v;
    }
    // The bits of bb below the count in e's low byte: one instruction with
    // BMI2, which reads just that byte; four without. Written out, because
    // neither compiler makes it of the mask, and the builtin would need the
    // whole pass compiled for BMI2.
    [[gnu::always_inline]] std::uint64_t LowBits(std::uint32_t e) const {
#if MX_INFLATE_BMI2 && defined(__x86_64__)
        if constexpr (kBmi2) {
            std::uint64_t low;
            asm("bzhi %2, %1, %0" : "=r"(low) : "r"(bb), "r"(static_cast<std::uint64_t>(e)));
            return low;
        }
#endif
        return bb & Mask(e & 0xFF);
    }
    // The value of an entry of the block's own tables: its base plus its extra bits.
    [[gnu::always_inline]] std::uint32_t ExtraValue(std::uint32_t x) {
        const unsigned op = EntryOp(x);
        auto v = EntryBase(x) + static_cast<std::uint32_t>(bb & Mask(op));
        Consume(op);
        return v;
    }

    // --- codes ---

    [[gnu::always_inline]] std::uint32_t LitEntry() const { return fastLit[bb & kLitMask]; }
    [[gnu::always_inline]] std::uint32_t DistEntry() const { return fastLit[FastTables::kDist + (bb & kDistMask)]; }
    // A code the fast table leaves to the block's own tables (a long code, the
    // end of block or an invalid symbol): its entry there, with the bits of
    // the links to it consumed. The caller consumes the code's own bits once
    // it knows the code is valid; consuming them here costs the loop a
    // register.
    [[gnu::always_inline]] std::uint32_t LookUpLongCode(const Table& t) {
        std::uint32_t x = arena[t.root + (bb & Mask(t.width))];
        unsigned op = EntryOp(x);
        while (op > kOpLiteral && op != kOpInvalid) {
            Consume(EntryBits(x));
            x = arena[EntryBase(x) + (bb & Mask(op - kOpLiteral))];
            op = EntryOp(x);
        }
        return x;
    }

    // --- output ---

    // Found from outLast rather than kept: the loop has no register to spare.
    [[gnu::always_inline]] std::uint8_t* WindowEnd() const { return outLast + (kWindowSize - kFastWindowLimit); }

    [[gnu::always_inline]] void PutLiteral(std::uint32_t e) {
        ConsumeEntry(e);
        *out++ = static_cast<std::uint8_t>(e >> 16);
    }
    // The two entries that can follow e: the next symbol's, should e be a
    // literal, and the distance's, should it be a length.
    struct Ahead {
        std::uint32_t lit;
        std::uint32_t dist;
    };
    [[gnu::always_inline]] Ahead LookAhead(std::uint32_t e) const {
        const std::uint64_t after = bb >> static_cast<std::uint8_t>(e);
        return {fastLit[after & kLitMask], fastLit[FastTables::kDist + (after & kDistMask)]};
    }
    // A match, in whole words and past its end where the distance allows. The
    // source may start in the history below the window; either way it lies
    // straight behind the destination.
    [[gnu::always_inline]] void CopyMatch(std::uint32_t distance, std::uint32_t n) {
        const std::uint8_t* src = out - distance;
        std::uint8_t* const end = out + n;
        if (distance >= 16) [[likely]] {
            // Sixteen bytes a step where the source allows it: fewer loads and
            // stores than words for the short matches that text is made of.
            Copy16(out, src);
            Copy16(out + 16, src + 16);
            if (n > 32) {
                out += 32;
                src += 32;
                do {
                    Copy16(out, src);
                    Copy16(out + 16, src + 16);
                    out += 32;
                    src += 32;
                } while (out < end);
            }
        } else if (distance >= 8) {
            // Each word's source is final before it is read. Five words hold
            // most matches whole, without a branch on the length.
            Store64(out, Load64(src));
            Store64(out + 8, Load64(src + 8));
            Store64(out + 16, Load64(src + 16));
            Store64(out + 24, Load64(src + 24));
            Store64(out + 32, Load64(src + 32));
            if (n > kOvercopy) {
                out += kOvercopy;
                src += kOvercopy;
                do {
                    Store64(out, Load64(src));
                    Store64(out + 8, Load64(src + 8));
                    out += 16;
                    src += 16;
                } while (out < end);
            }
        } else {
            CopyShortDistance(out, distance, n);
        }
        out = end;
    }

    // --- rounds ---

    // Starts a round with a refill, or tells that the loop must stop: the
    // test is made only once the rounds known to pass it are used up. A round
    // moves in on by 7 bytes at most and out by 258. Two compares against
    // values the loop has no register for cost more than a count.
    [[gnu::always_inline]] bool NextRound(std::size_t& rounds) {
        if (rounds == 0) [[unlikely]] {
            if (in > inLast || out > outLast) return false;
            rounds =
                std::min(static_cast<std::size_t>(inLast - in) / 7, static_cast<std::size_t>(outLast - out) / 258) + 1;
        }
        --rounds;
        Refill();
        return true;
    }

    // Symbols far from the ends of the window and of the input, one a round.
    // An invalid code sends the slow loop back to the symbol's first bit, to
    // report it at the very bit where it happens.
    [[gnu::always_inline]] FastExit Rounds() {
        Refill();
        std::uint32_t e = LitEntry();
        std::size_t rounds = 0;
        for (;;) {
            if (!NextRound(rounds)) return FastExit::Stopped;
            // The entry after a literal and the distance entry after a length
            // both start where this entry's bits end: both are fetched before
            // the branch that picks one, so either way it is on its way.
            Ahead ahead = LookAhead(e);
            if (e & kFastLiteral) {
                // A run of literals carries its look-ahead from one literal to
                // the next, across refills: three literals and the entry after
                // them (up to 20 bits) and its next lookups stay within the 64
                // bits loaded.
                do {
                    for (int k = 0; k < 3 && (e & kFastLiteral); ++k) {
                        ConsumeEntry(e);
                        *out++ = static_cast<std::uint8_t>(e >> 16);
                        e = ahead.lit;
                        ahead = LookAhead(e);
                    }
                    if (!NextRound(rounds)) return FastExit::Stopped;
                } while (e & kFastLiteral);
            }
            const std::uint64_t startBb = bb;
            const unsigned startBc = bc;
            std::uint32_t n;
            std::uint32_t distEntry = ahead.dist;
            if (e & kFastSlow) [[unlikely]] {
                const std::uint32_t x = LookUpLongCode(lit);
                const unsigned op = EntryOp(x);
                if (op == kOpInvalid) {
                    bb = startBb;
                    bc = startBc;
                    return FastExit::Stopped;
                }
                Consume(EntryBits(x));
                if (op == kOpLiteral) {
                    *out++ = static_cast<std::uint8_t>(EntryBase(x));
                    e = LitEntry();
                    continue;
                }
                if (op == kOpEnd) return FastExit::EndOfBlock;
                n = ExtraValue(x);
                distEntry = DistEntry();
            } else {
                n = Value(e);
            }
            e = distEntry;
            std::uint32_t distance;
            if (e & kFastSlow) [[unlikely]] {
                const std::uint32_t x = LookUpLongCode(dist);
                if (EntryOp(x) > 13) {
                    bb = startBb;
                    bc = startBc;
                    return FastExit::Stopped;
                }
                Consume(EntryBits(x));
                distance = ExtraValue(x);
            } else {
                distance = Value(e);
            }
            e = LitEntry();
            CopyMatch(distance, n);
        }
    }

    // Close to the window's end: one symbol at a time, exact copies, and only
    // while the symbol's bytes stay short of the end, which the slow loop
    // reaches itself. Anything out of the ordinary is left to it as well.
    [[gnu::always_inline]] void RoundsNearWindowEnd() {
        while (out > outLast && in <= inLast) {
            Refill();
            const std::uint64_t startBb = bb;
            const unsigned startBc = bc;
            std::uint32_t e = LitEntry();
            if (e & kFastLiteral) {
                if (out + 1 >= WindowEnd()) break;
                PutLiteral(e);
                continue;
            }
            if (e & kFastSlow) break;
            std::uint32_t n = Value(e);
            e = DistEntry();
            if ((e & kFastSlow) || out + n >= WindowEnd()) {
                bb = startBb;
                bc = startBc;
                break;
            }
            const std::uint8_t* src = out - Value(e);
            for (std::uint32_t k = 0; k < n; ++k)
                out[k] = src[k];
            out += n;
        }
    }

    // Settles the account with the slow reader: it would have taken the bytes
    // up to the end of the last request, the next symbol's first lookup (or
    // the end-of-block code just read). Returns how many bytes from in0 that
    // is, and leaves in bb and bc the bits it would hold.
    [[gnu::always_inline]] std::int64_t Settle(const std::uint8_t* in0, bool endOfBlock) {
        bc &= 0xFF;
        std::int64_t pos = 8 * (in - in0) - static_cast<std::int64_t>(bc);
        std::int64_t reach = endOfBlock ? pos : pos + lit.width;
        std::int64_t taken = reach > 0 ? (reach + 7) / 8 : 0;
        while (in - in0 < taken && in < inLast + 8) {
            // At most one byte: the loop leaves with 8 bits or more held, and
            // it always has one byte of the quiet input left.
            bb |= static_cast<std::uint64_t>(*in++) << bc;
            bc += 8;
        }
        bc = static_cast<unsigned>(8 * taken - pos);
        bb &= Mask(bc);
        return taken;
    }
};

// Set by tests only, while no entry is being decoded.
bool gLoopForEveryProcessor = false;

// The word-at-a-time loop. Entered at a symbol's start with the slow reader's
// state; leaves either after the end-of-block code or at a symbol's start with
// the state the slow reader would have after that symbol's first NeedBits.
//
// The bit buffer is refilled to 56 bits or more at the top of each round, and
// one round takes at most 48 of them (a length of 15 + 5 bits and a distance of
// 15 + 13). Of the 64 bits loaded, those beyond the count are real input too,
// from the bytes not yet counted, so the next symbol's entry can be looked up
// before the refill: after any round at least 16 real bits remain. A refill
// only adds bits above the count, so a lookup made before it stays right. A
// round of literals takes at most 33 bits, so the two lookups that can follow
// the entry after them (at most 20 + 11 bits further) are made from real bits
// too.
FastExit Inflater::FastCodes(const Table& lit, const Table& dist, const FastTables& fast) {
#if MX_INFLATE_BMI2
    static const bool haveBmi2 = __builtin_cpu_supports("bmi2");
    if (haveBmi2 && !gLoopForEveryProcessor) return FastLoopBmi2(lit, dist, fast);
#endif
    return FastLoopPlain(lit, dist, fast);
}

FastExit Inflater::FastLoopPlain(const Table& lit, const Table& dist, const FastTables& fast) {
    return FastLoop<false>(lit, dist, fast);
}

#if MX_INFLATE_BMI2
FastExit Inflater::FastLoopBmi2(const Table& lit, const Table& dist, const FastTables& fast) {
    return FastLoop<true>(lit, dist, fast);
}
#endif

template <bool kBmi2> FastExit Inflater::FastLoop(const Table& lit, const Table& dist, const FastTables& fast) {
    std::int64_t quiet = QuietInput();
    if (quiet < kFastMinInput) return FastExit::NotEntered;

    const std::uint8_t* const in0 = io_.InBuf + io_.InPos;
    const std::uint8_t* in = in0;
    const std::uint8_t* const inLast = in0 + quiet - 8;
    std::uint64_t bb = bitBuf_;
    unsigned bc = bitCount_;
    std::uint8_t* const win = win_;
    std::uint8_t* out = win + w_;
    FastPass<kBmi2> pass{.in = in,
                         .inLast = inLast,
                         .bb = bb,
                         .bc = bc,
                         .out = out,
                         .outLast = win + kFastWindowLimit,
                         .arena = arena_.data(),
                         .fastLit = fast.entries,
                         .lit = lit,
                         .dist = dist};
    FastExit exit = pass.Rounds();
    if (exit == FastExit::Stopped) pass.RoundsNearWindowEnd();

    // Put back the history that the last copies wrote over.
    {
        auto w = static_cast<std::uint32_t>(out - win);
        std::memcpy(out, history_ + w, std::min(kWindowSize - w, kOvercopy));
    }

    const std::int64_t taken = pass.Settle(in0, exit == FastExit::EndOfBlock);
    bitBuf_ = bb;
    bitCount_ = bc;
    TakeInput(taken);
    w_ = static_cast<std::uint32_t>(out - win);
    if (exit == FastExit::EndOfBlock) io_.OutCount = static_cast<std::int32_t>(w_);
    return exit;
}

} // namespace

void UseInflateLoopForEveryProcessor(bool use) { gLoopForEveryProcessor = use; }

void InflateEntry(DecoderIO& io) {
    Inflater inflater(io);
    inflater.Run();
}

} // namespace mx::archive
