#include "archive/decoders/Decryption.h"

#include "archive/decoders/Crc32.h"

namespace mx::archive {

void ZipKeys::InitKeys(const std::string& password) {
    Key0 = 0x12345678u;
    Key1 = 0x23456789u;
    Key2 = 0x34567890u;
    for (char c : password)
        UpdateKeys(static_cast<std::uint8_t>(c));
}

void ZipKeys::UpdateKeys(std::uint8_t plain) {
    Key0 = Crc32Byte(plain, Key0);
    Key1 = (Key1 + (Key0 & 0xFF)) * 134775813u + 1u;
    Key2 = Crc32Byte(static_cast<std::uint8_t>(Key1 >> 24), Key2);
}

void ZipKeys::DecryptBuffer(std::uint8_t* data, std::size_t count) {
    // Kept in locals so the loop runs in registers.
    std::uint32_t k0 = Key0, k1 = Key1, k2 = Key2;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t t = (k2 & 0xFFFF) | 2;
        std::uint8_t p = static_cast<std::uint8_t>(data[i] ^ static_cast<std::uint8_t>((t * (t ^ 1)) >> 8));
        data[i] = p;
        k0 = Crc32Byte(p, k0);
        k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1u;
        k2 = Crc32Byte(static_cast<std::uint8_t>(k1 >> 24), k2);
    }
    Key0 = k0;
    Key1 = k1;
    Key2 = k2;
}

bool CheckPassword(ZipKeys& keys, std::uint8_t work[24], int headerLength, std::uint16_t flags, std::uint32_t crc,
                   std::uint32_t dosDateTime, const std::string& password) {
    if (password.empty()) return false;
    keys.InitKeys(password);
    for (int i = 0; i < headerLength; ++i) {
        std::uint8_t c = static_cast<std::uint8_t>(work[headerLength + i] ^ keys.DecryptByte());
        keys.UpdateKeys(c);
        work[i] = c;
    }
    std::uint8_t check = work[headerLength - 1];
    // With a data descriptor (flag bit 3) the CRC is not known when the header is
    // written, so the high byte of the DOS time serves instead.
    if (flags & 0x08) return check == static_cast<std::uint8_t>((dosDateTime >> 8) & 0xFF);
    return check == static_cast<std::uint8_t>(crc >> 24);
}

} // namespace mx::archive
