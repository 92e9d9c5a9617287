#pragma once
// Builds ZIP archives in memory for the tests and the test-time tools: every
// field can be set, so a damaged archive is a good one with one named field
// changed. The record signatures are the component's own.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/zip/ZipRecords.h"

namespace mx::zipbuilder {

struct ZipEntrySpec {
    std::string name;
    std::string data;                              // the file's contents
    std::uint16_t method = 0;                      // 0 stores data; otherwise packed is written as it is
    std::string packed;                            // packed bytes for method != 0
    std::uint16_t flags = 0;                       // bit 0 is set automatically when password is given
    std::uint16_t versionNeeded = 20;              // the version needed to extract, in the local and central headers
    std::uint32_t dosDateTime = 0x2B6A6A16;        // 2001-11-10 13:16:44
    std::optional<std::uint32_t> localDosDateTime; // the local header's, where it differs (streaming writers leave 0)
    std::uint32_t externalAttr = 0x20;
    std::uint16_t madeBy = 20;                    // "version made by": the system (high byte) and version
    std::string password;                         // encrypts the entry traditionally
    std::string encryptionFiller = "0123456789a"; // the encryption header's first 11 bytes
    std::string extra;                            // extra field (local, and central unless centralExtra is set)
    std::optional<std::string> centralExtra;      // the central header's extra field, where it differs
    std::string comment;                          // entry comment (central only)
    std::optional<std::uint32_t> crc;             // overrides the computed CRC
    std::optional<std::string> localName;
    std::uint32_t localSignature = archive::kLocalHeaderSignature;
    bool dataDescriptor = false; // sets flag bit 3 and appends a descriptor
    // WinZip AES in place of the traditional encryption (with password): 1,
    // 2 or 3 for 128, 192 or 256 bits. The entry is then stored as method 99
    // with its AES field naming method; version 2 (AE-2) leaves the CRC out.
    std::uint8_t aesStrength = 0;
    std::uint16_t aesVersion = 2;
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

// The system numbers of "version made by" (its high byte) the tests use.
inline constexpr std::uint16_t kMadeOnDos = 0x0014, kMadeOnUnix = 0x031E, kMadeOnNtfs = 0x0A14;
// An entry made on Unix with this mode (file type and permission bits).
inline ZipEntrySpec UnixEntry(const std::string& name, const std::string& data, std::uint32_t mode) {
    return {.name = name, .data = data, .externalAttr = mode << 16, .madeBy = kMadeOnUnix};
}

// The plainest entry: name and contents, stored.
inline ZipEntrySpec Stored(const std::string& name, const std::string& data) { return {.name = name, .data = data}; }

// Info-ZIP's Unix time field (0x5455): the flags, then the times they
// announce in order (a central header's holds only the first).
std::string UnixTimeField(std::uint8_t flags, const std::vector<std::uint32_t>& times);
// The NTFS field (0x000A) with its times attribute (tag 1): 100-ns steps since 1601.
std::string NtfsTimeField(std::uint64_t modified, std::uint64_t accessed, std::uint64_t created);
// A moment given in seconds since 1970 as the NTFS field counts it.
inline std::uint64_t NtfsTimeOf(std::int64_t seconds, std::uint32_t hundredNanoseconds = 0) {
    return static_cast<std::uint64_t>(seconds + 11644473600LL) * 10000000ULL + hundredNanoseconds;
}

std::uint32_t Crc32Of(const std::string& data);
void PutLe16(std::string& s, std::size_t at, std::uint16_t v);
void PutLe32(std::string& s, std::size_t at, std::uint32_t v);
// A value's bytes as an archive stores it, least significant first.
std::string Le16(std::uint16_t v);
std::string Le32(std::uint32_t v);
std::string Le64(std::uint64_t v);
// A record signature as its four bytes stand in an archive.
std::string SignatureBytes(std::uint32_t signature);

} // namespace mx::zipbuilder
