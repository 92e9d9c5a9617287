/*
 * Decrypts WinZip AES entries: ParseAesField reads the extra field, CheckAesPassword derives keys
 * from the password and salt and tests the stored check value, and AesDecryption uses those keys.
 * Start must come first; Decrypt then XORs counter-mode key stream into the data while feeding the
 * stored bytes to the HMAC, and Authentic finishes that HMAC against the stored code. The key
 * stream is carried between Decrypt calls through used_ and filled_.
 */
#include "archive/decoders/AesDecryption.h"

#include <algorithm>
#include <cstring>

namespace mx::archive {

namespace {

// Little-endian 16-bit value at at; at + 1 must lie inside s.
std::uint16_t Le16At(const std::string& s, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[at]) | static_cast<std::uint8_t>(s[at + 1]) << 8);
}

constexpr std::uint32_t kRounds = 1000;
constexpr std::size_t kBlock = 16;
// Key stream made at a time: a read's whole chunk, in one call to the system.
constexpr std::size_t kStreamBlocks = DecoderIO::kBufferSize / kBlock;

} // namespace

AesField ParseAesField(const std::string& data) {
    AesField field;
    // Version, the vendor "AE", strength, method.
    if (data.size() < 7 || data[2] != 'A' || data[3] != 'E') return field;
    field.Version = Le16At(data, 0);
    field.Strength = static_cast<std::uint8_t>(data[4]);
    field.Method = Le16At(data, 5);
    // Anything unusable returns a default field, whose Strength 0 makes Valid() false.
    if (!field.Valid() || (field.Version != 1 && field.Version != 2)) return AesField{};
    return field;
}

AesCheck CheckAesPassword(const std::string& password, const AesField& field, const std::uint8_t* salt,
                          const std::uint8_t check[kAesCheckSize], AesKeys& keys) {
    if (!field.Valid() || password.empty()) return AesCheck::WrongPassword;
    const std::size_t keyLength = static_cast<std::size_t>(field.KeyLength());
    // Sized for AES-256: 32 + 32 + 2 = 66 bytes; AES-128 uses 16 + 16 + 2 = 34 of them, with an
    // 8-byte salt.
    std::uint8_t derived[2 * 32 + kAesCheckSize];
    const std::size_t length = 2 * keyLength + kAesCheckSize;
    if (!platform::crypto::DerivePbkdf2Sha1(password, salt, static_cast<std::size_t>(field.SaltLength()), kRounds,
                                            derived, length))
        return AesCheck::Unavailable;
    // The check value is the last two derived bytes; keys are filled in only on a match.
    if (std::memcmp(derived + 2 * keyLength, check, kAesCheckSize) != 0) return AesCheck::WrongPassword;
    keys.Strength = field.Strength;
    std::memcpy(keys.Bytes, derived, 2 * keyLength);
    return AesCheck::Fits;
}

bool AesDecryption::Start(const AesKeys& keys) {
    const AesField field{.Strength = keys.Strength};
    if (!field.Valid()) return false;
    const std::size_t keyLength = static_cast<std::size_t>(field.KeyLength());
    // Counters are incremented before use, so the first block gets 1.
    counter_ = 0;
    used_ = filled_ = 0;
    blocks_.assign(2 * kStreamBlocks * kBlock, 0);
    return aes_.SetKey(keys.Bytes, keyLength) && mac_.Start(keys.Bytes + keyLength, keyLength);
}

void AesDecryption::Decrypt(std::uint8_t* data, std::size_t count) {
    // The code covers the data as stored: it is fed before decrypting.
    if (!mac_.Add(data, count)) throw DecodeError(failCipherUnavailable);
    std::uint8_t* counters = blocks_.data();
    std::uint8_t* stream = counters + kStreamBlocks * kBlock;
    for (std::size_t done = 0; done < count;) {
        if (used_ == filled_) {
            // Rounds up to whole blocks, capped at one buffer: 20 bytes left make 2 blocks (32
            // bytes), and the 12 unused stream bytes serve the next call.
            const std::size_t blocks = std::min(kStreamBlocks, (count - done + kBlock - 1) / kBlock);
            std::memset(counters, 0, blocks * kBlock);
            for (std::size_t b = 0; b < blocks; ++b) {
                ++counter_;
                // The counter fills the block's low 8 bytes little-endian; the memset has zeroed
                // the high 8.
                for (int i = 0; i < 8; ++i)
                    counters[b * kBlock + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(counter_ >> (8 * i));
            }
            if (!aes_.Encrypt(counters, stream, blocks)) throw DecodeError(failCipherUnavailable);
            used_ = 0;
            filled_ = blocks * kBlock;
        }
        const std::size_t n = std::min(count - done, filled_ - used_);
        for (std::size_t i = 0; i < n; ++i)
            data[done + i] ^= stream[used_ + i];
        used_ += n;
        done += n;
    }
}

bool AesDecryption::Authenticate(const std::uint8_t* data, std::size_t count) { return mac_.Add(data, count); }

bool AesDecryption::Authentic(const std::uint8_t code[kAesCodeSize]) {
    std::uint8_t full[platform::crypto::HmacSha1::kSize];
    // Only the first kAesCodeSize bytes of the full HMAC are compared.
    if (!mac_.Finish(full)) return false;
    // Compared in full whatever differs first: the time tells nothing.
    std::uint8_t differs = 0;
    for (int i = 0; i < kAesCodeSize; ++i)
        differs |= static_cast<std::uint8_t>(full[i] ^ code[i]);
    return differs == 0;
}

} // namespace mx::archive
