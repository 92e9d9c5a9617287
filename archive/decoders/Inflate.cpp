// Method 8: deflate (RFC 1951), and method 9: Deflate64.
//
// The stream is a chain of blocks, each stored (a byte-aligned LEN/NLEN pair and
// raw bytes), compressed with the fixed Huffman codes, or compressed with codes
// sent in the block's own header. Matches reach up to 32768 bytes back; the
// shared OutWindow is that history, and it goes to the output file each time it
// fills. Deflate64 is the same stream with a 64 KB window, distance codes 30
// and 31 (14 extra bits) and length symbol 285 standing for 3 plus 16 extra
// bits rather than 258; it decodes in a window of its own (Inflate64Entry). It is never cleared, so a distance that
// reaches before the entry's first byte copies whatever an earlier entry left there. An error inside a block leaves the
// bytes decoded up to it pending for the end-of-entry flush.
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
//
// Where things are: the code tables are built in InflateTables.cpp, and the
// word-at-a-time loop is in InflateFastLoop.cpp with everything it inlines;
// InflateInternals.h holds the state both loops share.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "archive/decoders/DecodeFailure.h"
#include "archive/decoders/DecoderIO.h"
#include "archive/decoders/InflateInternals.h"
#include "archive/decoders/MethodTable.h"

