// Unshrink (method 1) fed any packed data (the first three bytes of an input
// only keep the layout of the other decoders' inputs). Decoding must end, stay
// inside its tables, and put out no more than one string of at most 8192 bytes
// per code read.
#include "fuzz/LegacyEntryFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto entry = mx::fuzz::DecodeLegacyEntry("-unshrink.bin", 1, 0, data, size);
    // Each code of 9 bits or more puts out one string of at most 8192 bytes.
    if (entry &&
        static_cast<std::int64_t>(entry->totalOut) > (static_cast<std::int64_t>(entry->packed) * 8 / 9 + 1) * 8192)
        __builtin_trap();
    return 0;
}
