// The decoders on the reference libraries (bzip2, LZMA, xz, Zstandard) fed
// any packed data. The first byte's low two bits pick the method and its bit
// 2 sets flag bit 1 (LZMA's end marker); the next two are the declared size.
// Decoding must end, stay within the libraries' memory limits and write no
// more than that size.
#include "fuzz/LegacyEntryFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static constexpr std::uint32_t kMethods[4] = {12, 14, 93, 95};
    const auto flags = static_cast<std::uint16_t>(data[0] & 4 ? 2 : 0);
    mx::fuzz::DecodeLegacyEntry("-stream.bin", kMethods[data[0] & 3], flags, data, size);
    return 0;
}
