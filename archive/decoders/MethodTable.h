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
// releases it on every path; if it cannot get all of it, it writes nothing and
// says nothing.
void StoredCopy(DecoderIO& io);   // method 0
void Unshrink(DecoderIO& io);     // method 1
void Expand(DecoderIO& io);       // methods 2 to 5 (reduced with factors 1 to 4)
void Explode(DecoderIO& io);      // method 6
void InflateEntry(DecoderIO& io); // method 8

} // namespace mx::archive
