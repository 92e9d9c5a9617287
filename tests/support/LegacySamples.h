#pragma once
// Inputs for round trips through the legacy compressors and decoders: each is
// made by a fixed-seed generator, so a failure names an input that can be made
// again exactly.
#include <cstdint>
#include <string>
#include <vector>

namespace mx::test {

struct LegacySample {
    std::string name;
    std::string data;
};

// Text, binary, runs, random bytes, empty, one byte, the DLE byte in bulk, and
// sizes around the 4 KB and 8 KB dictionaries.
std::vector<LegacySample> LegacySamples();

// Pseudo-random bytes from a seed.
std::string RandomBytes(std::size_t size, std::uint32_t seed);

// Word salad from a small vocabulary: compressible like prose.
std::string SampleText(std::size_t size, std::uint32_t seed);

} // namespace mx::test
