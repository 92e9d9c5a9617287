#pragma once
// Builds ZIP archives in memory for tests: every field can be set, so a damaged
// archive is a good one with one named field changed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mx::test {

struct ZipEntrySpec {
    std::string name;
    std::string data;                       // the file's contents
    std::uint16_t method = 0;               // 0 stores data; otherwise packed is written as it is
    std::string packed;                     // packed bytes for method != 0
    std::uint16_t flags = 0;                // bit 0 is set automatically when password is given
    std::uint32_t dosDateTime = 0x2B6A6A16; // 2001-11-10 13:16:44
    std::uint32_t externalAttr = 0x20;
    std::string password;             // encrypts the entry traditionally
    std::string extra;                // extra field (local and central)
    std::string comment;              // entry comment (central only)
    std::optional<std::uint32_t> crc; // overrides the computed CRC
    std::optional<std::string> localName;
    std::uint32_t localSignature = 0x04034B50;
    bool dataDescriptor = false; // sets flag bit 3 and appends a descriptor
};

struct ZipLayout {
    std::string prefix;           // bytes before the archive (a self-extractor stub)
    bool offsetsRelative = false; // offsets counted from the end of the prefix
    std::string comment;          // archive comment
};

// The archive and, for inspection, where each local header landed (file offsets).
struct BuiltZip {
    std::string bytes;
    std::vector<std::uint32_t> localOffsets;
    std::uint32_t centralOffset = 0; // file offset of the central directory
};

BuiltZip BuildZip(const std::vector<ZipEntrySpec>& entries, const ZipLayout& layout = {});

std::uint32_t Crc32Of(const std::string& data);
void PutLe16(std::string& s, std::size_t at, std::uint16_t v);
void PutLe32(std::string& s, std::size_t at, std::uint32_t v);

} // namespace mx::test
