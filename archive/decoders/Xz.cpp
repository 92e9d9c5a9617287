// Method 95: xz, decoded by the reference library (liblzma).
//
// The packed data is an .xz file as the xz program writes it: one stream or
// several in a row, each with its blocks (LZMA2 and any of the format's
// filters), its index and its check, with zero padding allowed between them.
// The library verifies every check it knows; one it does not know makes the
// entry unsupported rather than pass unchecked.
//
// Memory: the library is told kMostDecoderMemory as its limit, so a header
// asking for a larger dictionary fails the entry as out of memory before
// anything is allocated.
//
// State: the library's stream decoder, made and ended with the entry; the
// input and output go through the same loop as LZMA's (Lzma.cpp).
#include <lzma.h>

#include "archive/decoders/DecoderIO.h"
#include "archive/decoders/LzmaStreams.h"
#include "archive/decoders/MethodTable.h"
#include "archive/decoders/StreamPump.h"

namespace mx::archive {

void UnxzEntry(DecoderIO& io) {
    LzmaStream stream;
    const lzma_ret status =
        lzma_stream_decoder(stream.get(), kMostDecoderMemory, LZMA_CONCATENATED | LZMA_TELL_UNSUPPORTED_CHECK);
    if (status != LZMA_OK) RaiseLzmaFailure(io, status);
    PumpLzma(io, *stream.get());
}

} // namespace mx::archive
