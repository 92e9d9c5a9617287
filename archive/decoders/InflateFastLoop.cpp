// The deflate decoder's word-at-a-time loop: nearly every symbol of a long
// entry goes through it, so it is the decoder's speed. It is alone in this
// translation unit with the steps it takes, so that the compiler inlines every
// one of them into the loop and keeps its state in registers; the block
// tables it reads are built elsewhere, once a block. Why it may take whole
// words where the byte-at-a-time reader takes bytes, and how it hands back
// what that reader would not have taken yet, is told atop Inflate.cpp.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "archive/decoders/InflateInternals.h"

namespace mx::archive::inflate {
namespace {

inline std::uint64_t Load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}
inline void Store64(std::uint8_t* p, std::uint64_t v) { std::memcpy(p, &v, 8); }
inline void Copy16(std::uint8_t* to, const std::uint8_t* from) { std::memcpy(to, from, 16); }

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
template <Variant V, bool kBmi2> struct FastPass {
    static constexpr std::uint32_t kWindowSize = Inflater<V>::kWindowSize;
    static constexpr std::uint32_t kFastWindowLimit = Inflater<V>::kFastWindowLimit;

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
                bool leave = op == kOpInvalid;
                if constexpr (V == Variant::Deflate64) leave = leave || op == Format<V>::kLongLengthExtra;
                if (leave) {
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
                if (EntryOp(x) > Format<V>::kMostDistanceExtra) {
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

} // namespace

// The word-at-a-time loop. Entered at a symbol's start with the slow reader's
// state; leaves either after the end-of-block code or at a symbol's start with
// the state the slow reader would have after that symbol's first NeedBits.
//
// The bit buffer is refilled to 56 bits or more at the top of each round, and
// one round takes at most 48 of them (a length of 15 + 5 bits and a distance
// of 15 + 13), Deflate64's at most 49 (a distance of 15 + 14; its lengths with
// 16 extra bits are left to the slow loop). Of the 64 bits loaded, those
// beyond the count are real input too, from the bytes not yet counted, so the
// next symbol's entry can be looked up before the refill: after any round at
// least 15 real bits remain, enough for its 11-bit lookup. A refill only adds
// bits above the count, so a lookup made before it stays right. A round of
// literals takes at most 33 bits, so the two lookups that can follow the entry
// after them (at most 20 + 11 bits further) are made from real bits too.
template <Variant V> FastExit Inflater<V>::FastCodes(const Table& lit, const Table& dist, const FastTables& fast) {
#if MX_INFLATE_BMI2
    static const bool haveBmi2 = __builtin_cpu_supports("bmi2");
    if (haveBmi2 && io_.InflateWith != InflateLoop::EveryProcessor) return FastLoopBmi2(lit, dist, fast);
#endif
    return FastLoopPlain(lit, dist, fast);
}

template <Variant V> FastExit Inflater<V>::FastLoopPlain(const Table& lit, const Table& dist, const FastTables& fast) {
    return FastLoop<false>(lit, dist, fast);
}

#if MX_INFLATE_BMI2
template <Variant V> FastExit Inflater<V>::FastLoopBmi2(const Table& lit, const Table& dist, const FastTables& fast) {
    return FastLoop<true>(lit, dist, fast);
}
#endif

template <Variant V>
template <bool kBmi2>
FastExit Inflater<V>::FastLoop(const Table& lit, const Table& dist, const FastTables& fast) {
    std::int64_t quiet = QuietInput();
    if (quiet < kFastMinInput) return FastExit::NotEntered;

    const std::uint8_t* const in0 = io_.InBuf + io_.InPos;
    const std::uint8_t* in = in0;
    const std::uint8_t* const inLast = in0 + quiet - 8;
    std::uint64_t bb = bitBuf_;
    unsigned bc = bitCount_;
    std::uint8_t* const win = win_;
    std::uint8_t* out = win + w_;
    FastPass<V, kBmi2> pass{.in = in,
                            .inLast = inLast,
                            .bb = bb,
                            .bc = bc,
                            .out = out,
                            .outLast = win + kFastWindowLimit,
                            .arena = arena_.Data(),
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

template FastExit Inflater<Variant::Deflate>::FastCodes(const Table&, const Table&, const FastTables&);
template FastExit Inflater<Variant::Deflate64>::FastCodes(const Table&, const Table&, const FastTables&);

} // namespace mx::archive::inflate