namespace mx::archive {
namespace inflate {
namespace {

// The order in which the code-length code's lengths are sent.
constexpr std::uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

} // namespace

template <Variant V> void Inflater<V>::Run() {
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

template <Variant V> bool Inflater<V>::Block() {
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

template <Variant V> void Inflater<V>::Stored() {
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

template <Variant V> void Inflater<V>::Fixed() {
    if (!haveFixed_ || !haveFixedFast_) {
        CanonicalCode lit, dist;
        DescribeFixedCodes(lit, dist, Format<V>::kFixedDistances);
        if (!haveFixed_) {
            // Deflate's distance code is incomplete, and accepted.
            Build(lit, Format<V>::LitLen(), 7, fixedLit_);
            Build(dist, Format<V>::Dist(), 5, fixedDist_);
            haveFixed_ = true;
        }
        if (!haveFixedFast_) {
            BuildFastTable(lit, Format<V>::LitLen(), kFastLitBits, fixedFast_.Lit());
            BuildFastTable(dist, Format<V>::Dist(), kFastDistBits, fixedFast_.Dist());
            haveFixedFast_ = true;
        }
    }
    if (!Codes(fixedLit_, fixedDist_, fixedFast_)) Fail(failBadBlock);
}

template <Variant V> void Inflater<V>::Dynamic() {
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
        if (Build(code, kLengthCodeAlphabet, 7, lengthCode) != BuildResult::Complete) Fail(failIncompleteCodeSet);
    }
    std::fill(lengths, lengths + 19, std::uint8_t{0});

    const unsigned total = hlit + hdist;
    if (!ReadLengthsQuickly(lengthCode, lengths, total)) ReadLengths(lengthCode, lengths, total);

    ReleaseTables();
    CanonicalCode litCode, distCode;
    DescribeCode(lengths, hlit, litCode);
    DescribeCode(lengths + hlit, hdist, distCode);
    Table lit, dist;
    if (Build(litCode, Format<V>::LitLen(), 9, lit) != BuildResult::Complete) Fail(failIncompleteCodeSet);
    if (Build(distCode, Format<V>::Dist(), 6, dist) != BuildResult::Complete) Fail(failIncompleteCodeSet);
    BuildFastTable(litCode, Format<V>::LitLen(), kFastLitBits, dynamicFast_.Lit());
    BuildFastTable(distCode, Format<V>::Dist(), kFastDistBits, dynamicFast_.Dist());
    if (!Codes(lit, dist, dynamicFast_)) Fail(failIncompleteCodeSet);
    ReleaseTables();
}

// The code lengths of the block's two codes, sent in the length code.
template <Variant V> void Inflater<V>::ReadLengths(const Table& lengthCode, std::uint8_t* lengths, unsigned total) {
    unsigned i = 0;
    std::uint8_t previous = 0;
    while (i < total) {
        NeedBits(lengthCode.width);
        std::uint32_t e = arena_.Data()[lengthCode.root + PeekBits(lengthCode.width)];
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
template <Variant V>
bool Inflater<V>::ReadLengthsQuickly(const Table& lengthCode, std::uint8_t* lengths, unsigned total) {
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
    const std::uint32_t* table = arena_.Data() + lengthCode.root;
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

// Copies chunk bytes from window position d to w_, as a forward byte loop
// would: a source behind the destination that it overlaps repeats the last
// w_ - d bytes, copied in blocks that double as the pattern grows; a source
// ahead of it is read before it is overwritten, which memmove does.
template <Variant V> void Inflater<V>::CopyLongMatch(std::uint32_t d, std::uint32_t chunk) {
    std::uint8_t* const to = win_ + w_;
    if (d >= w_ || d + chunk <= w_) {
        std::memmove(to, win_ + d, chunk);
        return;
    }
    const std::uint32_t distance = w_ - d;
    std::uint32_t period = distance;
    std::uint32_t done = 0;
    while (done < chunk) {
        const std::uint32_t n = std::min(period, chunk - done);
        std::memcpy(to + done, to + done - period, n);
        done += n;
        // What lies behind is periodic back to distance bytes before the
        // match: any multiple of the period that reaches no further serves.
        while (2 * period <= done + distance)
            period *= 2;
    }
}

// One block's codes, up to and including its end-of-block code. False: an
// invalid code (the caller knows which message that is).
template <Variant V> bool Inflater<V>::Codes(const Table& lit, const Table& dist, const FastTables& fast) {
    const unsigned bl = lit.width;
    const unsigned bd = dist.width;
    // The fast loop relies on every lookup ending at or before the next
    // symbol's first lookup; true of every table an encoder would send.
    const bool fastOk = lit.widestSub <= bl + 1 && bd <= bl + 1 && dist.widestSub <= bl + 1;
    w_ = static_cast<std::uint32_t>(io_.OutCount);
    const std::uint32_t* arena = arena_.Data();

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
        if (op > Format<V>::kMostDistanceExtra) return false; // a distance table holds no literals
        NeedBits(op);
        std::uint32_t d = (w_ - EntryBase(e) - PeekBits(op)) & 0xFFFFu;
        DumpBits(op);

        while (n > 0) {
            d &= kWindowSize - 1;
            unsigned chunk = std::min<unsigned>(kWindowSize - std::max(d, w_), n);
            n -= chunk;
            if constexpr (V == Variant::Deflate64) {
                // Deflate64's matches reach 65,538 bytes and all come here,
                // so they are copied in blocks, with the result of the byte
                // loop below.
                CopyLongMatch(d, chunk);
            } else {
                // Byte by byte, in order: an overlapping source repeats what
                // was just written, and a source ahead of the destination is
                // read before it is overwritten.
                for (unsigned k = 0; k < chunk; ++k)
                    win_[w_ + k] = win_[d + k];
            }
            w_ += chunk;
            d += chunk;
            if (w_ == kWindowSize) WriteWindow();
        }
    }
    io_.OutCount = static_cast<std::int32_t>(w_);
    return true;
}

template class Inflater<Variant::Deflate>;
template class Inflater<Variant::Deflate64>;

} // namespace inflate

void InflateEntry(DecoderIO& io) {
    inflate::Inflater<inflate::Variant::Deflate> inflater(io, io.OutWindow);
    inflater.Run();
}

// Deflate64's window is twice the shared one, so it has a window and history
// of its own, zeros at first, for the entry alone. Whatever is still pending
// when it ends (up to 64 KB) is handed to the shared window, which the end of
// the entry writes out, as with deflate: all of it where it fits, else the
// older part written at once. A failure keeps its reason, unless that write
// fails as well.
void Inflate64Entry(DecoderIO& io) {
    using Inflater64 = inflate::Inflater<inflate::Variant::Deflate64>;
    std::unique_ptr<std::uint8_t[]> area(new (std::nothrow) std::uint8_t[2 * Inflater64::kWindowSize]());
    if (!area) io.RaiseError(failOutOfMemory);
    std::uint8_t* const window = area.get() + Inflater64::kWindowSize;
    auto handOver = [&io, window] {
        std::int32_t pending = io.OutCount;
        const std::uint8_t* from = window;
        io.OutCount = 0;
        if (pending > DecoderIO::kBufferSize) {
            io.WriteBlock(from, pending - DecoderIO::kBufferSize);
            from += pending - DecoderIO::kBufferSize;
            pending = DecoderIO::kBufferSize;
        }
        std::memcpy(io.OutWindow, from, static_cast<std::size_t>(pending));
        io.OutCount = pending;
    };
    Inflater64 inflater(io, window);
    try {
        inflater.Run();
    } catch (const DecodeError&) {
        handOver();
        throw;
    }
    handOver();
}

} // namespace mx::archive
