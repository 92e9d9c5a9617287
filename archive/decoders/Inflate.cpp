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
// The fast loop copies a match in whole words, and at least kOvercopy bytes of
// them: what it writes beyond the match is the oldest history, which it reads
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

// The low len bits of code, in reverse order.
inline std::uint32_t ReverseBits(std::uint32_t code, unsigned len) {
    static constexpr std::uint8_t kNibble[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    std::uint32_t r = (std::uint32_t{kNibble[code & 15]} << 12) | (std::uint32_t{kNibble[(code >> 4) & 15]} << 8) |
                      (std::uint32_t{kNibble[(code >> 8) & 15]} << 4) | kNibble[(code >> 12) & 15];
    return r >> (16 - len);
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

    BuildResult BuildTable(const std::uint8_t* lengths, unsigned n, unsigned s, const std::uint16_t* bases,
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
    static void BuildFastTable(const std::uint8_t* lengths, unsigned n, unsigned s, const std::uint16_t* bases,
                               const std::uint8_t* extras, unsigned bits, std::uint32_t* table);
    bool Codes(const Table& lit, const Table& dist, const FastTables& fast);
    FastExit FastCodes(const Table& lit, const Table& dist, const FastTables& fast);
    // The loop itself, compiled once for every processor and once more for
    // those with the BMI2 shifts and masks, which take a third fewer steps per
    // symbol. Kept out of line: the slow loop's state would crowd its registers.
    [[gnu::always_inline]] inline FastExit FastLoop(const Table& lit, const Table& dist, const FastTables& fast);
    [[gnu::noinline]] FastExit FastLoopPlain(const Table& lit, const Table& dist, const FastTables& fast);
#if MX_INFLATE_BMI2
    [[gnu::noinline, gnu::target("bmi2")]] FastExit FastLoopBmi2(const Table& lit, const Table& dist,
                                                                 const FastTables& fast);
#endif
};

BuildResult Inflater::BuildTable(const std::uint8_t* lengths, unsigned n, unsigned s, const std::uint16_t* bases,
                                 const std::uint8_t* extras, unsigned requested, Table& out) {
    unsigned count[17] = {};
    for (unsigned i = 0; i < n; ++i)
        ++count[lengths[i]];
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
    unsigned l = std::clamp(requested, kmin, g);

    // Kraft: y counts the unused codes of the current length.
    std::int32_t y = 1 << kmin;
    for (unsigned len = kmin; len < g; ++len) {
        y -= static_cast<std::int32_t>(count[len]);
        if (y < 0) return BuildResult::OverSubscribed;
        y <<= 1;
    }
    y -= static_cast<std::int32_t>(count[g]);
    if (y < 0) return BuildResult::OverSubscribed;
    unsigned realAtG = count[g];
    count[g] += static_cast<unsigned>(y); // filler codes: no symbol, invalid entries

    // Symbols in canonical order (by length, then by symbol).
    std::uint16_t sorted[320];
    unsigned offset[17];
    offset[kmin] = 0;
    for (unsigned len = kmin; len < g; ++len)
        offset[len + 1] = offset[len] + count[len];
    {
        unsigned next[17];
        std::copy(offset, offset + 17, next);
        for (unsigned sym = 0; sym < n; ++sym)
            if (lengths[sym] != 0) sorted[next[lengths[sym]]++] = static_cast<std::uint16_t>(sym);
    }
    // First canonical code of each length.
    std::uint32_t nextCode[17] = {};
    {
        std::uint32_t code = 0;
        for (unsigned len = 1; len <= 16; ++len) {
            code = (code + (len - 1 >= kmin && len - 1 <= g ? count[len - 1] : 0)) << 1;
            nextCode[len] = code;
        }
    }
    auto reversed = ReverseBits;

    unsigned el = n > 256 ? lengths[256] : 16;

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
    std::uint32_t rev = reversed(nextCode[kmin], kmin);
    for (unsigned k = kmin; k <= g; ++k) {
        unsigned total = count[k];
        unsigned real = k == g ? realAtG : count[k];
        for (unsigned t = 0; t < total; ++t) {
            unsigned a = total - t; // codes of this length still to place, this one included
            while (k > w + curWidth) {
                w += curWidth;
                unsigned z = std::min(l, g - w);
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
                std::uint32_t table = Allocate(1u << j);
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

            unsigned bits = k - w;
            std::uint32_t entry;
            if (t >= real) {
                entry = MakeEntry(bits, kOpInvalid, 0);
            } else {
                unsigned sym = sorted[offset[k] + t];
                if (sym < s)
                    entry = MakeEntry(bits, sym < 256 ? kOpLiteral : kOpEnd, sym);
                else
                    entry = MakeEntry(bits, extras[sym - s], bases[sym - s]);
            }
            std::uint32_t size = 1u << curWidth;
            std::uint32_t* tab = arena_.data() + level[h].table;
            for (std::uint32_t i = rev >> w; i < size; i += 1u << bits)
                tab[i] = entry;

            // Step back out of the tables that the next code no longer fits.
            std::uint32_t nextRev;
            if (t + 1 < total)
                nextRev = reversed(nextCode[k] + t + 1, k);
            else if (k < g) {
                unsigned k2 = k + 1;
                while (count[k2] == 0)
                    ++k2;
                nextRev = reversed(nextCode[k2], k2);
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
void Inflater::BuildFastTable(const std::uint8_t* lengths, unsigned n, unsigned s, const std::uint16_t* bases,
                              const std::uint8_t* extras, unsigned bits, std::uint32_t* table) {
    unsigned count[17] = {};
    for (unsigned i = 0; i < n; ++i)
        ++count[lengths[i]];
    // Symbols by length, then by value: the canonical order of their codes.
    unsigned offset[18] = {};
    for (unsigned len = 1; len <= 16; ++len)
        offset[len + 1] = offset[len] + count[len];
    std::uint16_t sorted[320];
    {
        unsigned next[18];
        std::copy(offset, offset + 18, next);
        for (unsigned sym = 0; sym < n; ++sym)
            if (lengths[sym] != 0) sorted[next[lengths[sym]]++] = static_cast<std::uint16_t>(sym);
    }
    table[0] = table[1] = kFastSlow;
    std::uint32_t code = 0;
    for (unsigned len = 1; len <= bits; ++len) {
        if (len > 1) std::memcpy(table + (1u << (len - 1)), table, sizeof(std::uint32_t) << (len - 1));
        for (unsigned k = offset[len]; k < offset[len + 1]; ++k, ++code) {
            unsigned sym = sorted[k];
            std::uint32_t entry = kFastSlow; // the end of block and the invalid symbols
            if (sym < s) {
                if (sym < 256) entry = FastLiteralEntry(len, sym);
            } else if (extras[sym - s] <= 13) {
                entry = FastValueEntry(len, extras[sym - s], bases[sym - s]);
            }
            table[ReverseBits(code, len)] = entry;
        }
        code <<= 1;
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
    if (!haveFixed_) {
        std::uint8_t lengths[288];
        std::fill(lengths, lengths + 144, std::uint8_t{8});
        std::fill(lengths + 144, lengths + 256, std::uint8_t{9});
        std::fill(lengths + 256, lengths + 280, std::uint8_t{7});
        std::fill(lengths + 280, lengths + 288, std::uint8_t{8});
        BuildTable(lengths, 288, 257, kLengthBase, kLengthExtra, 7, fixedLit_);
        // Two of the 32 five-bit codes have no symbol: an incomplete code, and
        // accepted here.
        std::uint8_t distLengths[30];
        std::fill(distLengths, distLengths + 30, std::uint8_t{5});
        BuildTable(distLengths, 30, 0, kDistBase, kDistExtra, 5, fixedDist_);
        haveFixed_ = true;
    }
    if (!haveFixedFast_) {
        std::uint8_t lengths[288 + 30];
        std::fill(lengths, lengths + 144, std::uint8_t{8});
        std::fill(lengths + 144, lengths + 256, std::uint8_t{9});
        std::fill(lengths + 256, lengths + 280, std::uint8_t{7});
        std::fill(lengths + 280, lengths + 318, std::uint8_t{8});
        std::fill(lengths + 288, lengths + 318, std::uint8_t{5});
        BuildFastTable(lengths, 288, 257, kLengthBase, kLengthExtra, kFastLitBits, fixedFast_.Lit());
        BuildFastTable(lengths + 288, 30, 0, kDistBase, kDistExtra, kFastDistBits, fixedFast_.Dist());
        haveFixedFast_ = true;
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
    if (BuildTable(lengths, 19, 19, nullptr, nullptr, 7, lengthCode) != BuildResult::Complete)
        Fail(failIncompleteCodeSet);
    std::fill(lengths, lengths + 19, std::uint8_t{0});

    unsigned total = hlit + hdist;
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

    ReleaseTables();
    Table lit, dist;
    if (BuildTable(lengths, hlit, 257, kLengthBase, kLengthExtra, 9, lit) != BuildResult::Complete)
        Fail(failIncompleteCodeSet);
    if (BuildTable(lengths + hlit, hdist, 0, kDistBase, kDistExtra, 6, dist) != BuildResult::Complete)
        Fail(failIncompleteCodeSet);
    BuildFastTable(lengths, hlit, 257, kLengthBase, kLengthExtra, kFastLitBits, dynamicFast_.Lit());
    BuildFastTable(lengths + hlit, hdist, 0, kDistBase, kDistExtra, kFastDistBits, dynamicFast_.Dist());
    if (!Codes(lit, dist, dynamicFast_)) Fail(failIncompleteCodeSet);
    ReleaseTables();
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

// Copies a match of n bytes whose distance back is 1 to 7, exactly: the
// source overlaps the destination, so the bytes repeat a short pattern.
inline void CopyShortDistance(std::uint8_t* dst, std::uint32_t distance, std::uint32_t n) {
    if (distance == 1) {
        std::memset(dst, dst[-1], n);
        return;
    }
    // Once P bytes (the smallest multiple of the period that is 8 or more) lie
    // behind, each word repeats the one P back.
    std::uint8_t* const end = dst + n;
    const std::uint32_t period = distance * ((8 + distance - 1) / distance);
    std::uint8_t* const primed = dst + std::min(n, period - distance);
    while (dst < primed) {
        *dst = *(dst - distance);
        ++dst;
    }
    while (end - dst >= 8) {
        Store64(dst, Load64(dst - period));
        dst += 8;
    }
    while (dst < end) {
        *dst = *(dst - distance);
        ++dst;
    }
}

// The word-at-a-time loop. Entered at a symbol's start with the slow reader's
// state; leaves either after the end-of-block code or at a symbol's start with
// the state the slow reader would have after that symbol's first NeedBits.
//
// The bit buffer is refilled to 56 bits or more at the top of each round, and
// one round takes at most 48 of them (a length of 15 + 5 bits and a distance of
// 15 + 13). Of the 64 bits loaded, those beyond the count are real input too,
// from the bytes not yet counted, so the next symbol's entry can be looked up
// before the refill: after any round at least 16 real bits remain.
FastExit Inflater::FastCodes(const Table& lit, const Table& dist, const FastTables& fast) {
#if MX_INFLATE_BMI2
    static const bool haveBmi2 = __builtin_cpu_supports("bmi2");
    if (haveBmi2) return FastLoopBmi2(lit, dist, fast);
#endif
    return FastLoopPlain(lit, dist, fast);
}

FastExit Inflater::FastLoopPlain(const Table& lit, const Table& dist, const FastTables& fast) {
    return FastLoop(lit, dist, fast);
}

#if MX_INFLATE_BMI2
FastExit Inflater::FastLoopBmi2(const Table& lit, const Table& dist, const FastTables& fast) {
    return FastLoop(lit, dist, fast);
}
#endif

FastExit Inflater::FastLoop(const Table& lit, const Table& dist, const FastTables& fast) {
    std::int64_t quiet = QuietInput();
    if (quiet < kFastMinInput) return FastExit::NotEntered;

    const std::uint8_t* const in0 = io_.InBuf + io_.InPos;
    const std::uint8_t* in = in0;
    const std::uint8_t* const inLast = in0 + quiet - 8;
    std::uint64_t bb = bitBuf_;
    unsigned bc = bitCount_;
    std::uint8_t* const win = win_;
    std::uint8_t* out = win + w_;
    std::uint8_t* const outLast = win + kFastWindowLimit;
    const std::uint32_t* const arena = arena_.data();
    const std::uint32_t* const fastLit = fast.entries;
    constexpr unsigned kLitMask = (1u << kFastLitBits) - 1;
    constexpr unsigned kDistMask = (1u << kFastDistBits) - 1;
    FastExit exit = FastExit::Stopped;

    // Only the low byte of bc is the count: a fast entry's low byte is what it
    // consumes, so the whole entry is subtracted, which saves a mask per symbol.
    // The bits above are put right when the loop ends.
    auto refill = [&] {
        bb |= Load64(in) << (bc & 63);
        in += 7 - ((bc >> 3) & 7);
        bc |= 56;
    };
    auto consume = [&](unsigned n) {
        bb >>= n;
        bc -= n;
    };
    auto consumeEntry = [&](std::uint32_t e) {
        bb >>= static_cast<std::uint8_t>(e);
        bc -= e;
    };
    // The value of a length or distance entry: its base plus its extra bits.
    auto value = [&](std::uint32_t e) {
        unsigned all = e & 0xFF;
        // The code's length is in bits 8 to 11 and bits 12 and 13 are clear: a
        // shift takes its count modulo 64 anyway, so no mask is needed.
        auto v = static_cast<std::uint32_t>((bb & Mask(all)) >> ((e >> 8) & 63));
        consumeEntry(e);
        return (e >> 16) + v;
    };

    refill();
    std::uint32_t e = fastLit[bb & kLitMask];
    // The loop's test, checked only once the rounds known to pass it are used
    // up: a round moves in on by 7 bytes at most and out by 258. Two compares
    // against values the loop has no register for cost more than a count.
    std::size_t rounds = 0;
    for (;;) {
        if (rounds == 0) [[unlikely]] {
            if (in > inLast || out > outLast) break;
            rounds =
                std::min(static_cast<std::size_t>(inLast - in) / 7, static_cast<std::size_t>(outLast - out) / 258) + 1;
        }
        --rounds;
        refill();
        if (e & kFastLiteral) {
            // Literals come in runs; three fit the bits of one refill.
            consumeEntry(e);
            *out++ = static_cast<std::uint8_t>(e >> 16);
            e = fastLit[bb & kLitMask];
            if (e & kFastLiteral) {
                consumeEntry(e);
                *out++ = static_cast<std::uint8_t>(e >> 16);
                e = fastLit[bb & kLitMask];
                if (e & kFastLiteral) {
                    consumeEntry(e);
                    *out++ = static_cast<std::uint8_t>(e >> 16);
                    e = fastLit[bb & kLitMask];
                }
            }
            continue;
        }

        // An invalid code sends the slow loop back to this symbol's first bit,
        // to report it at the very bit where it happens.
        const std::uint64_t startBb = bb;
        const unsigned startBc = bc;
        std::uint32_t n;
        if (e & kFastSlow) [[unlikely]] {
            // A long code, the end of the block or an invalid symbol: the
            // block's own tables tell which.
            std::uint32_t x = arena[lit.root + (bb & Mask(lit.width))];
            unsigned op = EntryOp(x);
            while (op > kOpLiteral && op != kOpInvalid) {
                consume(EntryBits(x));
                x = arena[EntryBase(x) + (bb & Mask(op - kOpLiteral))];
                op = EntryOp(x);
            }
            if (op == kOpInvalid) {
                bb = startBb;
                bc = startBc;
                break;
            }
            consume(EntryBits(x));
            if (op == kOpLiteral) {
                *out++ = static_cast<std::uint8_t>(EntryBase(x));
                e = fastLit[bb & kLitMask];
                continue;
            }
            if (op == kOpEnd) {
                exit = FastExit::EndOfBlock;
                break;
            }
            n = EntryBase(x) + static_cast<std::uint32_t>(bb & Mask(op));
            consume(op);
        } else {
            n = value(e);
        }

        e = fastLit[FastTables::kDist + (bb & kDistMask)];
        std::uint32_t distance;
        if (e & kFastSlow) [[unlikely]] {
            std::uint32_t x = arena[dist.root + (bb & Mask(dist.width))];
            unsigned op = EntryOp(x);
            while (op > kOpLiteral && op != kOpInvalid) {
                consume(EntryBits(x));
                x = arena[EntryBase(x) + (bb & Mask(op - kOpLiteral))];
                op = EntryOp(x);
            }
            if (op > 13) {
                bb = startBb;
                bc = startBc;
                break;
            }
            consume(EntryBits(x));
            distance = EntryBase(x) + static_cast<std::uint32_t>(bb & Mask(op));
            consume(op);
        } else {
            distance = value(e);
        }
        e = fastLit[bb & kLitMask];

        // The source may start in the history below the window; either way it
        // lies straight behind the destination.
        const std::uint8_t* src = out - distance;
        std::uint8_t* const end = out + n;
        if (distance >= 8) [[likely]] {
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

    // Close to the window's end: one symbol at a time, exact copies, and only
    // while the symbol's bytes stay short of the end, which the slow loop
    // reaches itself. Anything out of the ordinary is left to it as well.
    while (exit == FastExit::Stopped && out > outLast && in <= inLast) {
        refill();
        const std::uint64_t startBb = bb;
        const unsigned startBc = bc;
        e = fastLit[bb & kLitMask];
        if (e & kFastLiteral) {
            if (out + 1 >= win + kWindowSize) break;
            consumeEntry(e);
            *out++ = static_cast<std::uint8_t>(e >> 16);
            continue;
        }
        if (e & kFastSlow) break;
        std::uint32_t n = value(e);
        e = fastLit[FastTables::kDist + (bb & kDistMask)];
        if ((e & kFastSlow) || out + n >= win + kWindowSize) {
            bb = startBb;
            bc = startBc;
            break;
        }
        const std::uint8_t* src = out - value(e);
        for (std::uint32_t k = 0; k < n; ++k)
            out[k] = src[k];
        out += n;
    }

    // Put back the history that the last copies wrote over.
    {
        auto w = static_cast<std::uint32_t>(out - win);
        std::memcpy(out, history_ + w, std::min(kWindowSize - w, kOvercopy));
    }

    // Settle the account with the slow reader: it would have taken the bytes up
    // to the end of the last request, the next symbol's first lookup (or the
    // end-of-block code just read).
    bc &= 0xFF;
    std::int64_t pos = 8 * (in - in0) - static_cast<std::int64_t>(bc);
    std::int64_t reach = exit == FastExit::EndOfBlock ? pos : pos + lit.width;
    std::int64_t taken = reach > 0 ? (reach + 7) / 8 : 0;
    while (in - in0 < taken && in < inLast + 8) {
        // At most one byte: the loop leaves with 8 bits or more held, and it
        // always has one byte of the quiet input left.
        bb |= static_cast<std::uint64_t>(*in++) << bc;
        bc += 8;
    }
    unsigned held = static_cast<unsigned>(8 * taken - pos);
    bitBuf_ = bb & Mask(held);
    bitCount_ = held;
    TakeInput(taken);
    w_ = static_cast<std::uint32_t>(out - win);
    if (exit == FastExit::EndOfBlock) io_.OutCount = static_cast<std::int32_t>(w_);
    return exit;
}

} // namespace

void InflateEntry(DecoderIO& io) {
    Inflater inflater(io);
    inflater.Run();
}

} // namespace mx::archive
