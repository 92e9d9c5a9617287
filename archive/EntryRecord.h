#pragma once
// What the run keeps of each selected entry, filled from its central directory
// header. The layout is fixed (22 bytes, no padding) because the file list
// stores copies of exactly RecordSize bytes.
#include <cstdint>

namespace mx::archive {

#pragma pack(push, 1)
struct TEntryRecord {
    std::uint16_t Flags;  // bit 0: encrypted; bits 1 and 2: the Explode variant
    std::uint32_t Method; // widened from the stored 16 bits
    std::int32_t LocalOffset;
    std::int32_t PackedSize; // includes the 12-byte encryption header
    std::int32_t UnpackedSize;
    std::uint32_t ExternalAttr;
};
#pragma pack(pop)

static_assert(sizeof(TEntryRecord) == 22, "TEntryRecord must stay a packed 22-byte record");

} // namespace mx::archive
