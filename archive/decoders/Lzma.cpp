// Method 14: LZMA, decoded by the reference library (liblzma).
//
// Format notes: the packed data opens with a header of its own, before the
// LZMA data proper: the version of the writer's LZMA SDK (2 bytes, ignored),
// the size of the properties (2 bytes, always 5) and the properties, one byte
// for the literal and position bits (lc, lp, pb) and four for the dictionary
// size. The data that follows has no header; flag bit 1 says it ends with an
// end marker, else it ends when the declared size is reached (a marker may
// still follow and is taken then).
//
// Memory: the dictionary size comes from the archive, so it is never taken as
// it stands: no match can reach further back than the declared size, and a
// stream that writes past that fails anyway, so the dictionary is the smaller
// of the two, and past kMostDecoderMemory the entry fails as out of memory.
//
// State: the library's raw decoder, made and ended with the entry.
#include <lzma.h>

#include <algorithm>
#include <cstdint>

#include "archive/decoders/DecoderIO.h"
#include "archive/decoders/LzmaStreams.h"
#include "archive/decoders/MethodTable.h"
#include "archive/decoders/StreamPump.h"

namespace mx::archive {

namespace {

constexpr std::uint32_t kMinDictionary = 4096;

// The header's bytes, one at a time through the counted input.
std::uint8_t HeaderByte(DecoderIO& io) {
    const std::int32_t b = io.NextInByte();
    if (b < 0) io.RaiseError(failBadBlock);
    return static_cast<std::uint8_t>(b);
}

} // namespace

void RaiseLzmaFailure(DecoderIO& io, lzma_ret status) {
    switch (status) {
    case LZMA_MEM_ERROR:
    case LZMA_MEMLIMIT_ERROR: io.RaiseError(failOutOfMemory);
    case LZMA_OPTIONS_ERROR:
    case LZMA_UNSUPPORTED_CHECK: io.RaiseError(failUnsupportedMethod);
    default: io.RaiseError(failBadBlock);
    }
}

void PumpLzma(DecoderIO& io, lzma_stream& stream) {
    StreamPump pump(io);
    for (;;) {
        const std::uint8_t* in = nullptr;
        std::size_t available = 0;
        const bool more = pump.Input(in, available);
        if (!more && pump.Cancelled()) return;
        std::size_t room = 0;
        std::uint8_t* out = pump.Output(room);
        stream.next_in = in;
        stream.avail_in = available;
        stream.next_out = out;
        stream.avail_out = room;
        // LZMA_FINISH once the input has ended: only then does a decoder of
        // concatenated xz streams know the last one was the last.
        const lzma_ret status = lzma_code(&stream, more ? LZMA_RUN : LZMA_FINISH);
        const std::size_t taken = available - stream.avail_in;
        const std::size_t given = room - stream.avail_out;
        pump.Took(taken);
        pump.Gave(given);
        if (status == LZMA_STREAM_END) return;
        if (status != LZMA_OK) RaiseLzmaFailure(io, status);
        // With the input ended and nothing given, the stream was cut short.
        if (taken == 0 && given == 0) io.RaiseError(failBadBlock);
    }
}

void UnlzmaEntry(DecoderIO& io) {
    HeaderByte(io); // the writer's SDK version, major
    HeaderByte(io); // and minor
    const unsigned propertiesSize = HeaderByte(io) | HeaderByte(io) << 8;
    if (propertiesSize != 5) io.RaiseError(failBadBlock);
    unsigned bits = HeaderByte(io);
    std::uint32_t dictionary = 0;
    for (int i = 0; i < 4; ++i)
        dictionary |= static_cast<std::uint32_t>(HeaderByte(io)) << (8 * i);
    if (bits >= 9 * 5 * 5) io.RaiseError(failBadBlock);

    lzma_options_lzma options{};
    options.lc = bits % 9;
    bits /= 9;
    options.lp = bits % 5;
    options.pb = bits / 5;
    // A size that arrived negative is a 32-bit run's classic size past 2 GB.
    const std::int64_t size = io.Entry().UnpackedSize;
    const std::uint64_t declared = size >= 0 ? static_cast<std::uint64_t>(size) : static_cast<std::uint32_t>(size);
    options.dict_size =
        std::max(static_cast<std::uint32_t>(std::min<std::uint64_t>(dictionary, declared)), kMinDictionary);
    if (options.dict_size > kMostDecoderMemory) io.RaiseError(failOutOfMemory);
    options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    if ((io.Entry().Flags & 2) != 0) {
        // Ended by its marker: the size is not known to the stream.
        options.ext_size_low = UINT32_MAX;
        options.ext_size_high = UINT32_MAX;
    } else {
        options.ext_size_low = static_cast<std::uint32_t>(declared);
        options.ext_size_high = static_cast<std::uint32_t>(declared >> 32);
    }
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};

    LzmaStream stream;
    if (const lzma_ret status = lzma_raw_decoder(stream.get(), filters); status != LZMA_OK)
        RaiseLzmaFailure(io, status);
    PumpLzma(io, *stream.get());
}

} // namespace mx::archive
