#pragma once
// Reading an archive's central directory for listing, without extracting.
#include <cstdint>
#include <string>
#include <vector>

namespace mx::archive {

class TUnZIP;

struct ZipDirectoryEntry {
    std::string name; // converted to the ANSI code page, "\" as separator
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    std::uint32_t dosDateTime = 0;
    std::uint32_t crc = 0;
    std::uint32_t packedSize = 0;
    std::uint32_t unpackedSize = 0;
    std::uint32_t externalAttr = 0;
    bool IsFolder() const { return (externalAttr & 0x10) != 0; }
    bool IsEncrypted() const { return (flags & 1) != 0; }
};

// Lists the entries of the component's archive that its FileSpec selects,
// folders included, in directory order. Returns 0, or the message id of the
// reason the archive could not be read (as a run would report it).
std::int32_t ReadZipDirectory(TUnZIP& z, std::vector<ZipDirectoryEntry>& entries);

} // namespace mx::archive
