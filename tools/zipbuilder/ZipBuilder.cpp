/*
 * Assembles ZIP archives in memory: BuildZip walks the entry specs, encrypts each entry's bytes
 * with either the traditional keys or WinZip AES, and appends a local header, the data and an
 * optional descriptor to the output. Meanwhile it collects the central headers in a separate
 * buffer, then appends that buffer and the end record. Little-endian helpers supply every
 * multi-byte field: Add16 and Add32 append, PutLe16 and PutLe32 overwrite in place, and Le16, Le32
 * and Le64 return new strings. The two field builders return complete extra-field blobs that
 * callers put into a spec's extra.
 */
#include "tools/zipbuilder/ZipBuilder.h"

#include <stdexcept>

#include "archive/decoders/AesDecryption.h"
#include "archive/decoders/Crc32.h"
#include "archive/decoders/Decryption.h"
#include "platform/Crypto.h"

namespace mx::zipbuilder {

namespace {
// Only the low two bytes of v are written, least significant first: 0x1234 appends 0x34 then 0x12.
void Add16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
// Low half first, so 0x08074B50 lands as 50 4B 07 08.
void Add32(std::string& s, std::uint32_t v) {
    Add16(s, v & 0xFFFF);
    Add16(s, v >> 16);
}

// The data descriptor's optional signature; the component reads none, so it
// has no name among the component's records.
constexpr std::uint32_t kDataDescriptorSignature = 0x08074B50;

// The header is filler plus the check byte, so it is twelve bytes only when filler has eleven.
std::string Encrypt(const std::string& plain, const std::string& password, const std::string& filler,
                    std::uint8_t check) {
    archive::ZipKeys keys;
    keys.InitKeys(password);
    std::string header = filler;
    header += static_cast<char>(check);
    std::string out;
    // Each keystream byte is taken before the keys absorb that plaintext byte, so every output
    // byte depends on all earlier plaintext, header included.
    for (char c : header + plain) {
        auto p = static_cast<std::uint8_t>(c);
        out += static_cast<char>(p ^ keys.DecryptByte());
        keys.UpdateKeys(p);
    }
    return out;
}
// WinZip AES: the salt, the password's check value, the data in counter mode,
// the first ten bytes of the HMAC of what was encrypted.
std::string EncryptAes(const std::string& plain, const std::string& password, std::uint8_t strength) {
    namespace crypto = platform::crypto;
    // The key and salt lengths both follow from the strength via the AES field.
    const archive::AesField field{.Strength = strength};
    const auto keyLength = static_cast<std::size_t>(field.KeyLength());
    std::string salt;
    // The salt is fixed ascending bytes, so the same inputs always give the same archive.
    for (int i = 0; i < field.SaltLength(); ++i)
        salt += static_cast<char>(0x31 + i);
    // Holds 2*keyLength+2 bytes, which is 66 when keyLength is 32.
    std::uint8_t derived[66];
    crypto::AesBlocks aes;
    crypto::HmacSha1 mac;
    // PBKDF2-HMAC-SHA1 with 1000 rounds yields, in order, the AES key, the HMAC key and two
    // verifier bytes. Any failing step throws.
    if (!crypto::DerivePbkdf2Sha1(password, reinterpret_cast<const std::uint8_t*>(salt.data()), salt.size(), 1000,
                                  derived, 2 * keyLength + 2) ||
        !aes.SetKey(derived, keyLength) || !mac.Start(derived + keyLength, keyLength))
        throw std::runtime_error("no AES here");
    // The output starts with the salt followed by the two verifier bytes.
    std::string out = salt + std::string(reinterpret_cast<const char*>(derived + 2 * keyLength), 2);
    std::string data = plain;
    // Counter mode: each 16-byte block's counter holds its 1-based number little-endian in the
    // first eight bytes, so bytes 16..31 use n=2. A short last block uses only part of the stream,
    // and empty data runs no block.
    for (std::size_t at = 0; at < data.size(); at += 16) {
        std::uint8_t counter[16] = {}, stream[16];
        const std::uint64_t n = at / 16 + 1;
        for (int i = 0; i < 8; ++i)
            counter[i] = static_cast<std::uint8_t>(n >> (8 * i));
        aes.Encrypt(counter, stream, 1);
        for (std::size_t i = at; i < data.size() && i < at + 16; ++i)
            data[i] = static_cast<char>(data[i] ^ stream[i - at]);
    }
    // The HMAC covers the ciphertext, and only its first kAesCodeSize bytes are kept.
    std::uint8_t code[crypto::HmacSha1::kSize];
    mac.Add(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    mac.Finish(code);
    return out + data + std::string(reinterpret_cast<const char*>(code), archive::kAesCodeSize);
}

} // namespace

// Starts at all ones and inverts at the end, as standard CRC-32 does. The length is passed as a
// signed 32-bit count.
std::uint32_t Crc32Of(const std::string& data) {
    std::uint32_t r = 0xFFFFFFFFu;
    archive::UpdateCrc32(r, reinterpret_cast<const std::uint8_t*>(data.data()), static_cast<std::int32_t>(data.size()));
    return r ^ 0xFFFFFFFFu;
}

// Overwrites two bytes already present, e.g. to patch a field in a built archive. operator[] does
// not grow s, so it must hold at least at+2 bytes.
void PutLe16(std::string& s, std::size_t at, std::uint16_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}

void PutLe32(std::string& s, std::size_t at, std::uint32_t v) {
    PutLe16(s, at, static_cast<std::uint16_t>(v & 0xFFFF));
    PutLe16(s, at + 2, static_cast<std::uint16_t>(v >> 16));
}

std::string Le16(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

std::string Le32(std::uint32_t v) {
    return Le16(static_cast<std::uint16_t>(v & 0xFFFF)) + Le16(static_cast<std::uint16_t>(v >> 16));
}

std::string Le64(std::uint64_t v) {
    return Le32(static_cast<std::uint32_t>(v & 0xFFFFFFFF)) + Le32(static_cast<std::uint32_t>(v >> 32));
}

std::string SignatureBytes(std::uint32_t signature) {
    std::string bytes;
    Add32(bytes, signature);
    return bytes;
}

// Body is the flags byte plus four bytes per time: flags with two times gives a body of 9 and a
// 13-byte field.
std::string UnixTimeField(std::uint8_t flags, const std::vector<std::uint32_t>& times) {
    std::string body(1, static_cast<char>(flags));
    for (std::uint32_t t : times)
        Add32(body, t);
    return Le16(0x5455) + Le16(static_cast<std::uint16_t>(body.size())) + body;
}

// Body: four zero bytes, tag 1, tag size 24, then three 8-byte times, 32 bytes in all, so the
// field is 36.
std::string NtfsTimeField(std::uint64_t modified, std::uint64_t accessed, std::uint64_t created) {
    std::string body = Le32(0) + Le16(1) + Le16(24) + Le64(modified) + Le64(accessed) + Le64(created);
    return Le16(0x000A) + Le16(static_cast<std::uint16_t>(body.size())) + body;
}

BuiltZip BuildZip(const std::vector<ZipEntrySpec>& entries, const ZipLayout& layout) {
    BuiltZip built;
    std::string& out = built.bytes;
    out = layout.prefix;
    // With offsetsRelative, the prefix length is taken off every offset stored in the archive. The
    // offsets in BuiltZip remain file offsets.
    const auto base = static_cast<std::uint32_t>(layout.offsetsRelative ? layout.prefix.size() : 0);
    std::string central;
    for (const ZipEntrySpec& e : entries) {
        std::uint16_t flags = e.flags;
        // Bits 0 and 3 are ORed onto the caller's flags, so a spec can add bits but not clear
        // these.
        if (!e.password.empty()) flags |= 1;
        if (e.dataDescriptor) flags |= 8;
        // AES needs both a strength and a password; a strength alone leaves the entry unencrypted.
        const bool aes = e.aesStrength != 0 && !e.password.empty();
        // An explicit crc wins. Otherwise AE-2 records 0, and every other case records the CRC of
        // the unpacked data.
        std::uint32_t crc = e.crc.value_or(aes && e.aesVersion == 2 ? 0 : Crc32Of(e.data));
        // Method 0 stores data and ignores packed; any other method writes packed unchecked
        // against data.
        std::string packed = e.method == 0 ? e.data : e.packed;
        // AES entries show kAesMethod in both headers; the real method travels in the AES field.
        const std::uint16_t method = aes ? archive::kAesMethod : e.method;
        // The AES field goes into both headers' extra fields.
        const std::string aesField = aes ? Le16(archive::kAesExtraId) + Le16(7) + Le16(e.aesVersion) + "AE" +
                                               static_cast<char>(e.aesStrength) + Le16(e.method)
                                         : std::string{};
        const std::string extra = e.extra + aesField;
        if (aes) {
            packed = EncryptAes(packed, e.password, e.aesStrength);
        } else if (!e.password.empty()) {
            // With a descriptor, the check byte is bits 8..15 of dosDateTime, e.g. 0x6A for
            // 0x2B6A6A16; otherwise it is the CRC's top byte. It uses dosDateTime even when
            // localDosDateTime is set.
            auto check = static_cast<std::uint8_t>(e.dataDescriptor ? (e.dosDateTime >> 8) & 0xFF : crc >> 24);
            packed = Encrypt(packed, e.password, e.encryptionFiller, check);
        }
        // Taken before the header is written, so it is the file offset including any prefix.
        auto offset = static_cast<std::uint32_t>(out.size());
        built.localOffsets.push_back(offset);
        const std::string& localName = e.localName.value_or(e.name);
        Add32(out, e.localSignature);
        Add16(out, e.versionNeeded);
        Add16(out, flags);
        Add16(out, method);
        Add32(out, e.localDosDateTime.value_or(e.dosDateTime));
        // With a descriptor, the local CRC and sizes are zero and the real values follow the data.
        Add32(out, e.dataDescriptor ? 0 : crc);
        // Compressed size counts the encrypted bytes, including the encryption header or the AES
        // salt, verifier and code.
        Add32(out, e.dataDescriptor ? 0 : static_cast<std::uint32_t>(packed.size()));
        Add32(out, e.dataDescriptor ? 0 : static_cast<std::uint32_t>(e.data.size()));
        Add16(out, static_cast<std::uint32_t>(localName.size()));
        Add16(out, static_cast<std::uint32_t>(extra.size()));
        out += localName + extra + packed;
        if (e.dataDescriptor) {
            // The descriptor is sixteen bytes: signature, CRC, packed size, unpacked size.
            Add32(out, kDataDescriptorSignature);
            Add32(out, crc);
            Add32(out, static_cast<std::uint32_t>(packed.size()));
            Add32(out, static_cast<std::uint32_t>(e.data.size()));
        }
        // Central headers go into their own buffer, because they must follow all the local data.
        Add32(central, archive::kCentralHeaderSignature);
        Add16(central, e.madeBy);
        Add16(central, e.versionNeeded);
        Add16(central, flags);
        Add16(central, method);
        // The central header always carries dosDateTime, never the local override.
        Add32(central, e.dosDateTime);
        Add32(central, crc);
        Add32(central, static_cast<std::uint32_t>(packed.size()));
        Add32(central, static_cast<std::uint32_t>(e.data.size()));
        Add16(central, static_cast<std::uint32_t>(e.name.size()));
        const std::string centralExtra = e.centralExtra.value_or(e.extra) + aesField;
        Add16(central, static_cast<std::uint32_t>(centralExtra.size()));
        Add16(central, static_cast<std::uint32_t>(e.comment.size()));
        // Disk number start and internal attributes are always zero.
        Add16(central, 0);
        Add16(central, 0);
        Add32(central, e.externalAttr);
        Add32(central, offset - base);
        central += e.name + centralExtra + e.comment;
    }
    // The central directory begins right after the last entry's data.
    built.centralOffset = static_cast<std::uint32_t>(out.size());
    out += central;
    // End record: both disk numbers are 0 and both entry counts equal entries.size(). The
    // directory size and offset follow, the offset reduced by base.
    Add32(out, archive::kEndRecordSignature);
    Add16(out, 0);
    Add16(out, 0);
    Add16(out, static_cast<std::uint32_t>(entries.size()));
    Add16(out, static_cast<std::uint32_t>(entries.size()));
    Add32(out, static_cast<std::uint32_t>(central.size()));
    Add32(out, built.centralOffset - base);
    Add16(out, static_cast<std::uint32_t>(layout.comment.size()));
    out += layout.comment;
    return built;
}

} // namespace mx::zipbuilder
