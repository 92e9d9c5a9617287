#pragma once
// Field access to the three ZIP records the component reads, little-endian,
// at the offsets PKWARE's format gives them.
#include <cstddef>
#include <cstdint>

namespace mx::archive {

inline std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline constexpr std::uint32_t kCentralHeaderSignature = 0x02014B50;
inline constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;
inline constexpr std::uint32_t kEndRecordSignature = 0x06054B50;
inline constexpr std::uint32_t kZip64EndRecordSignature = 0x06064B50;
inline constexpr std::uint32_t kZip64LocatorSignature = 0x07064B50;
inline constexpr std::uint16_t kZip64ExtraId = 0x0001;
// A classic field that holds this value has its real value in a Zip64 record.
inline constexpr std::uint32_t kZip64Marker32 = 0xFFFFFFFF;
inline constexpr std::uint16_t kZip64Marker16 = 0xFFFF;
// Some archivers of old wrote this in place of the local header's signature.
inline constexpr std::uint32_t kLocalSignatureAlt = 0x50000000;

inline constexpr std::size_t kCentralHeaderSize = 46;
inline constexpr std::size_t kLocalHeaderSize = 30;
inline constexpr std::size_t kEndRecordSize = 22;
inline constexpr std::size_t kZip64LocatorSize = 20;
inline constexpr std::size_t kZip64EndRecordSize = 56;

inline std::uint64_t Le64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(Le32(p)) | (static_cast<std::uint64_t>(Le32(p + 4)) << 32);
}

// The 46-byte central directory header.
struct CentralHeaderView {
    const std::uint8_t* h;
    std::uint32_t Signature() const { return Le32(h); }
    // The system the entry was made on: the high byte of "version made by".
    std::uint8_t MadeOnSystem() const { return h[5]; }
    std::uint16_t Flags() const { return Le16(h + 8); }
    std::uint16_t Method() const { return Le16(h + 10); }
    std::uint32_t DosDateTime() const { return Le32(h + 12); }
    std::uint32_t Crc() const { return Le32(h + 16); }
    std::uint32_t PackedSize() const { return Le32(h + 20); }
    std::uint32_t UnpackedSize() const { return Le32(h + 24); }
    std::uint16_t NameLength() const { return Le16(h + 28); }
    std::uint16_t ExtraLength() const { return Le16(h + 30); }
    std::uint16_t CommentLength() const { return Le16(h + 32); }
    std::uint32_t ExternalAttr() const { return Le32(h + 38); }
    std::uint32_t LocalOffset() const { return Le32(h + 42); }
    // Folders and volume labels are listed but never extracted.
    bool IsFolderOrLabel() const { return (ExternalAttr() & 0x18) != 0; }
};

// The 30-byte local file header.
struct LocalHeaderView {
    const std::uint8_t* h;
    std::uint32_t Signature() const { return Le32(h); }
    std::uint16_t Flags() const { return Le16(h + 6); }
    std::uint16_t Method() const { return Le16(h + 8); }
    std::uint32_t DosDateTime() const { return Le32(h + 10); }
    std::uint32_t Crc() const { return Le32(h + 14); }
    std::uint16_t NameLength() const { return Le16(h + 26); }
    std::uint16_t ExtraLength() const { return Le16(h + 28); }
};

// The 22-byte end-of-central-directory record.
struct EndRecordView {
    const std::uint8_t* h;
    std::uint32_t Signature() const { return Le32(h); }
    std::uint16_t EntryCount() const { return Le16(h + 10); }
    std::uint32_t DirectorySize() const { return Le32(h + 12); }
    std::uint32_t DirectoryOffset() const { return Le32(h + 16); }
};

} // namespace mx::archive
