// Method 12: bzip2, decoded by the reference library (libbz2).
//
// The packed data is one bzip2 stream as the bzip2 program writes it: "BZh"
// and the block size, blocks of up to 900 KB that each carry their own CRC,
// and an end marker with the CRC of the whole stream. The library checks both
// CRCs itself, so a damaged block fails here before the entry's own CRC is
// even looked at. Bytes after the end marker are not read, as deflate leaves
// what follows its last block.
//
// State: the library's stream, made and ended with the entry. Its memory is
// fixed by the format (about 3.6 MB at the largest block size), so no header
// can ask for more; the fast variant is used, as the small one is three times
// slower for the 2.2 MB it saves.
// For Windows, bzlib.h declares pointers into a DLL loaded at run time; the
// Windows builds link the library statically, built as for any other system
// (tools/windows-deps.sh), so it is declared that way here too: read without
// _WIN32, once the C header it includes is in (the C library's headers need
// _WIN32 themselves).
#ifdef _WIN32
#include <stdio.h>
#undef _WIN32
#include <bzlib.h>
#define _WIN32 1
#else
#include <bzlib.h>
#endif

#include "archive/decoders/DecoderIO.h"
#include "archive/decoders/MethodTable.h"
#include "archive/decoders/StreamPump.h"

namespace mx::archive {

namespace {

class Bzip2Stream {
public:
    explicit Bzip2Stream(DecoderIO& io) {
        const int status = BZ2_bzDecompressInit(&stream_, 0, 0);
        if (status != BZ_OK) io.RaiseError(failOutOfMemory);
    }
    ~Bzip2Stream() { BZ2_bzDecompressEnd(&stream_); }
    Bzip2Stream(const Bzip2Stream&) = delete;
    Bzip2Stream& operator=(const Bzip2Stream&) = delete;
    bz_stream* operator->() { return &stream_; }
    bz_stream* get() { return &stream_; }

private:
    bz_stream stream_{};
};

} // namespace

void Bunzip2Entry(DecoderIO& io) {
    Bzip2Stream stream(io);
    StreamPump pump(io);
    for (;;) {
        const std::uint8_t* in = nullptr;
        std::size_t available = 0;
        const bool more = pump.Input(in, available);
        std::size_t room = 0;
        std::uint8_t* out = pump.Output(room);
        // The library's counts are unsigned int; a chunk and the window are far below.
        stream->next_in = const_cast<char*>(reinterpret_cast<const char*>(in));
        stream->avail_in = static_cast<unsigned>(available);
        stream->next_out = reinterpret_cast<char*>(out);
        stream->avail_out = static_cast<unsigned>(room);
        const int status = BZ2_bzDecompress(stream.get());
        const std::size_t taken = available - stream->avail_in;
        const std::size_t given = room - stream->avail_out;
        pump.Took(taken);
        pump.Gave(given);
        if (status == BZ_STREAM_END) return;
        if (status == BZ_MEM_ERROR) io.RaiseError(failOutOfMemory);
        if (status != BZ_OK) io.RaiseError(failBadBlock);
        if (taken == 0 && given == 0) {
            // The input ended inside the stream (or nothing moved at all,
            // which the library never does with input and room in hand).
            if (!more && pump.Cancelled()) return;
            io.RaiseError(failBadBlock);
        }
    }
}

} // namespace mx::archive
