#pragma once
// Archives past 4 GB for the tests, made without 4 GB of disk. A large entry
// holds zeros: stored, its data is a hole of a sparse file (the header
// written, the position moved past the data, the next record written after
// it); deflated, its stream is a few MB, one piece of zlib's output for 64
// MiB of zeros repeated. The CRC of the zeros comes from zlib's
// crc32_combine, never from reading them. Every size and offset is in the
// Zip64 fields, with a Zip64 end record and its locator, as `zip -fz` and
// Python's zipfile write them.
#include <cstdint>
#include <string>
#include <vector>

namespace mx::test {

struct LargeEntrySpec {
    std::string name;
    std::uint64_t zeros = 0; // an entry of this many zero bytes; 0: data instead
    bool deflated = false;   // the zeros deflated, else stored
    std::string data;        // a small stored entry's bytes
};

struct LargeArchive {
    std::vector<std::uint64_t> localOffsets; // where each entry's local header is
    std::vector<std::uint64_t> dataOffsets;  // where its data starts
    std::vector<std::uint32_t> crcs;
    std::uint64_t directoryOffset = 0;
    std::uint64_t size = 0; // the whole file
};

// Writes the archive to the host path.
LargeArchive WriteLargeArchive(const std::string& hostPath, const std::vector<LargeEntrySpec>& entries);

// The CRC-32 of n zero bytes.
std::uint32_t CrcOfZeros(std::uint64_t n);

} // namespace mx::test
