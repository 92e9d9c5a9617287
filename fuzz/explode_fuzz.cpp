// Explode (method 6) fed any packed data. Bits 1 and 2 of an input's first byte
// are the entry's flag bits (the variant). Decoding must end, stay inside its
// trees and window, and put out at most one match past the entry's size.
#include "fuzz/LegacyEntryFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    auto entry = mx::fuzz::DecodeLegacyEntry("-explode.bin", 6, data[0] & 6, data, size);
    if (entry && entry->totalOut > (entry->unpacked > 0 ? entry->unpacked : 0) + 321) __builtin_trap();
    return 0;
}
