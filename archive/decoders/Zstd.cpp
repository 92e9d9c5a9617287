// Method 93: Zstandard, decoded by the reference library (libzstd).
//
// The packed data is what the zstd program writes: one frame or several in a
// row (skippable frames among them), each with its own window size and, where
// the writer asked for it, a checksum of its content, which the library
// verifies. The entry ends well only at the end of a frame: input that stops
// inside one is damaged data.
//
// Memory: the window size comes from the frame header; the library is told
// to refuse any above kMostDecoderMemory (the entry fails as out of memory),
// and it sizes its buffers by the frame's content size where that is smaller.
//
// State: the library's decompression context, made and freed with the entry.
#include <zstd.h>
#include <zstd_errors.h>

#include <bit>

#include "archive/decoders/DecoderIO.h"
#include "archive/decoders/MethodTable.h"
#include "archive/decoders/StreamPump.h"

namespace mx::archive {

namespace {

class ZstdContext {
public:
    explicit ZstdContext(DecoderIO& io) : context_(ZSTD_createDCtx()) {
        if (context_ == nullptr) io.RaiseError(failOutOfMemory);
        const int windowLog = std::countr_zero(kMostDecoderMemory);
        if (ZSTD_isError(ZSTD_DCtx_setParameter(context_, ZSTD_d_windowLogMax, windowLog)))
            io.RaiseError(failOutOfMemory);
    }
    ~ZstdContext() { ZSTD_freeDCtx(context_); }
    ZstdContext(const ZstdContext&) = delete;
    ZstdContext& operator=(const ZstdContext&) = delete;
    ZSTD_DCtx* get() { return context_; }

private:
    ZSTD_DCtx* context_;
};

[[noreturn]] void RaiseZstdFailure(DecoderIO& io, std::size_t result) {
    switch (ZSTD_getErrorCode(result)) {
    case ZSTD_error_memory_allocation:
    case ZSTD_error_frameParameter_windowTooLarge: io.RaiseError(failOutOfMemory);
    default: io.RaiseError(failBadBlock);
    }
}

} // namespace

void UnzstdEntry(DecoderIO& io) {
    ZstdContext context(io);
    StreamPump pump(io);
    // What the library last said: 0 at the end of a frame with all of it
    // given out, else how much more it wants.
    std::size_t result = 1;
    for (;;) {
        const std::uint8_t* in = nullptr;
        std::size_t available = 0;
        const bool more = pump.Input(in, available);
        // At the end of the input, the end of a frame ends the entry; a call
        // now would only start looking for the next frame.
        if (!more && (result == 0 || pump.Cancelled())) return;
        std::size_t room = 0;
        std::uint8_t* out = pump.Output(room);
        ZSTD_inBuffer input{in, available, 0};
        ZSTD_outBuffer output{out, room, 0};
        // With the input ended, a call still gives out what the library holds.
        result = ZSTD_decompressStream(context.get(), &output, &input);
        if (ZSTD_isError(result)) RaiseZstdFailure(io, result);
        pump.Took(input.pos);
        pump.Gave(output.pos);
        if (!more && output.pos == 0) io.RaiseError(failBadBlock);
    }
}

} // namespace mx::archive
