#pragma once
// Decoders looked up by compression method. A method without a row is reported
// as unsupported.
#include <cstdint>

namespace mx::archive {

class DecoderIO;

using DecoderFunction = void (*)(DecoderIO& io);

// The decoder of a method, or nullptr.
DecoderFunction FindDecoder(std::uint32_t method);

// The decoders. Each allocates its own working memory for the entry and
// releases it on every path. If it cannot get all of it, a legacy decoder
// (methods 1 to 6) writes nothing and says nothing; the others fail the entry
// with failOutOfMemory.
void StoredCopy(DecoderIO& io);     // method 0
void Unshrink(DecoderIO& io);       // method 1
void Expand(DecoderIO& io);         // methods 2 to 5 (reduced with factors 1 to 4)
void Explode(DecoderIO& io);        // method 6
void InflateEntry(DecoderIO& io);   // method 8
void Inflate64Entry(DecoderIO& io); // method 9 (Deflate64)
// On the reference libraries, each in its own file.
void Bunzip2Entry(DecoderIO& io); // method 12 (bzip2)
void UnlzmaEntry(DecoderIO& io);  // method 14 (LZMA)
void UnzstdEntry(DecoderIO& io);  // method 93 (Zstandard)
void UnxzEntry(DecoderIO& io);    // method 95 (xz)

} // namespace mx::archive
