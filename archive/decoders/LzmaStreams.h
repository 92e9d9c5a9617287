#pragma once
// What the LZMA (Lzma.cpp) and xz (Xz.cpp) decoders share: both are liblzma
// streams, run over the entry by the same loop and failing the same way.
#include <lzma.h>

#include "archive/decoders/DecoderIO.h"

namespace mx::archive {

// A liblzma stream, ended with the entry on every path.
class LzmaStream {
public:
    LzmaStream() = default;
    ~LzmaStream() { lzma_end(&stream_); }
    LzmaStream(const LzmaStream&) = delete;
    LzmaStream& operator=(const LzmaStream&) = delete;
    lzma_stream* get() { return &stream_; }

private:
    lzma_stream stream_ = LZMA_STREAM_INIT;
};

// Ends the entry for a status of the library other than LZMA_OK: options or
// checks it does not take make it unsupported, memory out of memory, the
// rest damaged data.
[[noreturn]] void RaiseLzmaFailure(DecoderIO& io, lzma_ret status);
// Runs a decoder made on stream over the entry's packed data until it says
// the stream ended.
void PumpLzma(DecoderIO& io, lzma_stream& stream);

} // namespace mx::archive
