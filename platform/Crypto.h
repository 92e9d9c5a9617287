#pragma once
// The cryptography an archive's encryption needs, from the system: Windows'
// CNG, OpenSSL's libcrypto elsewhere. Nothing here is written by hand; what a
// format builds on top (a counter mode, which bytes are authenticated) is its
// reader's business.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace mx::platform::crypto {

// PBKDF2 with HMAC-SHA1: length bytes of key from a password and a salt.
// False when the system cannot do it.
bool DerivePbkdf2Sha1(const std::string& password, const std::uint8_t* salt, std::size_t saltLength,
                      std::uint32_t iterations, std::uint8_t* out, std::size_t length);

// AES encryption of whole 16-byte blocks, each on its own (ECB), as a
// counter mode needs it.
class AesBlocks {
public:
    AesBlocks();
    ~AesBlocks();
    AesBlocks(const AesBlocks&) = delete;
    AesBlocks& operator=(const AesBlocks&) = delete;
    // key: 16, 24 or 32 bytes. False when the system cannot use it.
    bool SetKey(const std::uint8_t* key, std::size_t length);
    // Encrypts blocks 16-byte blocks from in to out; false when it failed.
    bool Encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// HMAC-SHA1 over data given in parts.
class HmacSha1 {
public:
    static constexpr std::size_t kSize = 20;
    HmacSha1();
    ~HmacSha1();
    HmacSha1(const HmacSha1&) = delete;
    HmacSha1& operator=(const HmacSha1&) = delete;
    bool Start(const std::uint8_t* key, std::size_t length);
    bool Add(const std::uint8_t* data, std::size_t length);
    bool Finish(std::uint8_t out[kSize]);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace mx::platform::crypto
