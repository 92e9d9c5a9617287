#pragma once
// The deflate decoder's state, shared by the translation units that make it
// up (Inflate.cpp: the stream, block headers and the byte-at-a-time loop;
// InflateFastLoop.cpp: the word-at-a-time loop; InflateTables.cpp: the code
// tables). The fast loop keeps its own translation unit so that everything it
// calls is compiled with it and inlined: only this declaration is shared.
#include <cstdint>

#include "archive/decoders/DecodeFailure.h"
#include "archive/decoders/DecoderIO.h"
#include "archive/decoders/InflateTables.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define MX_INFLATE_BMI2 1
#else
#define MX_INFLATE_BMI2 0
#endif

namespace mx::archive::inflate {

// The two members of the family: deflate (method 8) and Deflate64 (method 9),
// which differs only in its 64 KB window, its longest length (3 plus 16 extra
// bits, for matches up to 65,538 bytes) and its last two distance codes. Each
// gets a decoder of its own compiled from the same source, so deflate's loops
// carry nothing of Deflate64's.
enum class Variant { Deflate, Deflate64 };

template <Variant V> struct Format;
template <> struct Format<Variant::Deflate> {
    static constexpr std::uint32_t kWindowSize = static_cast<std::uint32_t>(DecoderIO::kBufferSize);
    static constexpr unsigned kFixedDistances = 30;
    static constexpr unsigned kMostDistanceExtra = 13;
    static const Alphabet& LitLen() { return kLitLenAlphabet; }
    static const Alphabet& Dist() { return kDistAlphabet; }
};
template <> struct Format<Variant::Deflate64> {
    static constexpr std::uint32_t kWindowSize = 65536;
    static constexpr unsigned kFixedDistances = 32;
    static constexpr unsigned kMostDistanceExtra = 14;
    // The extra bits of the longest length: the fast loop leaves it to the slow one.
    static constexpr unsigned kLongLengthExtra = 16;
    static const Alphabet& LitLen() { return kLitLen64Alphabet; }
    static const Alphabet& Dist() { return kDist64Alphabet; }
};

// The fast loop copies a match in whole words or 16-byte steps, and writes up
// to kOvercopy bytes beyond it: that is the oldest history, which it reads
// from the copy below the window instead, and puts back when it leaves. It
// stays far enough from the window's end for a match of 258 bytes and that
// (a longer one, Deflate64's, never enters it).
constexpr std::uint32_t kOvercopy = 40;
// Bytes of input within reach below which the fast loop is not worth entering.
constexpr std::int64_t kFastMinInput = 32;

enum class FastExit { NotEntered, Stopped, EndOfBlock };

template <Variant V> class Inflater {
public:
    static constexpr std::uint32_t kWindowSize = Format<V>::kWindowSize;
    static constexpr std::uint32_t kFastWindowLimit = kWindowSize - 258 - kOvercopy;

    // window: kWindowSize bytes, with as many right below it for the history.
    Inflater(DecoderIO& io, std::uint8_t* window)
        : io_(io), c_(io.Counters()), win_(window), history_(window - kWindowSize) {}

    void Run();

private:
    DecoderIO& io_;
    const RunCounters& c_;
    std::uint8_t* win_;
    std::uint8_t* history_; // the window as it was before this round, right below it
    std::uint32_t w_ = 0;   // window position while a block runs
    std::uint64_t bitBuf_ = 0;
    unsigned bitCount_ = 0;
    TableArena arena_;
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
    // difference (no cancel, refill, end of data or report among them); none
    // when the owner asked for the byte-at-a-time reader alone.
    std::int64_t QuietInput() const { return io_.InflateWith != InflateLoop::ByteAtATime ? io_.QuietLeft() : 0; }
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

    // BuildTable, with running out of memory as the failure of the entry.
    BuildResult Build(const CanonicalCode& code, const Alphabet& alphabet, unsigned requested, Table& out) {
        BuildResult result = BuildTable(arena_, code, alphabet, requested, out);
        if (result == BuildResult::OutOfMemory) Fail(failOutOfMemory);
        return result;
    }
    void ReleaseTables() {
        arena_.Clear();
        haveFixed_ = false;
    }

    // --- blocks (Inflate.cpp) ---

    bool Block();
    void Stored();
    void Fixed();
    void Dynamic();
    void ReadLengths(const Table& lengthCode, std::uint8_t* lengths, unsigned total);
    bool ReadLengthsQuickly(const Table& lengthCode, std::uint8_t* lengths, unsigned total);
    bool Codes(const Table& lit, const Table& dist, const FastTables& fast);
    void CopyLongMatch(std::uint32_t d, std::uint32_t chunk);

    // --- the word-at-a-time loop (InflateFastLoop.cpp) ---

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

} // namespace mx::archive::inflate
