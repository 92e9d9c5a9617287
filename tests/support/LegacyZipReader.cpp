/*
 * Finds the end record, walks the central directory it points to, and follows each central header
 * to its local header to cut out the entry's packed bytes. Every field is read through Le, so a
 * record running past the buffer throws std::runtime_error. The remaining helpers read or probe
 * host files, turn an entry into a DecodeRequest, and build paths below the shared fixtures.
 */
#include "tests/support/LegacyZipReader.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "archive/zip/ZipRecords.h"

namespace mx::test {

namespace {

// Reads a little-endian field of 1 to 4 bytes by folding from the highest byte down: bytes 01 02
// at at give 0x0201.
std::uint32_t Le(const std::string& s, std::size_t at, int bytes) {
    if (at + static_cast<std::size_t>(bytes) > s.size()) throw std::runtime_error("zip: field beyond the end");
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

} // namespace

std::vector<LegacyZipEntry> ReadLegacyZip(const std::string& zip) {
    if (zip.size() < 22) throw std::runtime_error("zip: too short");
    // 22 bytes is an end record with no comment, so the search starts at the last place a whole
    // record fits and steps back one byte at a time. It gives up at offset 0, or once the
    // candidate lies more than 22 + 65535 bytes from the end.
    std::size_t end = zip.size() - 22;
    // The end record sits in front of a comment of up to 65535 bytes.
    while (Le(zip, end, 4) != archive::kEndRecordSignature) {
        if (end == 0 || zip.size() - end > 22 + 65535) throw std::runtime_error("zip: no end record");
        --end;
    }
    std::uint32_t count = Le(zip, end + 10, 2);
    std::size_t at = Le(zip, end + 16, 4);
    std::vector<LegacyZipEntry> entries;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (Le(zip, at, 4) != archive::kCentralHeaderSignature) throw std::runtime_error("zip: bad central header");
        LegacyZipEntry e;
        e.flags = static_cast<std::uint16_t>(Le(zip, at + 8, 2));
        e.method = static_cast<std::uint16_t>(Le(zip, at + 10, 2));
        e.crc = Le(zip, at + 16, 4);
        e.packedSize = Le(zip, at + 20, 4);
        e.unpackedSize = Le(zip, at + 24, 4);
        std::uint32_t nameLength = Le(zip, at + 28, 2);
        std::uint32_t extraLength = Le(zip, at + 30, 2);
        std::uint32_t commentLength = Le(zip, at + 32, 2);
        std::size_t local = Le(zip, at + 42, 4);
        e.name = zip.substr(at + 46, nameLength);
        if (Le(zip, local, 4) != archive::kLocalHeaderSignature) throw std::runtime_error("zip: bad local header");
        // Data starts after the local header's own 30 bytes, name and extra field, whose lengths
        // can differ from the central header's; the sizes still come from the central header.
        std::size_t data = local + 30 + Le(zip, local + 26, 2) + Le(zip, local + 28, 2);
        if (data + e.packedSize > zip.size()) throw std::runtime_error("zip: data beyond the end");
        e.packed = zip.substr(data, e.packedSize);
        entries.push_back(std::move(e));
        at += 46 + nameLength + extraLength + commentLength;
    }
    return entries;
}

std::string ReadHostFile(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + hostPath);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// True when the file opens for reading, so an existing file that cannot be opened also counts as
// absent.
bool HostFileExists(const std::string& hostPath) { return std::ifstream(hostPath, std::ios::binary).good(); }

} // namespace mx::test

namespace mx::test {

DecodeRequest RequestFor(const LegacyZipEntry& entry) {
    DecodeRequest r;
    r.method = entry.method;
    r.flags = entry.flags;
    r.packed = entry.packed;
    r.unpackedSize = static_cast<std::int32_t>(entry.unpackedSize);
    return r;
}

std::string SharedFixture(const std::string& relative) {
    return std::string(MX_SHARED_DIR) + "/fixtures/real/" + relative;
}

} // namespace mx::test
