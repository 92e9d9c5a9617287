#pragma once
// Traditional PKWARE encryption, decryption side: three keys driven by the CRC
// step, a key-stream byte, and the 12-byte header check that tests a password
// before any data is decoded.
#include <cstdint>
#include <string>

namespace mx::archive {

struct ZipKeys {
    std::uint32_t Key0 = 0;
    std::uint32_t Key1 = 0;
    std::uint32_t Key2 = 0;

    void InitKeys(const std::string& password);
    void UpdateKeys(std::uint8_t plain);
    std::uint8_t DecryptByte() const {
        std::uint32_t t = (Key2 & 0xFFFF) | 2;
        return static_cast<std::uint8_t>((t * (t ^ 1)) >> 8);
    }
    // Decrypts in place, advancing the keys with each plain byte.
    void DecryptBuffer(std::uint8_t* data, std::size_t count);
};

inline constexpr int kEncryptionHeaderSize = 12;

// work: 24 bytes; its second half holds the encryption header as read and stays
// untouched, the first half receives the decrypted header. Returns whether the
// password fits; the keys are then ready for the data (an empty password fails
// without touching them).
bool CheckPassword(ZipKeys& keys, std::uint8_t work[24], int headerLength, std::uint16_t flags, std::uint32_t crc,
                   std::uint32_t dosDateTime, const std::string& password);

} // namespace mx::archive
