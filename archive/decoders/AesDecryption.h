#pragma once
// WinZip's AES encryption (AE-1 and AE-2), decryption side. The entry's data
// is a salt, a two-byte password check value, the encrypted data and a
// ten-byte authentication code. The keys come from the password by PBKDF2
// (HMAC-SHA1, 1000 rounds); the data is AES in counter mode with a
// little-endian counter from 1, and the code is the first ten bytes of an
// HMAC-SHA1 of the encrypted data. The cryptography is the system's
// (platform/Crypto.h): only the mode and the framing are ours.
#include <cstdint>
#include <string>
#include <vector>

#include "archive/decoders/DecoderIO.h"
#include "platform/Crypto.h"

namespace mx::archive {

inline constexpr std::uint16_t kAesMethod = 99;
inline constexpr std::uint16_t kAesExtraId = 0x9901;
inline constexpr int kAesCheckSize = 2;
inline constexpr int kAesCodeSize = 10;

// What an entry's 0x9901 extra field says; Strength 0 where it has none.
struct AesField {
    std::uint16_t Version = 0; // 1: AE-1, the CRC kept; 2: AE-2, the CRC left out
    std::uint8_t Strength = 0; // 1, 2, 3: AES-128, AES-192, AES-256
    std::uint16_t Method = 0;  // the compression method of the decrypted data
    bool Valid() const { return Strength >= 1 && Strength <= 3; }
    int KeyLength() const { return 8 + 8 * Strength; }
    int SaltLength() const { return KeyLength() / 2; }
    // The bytes before the encrypted data, and after it.
    int HeaderLength() const { return SaltLength() + kAesCheckSize; }
    // AE-2 leaves the CRC out, as its authentication code covers the data.
    bool ChecksCrc() const { return Version != 2; }
    int Bits() const { return 64 + 64 * Strength; }
};
// The field's data as FindExtraField gives it.
AesField ParseAesField(const std::string& data);

// The keys a password gives an entry: the encryption key, then the
// authentication key, each KeyLength() bytes.
struct AesKeys {
    std::uint8_t Strength = 0; // 0: not an AES entry
    std::uint8_t Bytes[64] = {};
};

enum class AesCheck { Fits, WrongPassword, Unavailable };
// Whether password gives the check value stored after the salt; keys are
// then ready for the data.
AesCheck CheckAesPassword(const std::string& password, const AesField& field, const std::uint8_t* salt,
                          const std::uint8_t check[kAesCheckSize], AesKeys& keys);

// Decrypts an entry's data in the order it is read, authenticating it.
class AesDecryption : public DataCipher {
public:
    // False when the system cannot take the keys.
    bool Start(const AesKeys& keys);
    // Raises DecodeError(failCipherUnavailable) when the system fails.
    void Decrypt(std::uint8_t* data, std::size_t count) override;
    // Authenticates data the decoder never read (past its end of stream).
    bool Authenticate(const std::uint8_t* data, std::size_t count);
    // Whether what was given so far is what code was made from.
    bool Authentic(const std::uint8_t code[kAesCodeSize]);

private:
    platform::crypto::AesBlocks aes_;
    platform::crypto::HmacSha1 mac_;
    std::uint64_t counter_ = 0;         // the last block's counter
    std::vector<std::uint8_t> blocks_;  // counters, then their key stream
    std::size_t used_ = 0, filled_ = 0; // key stream bytes used and made
};

} // namespace mx::archive
