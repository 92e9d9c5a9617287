#pragma once
// Listing an archive's entries without extracting, through the same reader,
// the same end record and the same selection as a run.
#include <cstdint>
#include <string>
#include <vector>

namespace mx::archive {

class TUnZIP;

struct ListedEntry {
    std::string name; // what a run would write: the local header's name, converted
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    std::uint32_t dosDateTime = 0;
    std::uint32_t crc = 0;
    std::uint64_t packedSize = 0; // Zip64 values where the classic fields are full
    std::uint64_t unpackedSize = 0;
    std::uint32_t externalAttr = 0;
    bool localHeaderFound = true; // false: a run would skip the entry
    bool IsFolder() const { return (externalAttr & 0x10) != 0 || (!name.empty() && name.back() == '\\'); }
    bool IsEncrypted() const { return (flags & 1) != 0; }
};

// Lists the entries of the component's archive that its FileSpec selects,
// folders included, in directory order. Returns 0, or the message id of the
// reason the archive could not be read (as a run would report it).
std::int32_t ListZipEntries(TUnZIP& z, std::vector<ListedEntry>& entries);

} // namespace mx::archive
