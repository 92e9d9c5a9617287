#pragma once
// A small reader for the tests of the legacy decoders: it walks a ZIP file's
// central directory and slices each entry's packed bytes out of the file, so an
// entry can be run through DecodeHarness without the component's own driver.
// Enough for well-formed archives only; it throws std::runtime_error otherwise.
#include <cstdint>
#include <string>
#include <vector>

namespace mx::test {

struct LegacyZipEntry {
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint32_t packedSize = 0; // as stored, with any encryption header
    std::uint32_t unpackedSize = 0;
    std::string packed; // the data after the local header
};

// Parses a whole archive held in memory.
std::vector<LegacyZipEntry> ReadLegacyZip(const std::string& archive);

// Reads a host file whole; throws when it cannot be opened.
std::string ReadHostFile(const std::string& hostPath);

// Whether a host file exists (the shared fixtures may be absent).
bool HostFileExists(const std::string& hostPath);

// The real reduced archives of the shared fixtures, each beside an archive that
// holds the same files by another method (no independent tool reads Reduce).
struct ReducedWithSibling {
    const char* reduced;
    const char* sibling;
};
inline constexpr ReducedWithSibling kReducedWithSiblings[] = {
    {"zip2/reduce.zip", "zip2/shrink.zip"},
    {"sharpcompress/Zip.reduce1.zip", "sharpcompress/Zip.shrink.zip"},
    {"sharpcompress/Zip.reduce2.zip", "sharpcompress/Zip.shrink.zip"},
    {"sharpcompress/Zip.reduce3.zip", "sharpcompress/Zip.shrink.zip"},
    {"sharpcompress/Zip.reduce4.zip", "sharpcompress/Zip.shrink.zip"},
    {"defacto2/PKZ80B1.ZIP", "defacto2/PKZ80A1.ZIP"},
    {"defacto2/PKZ80B2.ZIP", "defacto2/PKZ80A1.ZIP"},
    {"defacto2/PKZ80B3.ZIP", "defacto2/PKZ80A1.ZIP"},
    {"defacto2/PKZ80B4.ZIP", "defacto2/PKZ80A1.ZIP"},
    {"defacto2-archive/HWREDUCE.ZIP", "defacto2-archive/HWSHRINK.ZIP"},
};

} // namespace mx::test

#include "tests/support/DecodeHarness.h"

namespace mx::test {

// The request that decodes a read entry as the driver would hand it over (an
// encrypted entry is not supported here).
DecodeRequest RequestFor(const LegacyZipEntry& entry);

// Path of a file below the shared folder of real archives, in host form.
std::string SharedFixture(const std::string& relative);

} // namespace mx::test
