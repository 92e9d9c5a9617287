#pragma once
// The bit reader of the legacy decoders (Explode, Expand), inlined: it takes
// bits and fetches bytes in exactly the order DecoderIO::ReadBits does (the
// next byte is fetched as soon as the current one is used up, and every fetch
// goes through NextInByte with its counting and progress), but without a call
// per field. The decoders spend most of their time here and in the output.
// Where DecoderIO says the next bytes can be fetched quietly (nothing but the
// counts would change), a field is read from them in place and the fetches it
// implies are counted at once.
#include <algorithm>
#include <cstdint>

#include "archive/decoders/DecoderIO.h"

namespace mx::archive {

class LegacyBitReader {
public:
    explicit LegacyBitReader(DecoderIO& io) : io_(io) {}

    // n (1 to 16) bits, lowest first, or -1 when the input ends before them.
    std::int32_t Bits(int n) {
        if (!io_.FirstRead) {
            const int left = io_.BitsLeft;
            if (n < left) {
                std::int32_t v = io_.CurByte & ((1 << n) - 1);
                io_.CurByte = static_cast<std::uint8_t>(io_.CurByte >> n);
                io_.BitsLeft = static_cast<std::uint8_t>(left - n);
                return v;
            }
            // A field of up to 16 bits ends in one of the next two bytes; when
            // both can be fetched quietly they are read in place.
            if (left > 0 && io_.QuietLeft() >= 2) {
                const std::uint8_t* next = io_.InBuf + io_.InPos;
                const std::uint32_t window = static_cast<std::uint32_t>(io_.CurByte & ((1u << left) - 1)) |
                                             static_cast<std::uint32_t>(next[0]) << left |
                                             static_cast<std::uint32_t>(next[1]) << (left + 8);
                Advance(n);
                return static_cast<std::int32_t>(window & ((1u << n) - 1));
            }
        }
        return Crossing(n);
    }

    std::int32_t Bit() { return Bits(1); }

    // Takes n bits that are already known to lie in the current byte and the
    // quiet ones after it (n may be anything up to 8 times QuietLeft()), with
    // every fetch they imply. BitsLeft must not be 0.
    void Advance(int n) { AdvanceBits(io_, n); }

    static void AdvanceBits(DecoderIO& io, int n) {
        const int left = io.BitsLeft;
        if (n < left) {
            io.CurByte = static_cast<std::uint8_t>(io.CurByte >> n);
            io.BitsLeft = static_cast<std::uint8_t>(left - n);
            return;
        }
        // The byte in hand is used up, so its successor is fetched at once, and so
        // on: one fetch for it and one for every whole byte after it.
        const int beyond = n - left;
        io.TakeQuiet(1 + beyond / 8);
        io.LastRead = io.InBuf[io.InPos - 1];
        io.CurByte = static_cast<std::uint8_t>(io.LastRead >> (beyond % 8));
        io.BitsLeft = static_cast<std::uint8_t>(8 - beyond % 8);
    }

private:
    // A field that ends in the next byte: what is left of this one, a fetch,
    // the rest. Kept out of line so that the common case above stays small.
    [[gnu::noinline]] std::int32_t Crossing(int n) {
        if (io_.FirstRead || io_.LastRead == -1 || n > io_.BitsLeft + 8) return Slow(n);
        const int low = io_.BitsLeft;
        std::int32_t v = io_.CurByte;
        io_.LastRead = io_.NextInByte();
        if (io_.LastRead == -1) {
            io_.BitsLeft = 0;
            io_.CurByte = 0;
            return n == low ? v : -1;
        }
        const int high = n - low;
        v |= (io_.LastRead & ((1 << high) - 1)) << low;
        io_.CurByte = static_cast<std::uint8_t>(high == 8 ? 0 : io_.LastRead >> high);
        io_.BitsLeft = static_cast<std::uint8_t>(8 - high);
        if (io_.BitsLeft == 0) return FetchAfter(v);
        return v;
    }

    // A field used up the byte it ended in: the next one is fetched at once.
    std::int32_t FetchAfter(std::int32_t v) {
        io_.LastRead = io_.NextInByte();
        if (io_.LastRead != -1) {
            io_.CurByte = static_cast<std::uint8_t>(io_.LastRead);
            io_.BitsLeft = 8;
        }
        return v;
    }

    // The general case, step for step as ReadBits: the first fetch of an entry,
    // fields that cross a byte, and the end of the input.
    std::int32_t Slow(int n) {
        if (io_.FirstRead) {
            io_.LastRead = io_.NextInByte();
            if (io_.LastRead == -1) return -1;
            io_.CurByte = static_cast<std::uint8_t>(io_.LastRead);
            io_.BitsLeft = 8;
            io_.FirstRead = false;
        }
        std::uint32_t value = 0;
        int remaining = n;
        while (remaining > 0 && io_.LastRead != -1) {
            int take = remaining < io_.BitsLeft ? remaining : io_.BitsLeft;
            value |= static_cast<std::uint32_t>(io_.CurByte & ((1u << take) - 1)) << (n - remaining);
            io_.CurByte = static_cast<std::uint8_t>(take == 8 ? 0 : io_.CurByte >> take);
            remaining -= take;
            io_.BitsLeft = static_cast<std::uint8_t>(io_.BitsLeft - take);
            if (io_.BitsLeft == 0) {
                io_.LastRead = io_.NextInByte();
                if (io_.LastRead == -1) break;
                io_.CurByte = static_cast<std::uint8_t>(io_.LastRead);
                io_.BitsLeft = 8;
            }
        }
        return remaining == 0 ? static_cast<std::int32_t>(value) : -1;
    }

    DecoderIO& io_;
};

// PutDictByte for a power-of-two dictionary, without the division.
inline void PutWindowByte(DecoderIO& io, std::uint8_t* dict, std::uint16_t dictMask, std::uint8_t b) {
    io.OutWindow[io.OutCount++] = b;
    ++io.TotalOut;
    dict[io.DictPos] = b;
    io.DictPos = static_cast<std::uint16_t>((io.DictPos + 1) & dictMask);
    if (io.OutCount == DecoderIO::kBufferSize) io.FlushOut();
}

} // namespace mx::archive

namespace mx::archive {

// length bytes from dict[from] on, each one put out and appended to the
// dictionary before the next is taken, so a copy may overlap what it writes.
// Runs that need no wrap and fit the output buffer go in one tight loop.
inline void CopyFromWindow(DecoderIO& io, std::uint8_t* dict, std::uint16_t dictMask, std::int32_t from,
                           std::int32_t length) {
    const std::int32_t size = dictMask + 1;
    while (length > 0) {
        std::int32_t run = length;
        run = std::min(run, DecoderIO::kBufferSize - io.OutCount);
        run = std::min(run, size - from);
        run = std::min(run, size - static_cast<std::int32_t>(io.DictPos));
        std::uint8_t* out = io.OutWindow + io.OutCount;
        std::uint8_t* to = dict + io.DictPos;
        const std::uint8_t* src = dict + from;
        for (std::int32_t i = 0; i < run; ++i) {
            std::uint8_t b = src[i];
            out[i] = b;
            to[i] = b;
        }
        io.OutCount += run;
        io.TotalOut += run;
        io.DictPos = static_cast<std::uint16_t>((io.DictPos + run) & dictMask);
        from = (from + run) & dictMask;
        length -= run;
        if (io.OutCount == DecoderIO::kBufferSize) io.FlushOut();
    }
}

} // namespace mx::archive
