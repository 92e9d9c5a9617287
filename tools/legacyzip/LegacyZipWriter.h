#pragma once
// A test-time writer of ZIP archives in the compression methods that no current
// archiver writes any more: shrunk (1), reduced (2 to 5) and imploded (6), with
// optional traditional encryption. It exists to make fixtures for the decoders
// and to let independent extractors check them; it is not part of the product.
//
// The compressors aim at valid streams, not at small ones: a plain hash-chain
// match finder, Huffman-built code lengths for the imploded trees, and follower
// sets picked greedily by cost.
#include <cstdint>
#include <string>
#include <vector>

namespace mx::legacyzip {

struct ShrinkOptions {
    // 0: partial clears only when the code table is full. Otherwise also after
    // this many new codes, so that small inputs exercise the clear as well.
    std::uint32_t clearEvery = 0;
};

struct ImplodeOptions {
    bool bigDictionary = false; // 8 KB (flag bit 1) instead of 4 KB
    bool literalTree = false;   // three trees (flag bit 2) instead of two
};

// Packed data of one entry, without any header.
std::string Shrink(const std::string& data, const ShrinkOptions& options = {});
std::string Reduce(const std::string& data, int factor); // factor 1 to 4: methods 2 to 5
std::string Implode(const std::string& data, const ImplodeOptions& options);

// The general-purpose flag bits an imploded entry carries.
std::uint16_t ImplodeFlags(const ImplodeOptions& options);

struct EntrySpec {
    std::string name;
    std::string data;
    std::uint16_t method = 0;               // 0 stored, 1 shrunk, 2-5 reduced, 6 imploded
    ImplodeOptions implode;                 // for method 6
    ShrinkOptions shrink;                   // for method 1
    std::string password;                   // non-empty: traditional encryption
    std::uint32_t dosDateTime = 0x2A210000; // 1 Jan 2001, 00:00
};

// A whole archive: local headers with the data, central directory, end record.
// The encryption header's filler comes from the seed, so an archive can be
// made again byte for byte; 0 takes a fresh random seed.
std::string WriteZip(const std::vector<EntrySpec>& entries, std::uint32_t seed = 0);

} // namespace mx::legacyzip
