// OpenSSL's libcrypto: Debian's, kept and audited far beyond what we could do.
#include "platform/Crypto.h"

#include <algorithm>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

namespace mx::platform::crypto {

// Returns true only when OpenSSL reports success; the lengths and the iteration count are narrowed
// to int for the call.
bool DerivePbkdf2Sha1(const std::string& password, const std::uint8_t* salt, std::size_t saltLength,
                      std::uint32_t iterations, std::uint8_t* out, std::size_t length) {
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, static_cast<int>(saltLength),
                             static_cast<int>(iterations), EVP_sha1(), static_cast<int>(length), out) == 1;
}

struct AesBlocks::State {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    ~State() { EVP_CIPHER_CTX_free(context); }
};

AesBlocks::AesBlocks() : state_(std::make_unique<State>()) {}
AesBlocks::~AesBlocks() = default;

bool AesBlocks::SetKey(const std::uint8_t* key, std::size_t length) {
    // The key length picks the variant: 16, 24 or 32 bytes give AES-128, AES-192 or AES-256, and
    // any other length, or a context OpenSSL could not allocate, gives false.
    const EVP_CIPHER* cipher = length == 16   ? EVP_aes_128_ecb()
                               : length == 24 ? EVP_aes_192_ecb()
                               : length == 32 ? EVP_aes_256_ecb()
                                              : nullptr;
    if (cipher == nullptr || state_->context == nullptr) return false;
    if (EVP_EncryptInit_ex(state_->context, cipher, nullptr, key, nullptr) != 1) return false;
    // With ECB and padding off, each call to Encrypt is a plain block-by-block transform: 16 bytes
    // in give 16 bytes out, and nothing is held back.
    return EVP_CIPHER_CTX_set_padding(state_->context, 0) == 1;
}

// in and out hold blocks × 16 bytes, and SetKey must have succeeded first; a part that writes
// fewer bytes than it was given counts as failure.
bool AesBlocks::Encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) {
    // EVP takes an int length: a large run goes in parts.
    constexpr std::size_t kPart = 1 << 20;
    for (std::size_t done = 0; done < blocks;) {
        // A part is at most 2^20 blocks (16 MiB); for example, 3,000,000 blocks go as 1,048,576,
        // 1,048,576 and 902,848.
        const std::size_t n = std::min(blocks - done, kPart);
        int written = 0;
        if (EVP_EncryptUpdate(state_->context, out + 16 * done, &written, in + 16 * done, static_cast<int>(16 * n)) !=
                1 ||
            written != static_cast<int>(16 * n))
            return false;
        done += n;
    }
    return true;
}

struct HmacSha1::State {
    // The HMAC algorithm is fetched once per object; when that fetch fails, Start returns false.
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_MAC_CTX* context = nullptr;
    ~State() {
        EVP_MAC_CTX_free(context);
        EVP_MAC_free(mac);
    }
};

HmacSha1::HmacSha1() : state_(std::make_unique<State>()) {}
HmacSha1::~HmacSha1() = default;

// Start may be called again to begin a new MAC with another key, because the old context is freed
// and a fresh one made; until a Start has made a context, Add and Finish return false.
bool HmacSha1::Start(const std::uint8_t* key, std::size_t length) {
    if (state_->mac == nullptr) return false;
    EVP_MAC_CTX_free(state_->context);
    state_->context = EVP_MAC_CTX_new(state_->mac);
    if (state_->context == nullptr) return false;
    char digest[] = "SHA1";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                 OSSL_PARAM_construct_end()};
    return EVP_MAC_init(state_->context, key, length, params) == 1;
}

bool HmacSha1::Add(const std::uint8_t* data, std::size_t length) {
    return state_->context != nullptr && EVP_MAC_update(state_->context, data, length) == 1;
}

// Succeeds only when exactly kSize bytes were produced.
bool HmacSha1::Finish(std::uint8_t out[kSize]) {
    std::size_t written = 0;
    return state_->context != nullptr && EVP_MAC_final(state_->context, out, &written, kSize) == 1 && written == kSize;
}

} // namespace mx::platform::crypto
