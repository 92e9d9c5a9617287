#pragma once
// What the decoders built on other libraries (bzip2, LZMA, xz, Zstandard)
// share: those libraries take a buffer of input and fill a buffer of output
// as far as each allows, so the entry's packed bytes are handed over a whole
// chunk of InBuf at a time and the output is decoded straight into OutWindow.
//
// Input: the chunk starts where InPos is (a decoder may have read a header of
// its own byte by byte before), and what the library takes is counted off
// PackedLeft and ArchiveLeft at once. A progress report comes as each chunk is
// used up, as for a stored entry, so a report never waits on more than 32 KB.
// A cancel ends the input: the decoder then stops where it is, without a
// failure of its own, as deflate does between blocks.
//
// Output: the window goes out each time it fills, through WriteBlock, so the
// declared size stops any stream that would write past it; what is left
// pending goes out at the end of the entry, as for every method. That bounds
// a decoder's time by its input and its declared output, whatever the bytes.
//
// Memory: each library gets at most kMostDecoderMemory for the entry (LZMA's
// dictionary, xz's limit, Zstandard's window), so no header can make a
// decoder ask for more; a stream that needs more fails as out of memory.
#include <cstddef>
#include <cstdint>

#include "archive/decoders/DecoderIO.h"

namespace mx::archive {

inline constexpr std::uint64_t kMostDecoderMemory = std::uint64_t{256} << 20;

class StreamPump {
public:
    explicit StreamPump(DecoderIO& io) : io_(io), c_(io.Counters()) {}

    // The packed bytes in hand, reading the next chunk when none are; false
    // when the packed data has ended (or a cancel ended it).
    bool Input(const std::uint8_t*& next, std::size_t& available) {
        if (io_.InPos >= io_.InCount) {
            if (c_.PackedLeft <= 0 || c_.CancelRequested) return false;
            // ReadInByte hands out the chunk's first byte, which is not taken yet.
            if (io_.ReadInByte() < 0) return false;
            --io_.InPos;
        }
        next = io_.InBuf + io_.InPos;
        available = static_cast<std::size_t>(io_.InCount - io_.InPos);
        return true;
    }
    // Counts n of the bytes Input gave as read.
    void Took(std::size_t n) {
        if (n == 0) return;
        const auto count = static_cast<std::int32_t>(n);
        io_.InPos = static_cast<std::uint16_t>(io_.InPos + count);
        c_.PackedLeft -= count;
        c_.ArchiveLeft = WrappingSub(c_.ArchiveLeft, count);
        if (io_.InPos >= io_.InCount)
            io_.ReportProgress(io_.PackedRead(), io_.Entry().PackedSize, false, io_.Progress.TotalPacked);
    }

    // Free room in the output window (never none).
    std::uint8_t* Output(std::size_t& room) {
        room = static_cast<std::size_t>(DecoderIO::kBufferSize - io_.OutCount);
        return io_.OutWindow + io_.OutCount;
    }
    // Counts n decoded bytes into the window, which goes out once full.
    void Gave(std::size_t n) {
        const auto count = static_cast<std::int32_t>(n);
        io_.OutCount += count;
        io_.TotalOut += count;
        if (io_.OutCount == DecoderIO::kBufferSize) io_.FlushOut();
    }

    bool Cancelled() const { return c_.CancelRequested; }

private:
    DecoderIO& io_;
    RunCounters& c_;
};

} // namespace mx::archive
