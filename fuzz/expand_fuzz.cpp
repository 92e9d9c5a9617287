// Expand (methods 2 to 5) fed any packed data. Bits 4 and 5 of an input's first
// byte pick the factor. Decoding must end, stay inside its follower sets and
// window, and put out at most one copy past the entry's size.
#include "fuzz/LegacyEntryFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    auto entry = mx::fuzz::DecodeLegacyEntry("-expand.bin", 2u + (data[0] >> 4 & 3), 0, data, size);
    if (entry && entry->totalOut > (entry->unpacked > 0 ? entry->unpacked : 0) + 385) __builtin_trap();
    return 0;
}
