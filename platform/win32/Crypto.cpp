// Windows' CNG (bcrypt.dll, a system library since Vista): the programs carry
// no cryptography of their own.
#include "platform/Crypto.h"

// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

namespace mx::platform::crypto {

namespace {

// NTSTATUS is signed: success and informational codes are non-negative, and warnings and errors
// are negative.
bool Succeeded(NTSTATUS status) { return status >= 0; }

// The providers are opened once for the process (a thread-safe static) and
// never closed: opening one costs more than an entry's work.
BCRYPT_ALG_HANDLE HmacProvider() {
    // The lambda runs once, on the first call. A failed open caches nullptr, so every later call
    // fails at once without retrying.
    static const BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE h = nullptr;
        // The HMAC flag makes hash objects from this provider keyed, as HmacSha1 and PBKDF2 need.
        if (!Succeeded(BCryptOpenAlgorithmProvider(&h, BCRYPT_SHA1_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG)))
            h = nullptr;
        return h;
    }();
    return provider;
}

BCRYPT_ALG_HANDLE AesEcbProvider() {
    static const BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE h = nullptr;
        if (!Succeeded(BCryptOpenAlgorithmProvider(&h, BCRYPT_AES_ALGORITHM, nullptr, 0))) return BCRYPT_ALG_HANDLE{};
        // ECB encrypts each 16-byte block on its own with no IV, which matches the null IV that
        // Encrypt passes. sizeof of the wide literal includes its terminating null.
        if (!Succeeded(BCryptSetProperty(h, BCRYPT_CHAINING_MODE,
                                         reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_ECB)),
                                         sizeof BCRYPT_CHAIN_MODE_ECB, 0))) {
            BCryptCloseAlgorithmProvider(h, 0);
            return BCRYPT_ALG_HANDLE{};
        }
        return h;
    }();
    return provider;
}

} // namespace

bool DerivePbkdf2Sha1(const std::string& password, const std::uint8_t* salt, std::size_t saltLength,
                      std::uint32_t iterations, std::uint8_t* out, std::size_t length) {
    BCRYPT_ALG_HANDLE provider = HmacProvider();
    if (provider == nullptr) return false;
    // CNG takes non-const pointers, hence the const_casts. Sizes are narrowed to ULONG.
    return Succeeded(BCryptDeriveKeyPBKDF2(
        provider, reinterpret_cast<PUCHAR>(const_cast<char*>(password.data())), static_cast<ULONG>(password.size()),
        const_cast<PUCHAR>(salt), static_cast<ULONG>(saltLength), iterations, out, static_cast<ULONG>(length), 0));
}

struct AesBlocks::State {
    BCRYPT_KEY_HANDLE key = nullptr;
    ~State() {
        if (key != nullptr) BCryptDestroyKey(key);
    }
};

AesBlocks::AesBlocks() : state_(std::make_unique<State>()) {}
AesBlocks::~AesBlocks() = default;

bool AesBlocks::SetKey(const std::uint8_t* key, std::size_t length) {
    BCRYPT_ALG_HANDLE provider = AesEcbProvider();
    // Only 16-, 24- or 32-byte AES keys are accepted. A bad length is rejected before the old key
    // is touched, so the previous key stays usable.
    if (provider == nullptr || (length != 16 && length != 24 && length != 32)) return false;
    if (state_->key != nullptr) BCryptDestroyKey(state_->key);
    // If key generation fails, key stays nullptr, so Encrypt returns false until a later SetKey
    // succeeds.
    state_->key = nullptr;
    return Succeeded(BCryptGenerateSymmetricKey(provider, &state_->key, nullptr, 0, const_cast<PUCHAR>(key),
                                                static_cast<ULONG>(length), 0));
}

bool AesBlocks::Encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) {
    if (state_->key == nullptr) return false;
    ULONG written = 0;
    // blocks counts 16-byte blocks, so in and out must each hold 16 * blocks bytes. No padding is
    // asked for, and success also requires that every byte was written.
    const ULONG bytes = static_cast<ULONG>(16 * blocks);
    return Succeeded(BCryptEncrypt(state_->key, const_cast<PUCHAR>(in), bytes, nullptr, nullptr, 0, out, bytes,
                                   &written, 0)) &&
           written == bytes;
}

struct HmacSha1::State {
    BCRYPT_HASH_HANDLE hash = nullptr;
    ~State() {
        if (hash != nullptr) BCryptDestroyHash(hash);
    }
};

HmacSha1::HmacSha1() : state_(std::make_unique<State>()) {}
HmacSha1::~HmacSha1() = default;

bool HmacSha1::Start(const std::uint8_t* key, std::size_t length) {
    BCRYPT_ALG_HANDLE provider = HmacProvider();
    if (provider == nullptr) return false;
    // Any earlier hash is discarded, so one object can run many MACs in turn: Start, then Add any
    // number of times, then Finish.
    if (state_->hash != nullptr) BCryptDestroyHash(state_->hash);
    state_->hash = nullptr;
    return Succeeded(
        BCryptCreateHash(provider, &state_->hash, nullptr, 0, const_cast<PUCHAR>(key), static_cast<ULONG>(length), 0));
}

bool HmacSha1::Add(const std::uint8_t* data, std::size_t length) {
    return state_->hash != nullptr &&
           Succeeded(BCryptHashData(state_->hash, const_cast<PUCHAR>(data), static_cast<ULONG>(length), 0));
}

// out receives kSize bytes. After finishing, the hash takes no more data until Start makes a new
// one.
bool HmacSha1::Finish(std::uint8_t out[kSize]) {
    return state_->hash != nullptr && Succeeded(BCryptFinishHash(state_->hash, out, kSize, 0));
}

} // namespace mx::platform::crypto
