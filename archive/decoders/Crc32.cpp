#include "archive/decoders/Crc32.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace mx::archive {

// The standard table of the reflected polynomial 0xEDB88320, kept as data so no
// start-up work is needed and the values can be checked against any reference.
alignas(64) const std::uint32_t kCrc32Table[256] = {
    0x00000000, 0x77073096, 0xEE0E612C, 0x990951BA, 0x076DC419, 0x706AF48F, 0xE963A535, 0x9E6495A3, 0x0EDB8832,
    0x79DCB8A4, 0xE0D5E91E, 0x97D2D988, 0x09B64C2B, 0x7EB17CBD, 0xE7B82D07, 0x90BF1D91, 0x1DB71064, 0x6AB020F2,
    0xF3B97148, 0x84BE41DE, 0x1ADAD47D, 0x6DDDE4EB, 0xF4D4B551, 0x83D385C7, 0x136C9856, 0x646BA8C0, 0xFD62F97A,
    0x8A65C9EC, 0x14015C4F, 0x63066CD9, 0xFA0F3D63, 0x8D080DF5, 0x3B6E20C8, 0x4C69105E, 0xD56041E4, 0xA2677172,
    0x3C03E4D1, 0x4B04D447, 0xD20D85FD, 0xA50AB56B, 0x35B5A8FA, 0x42B2986C, 0xDBBBC9D6, 0xACBCF940, 0x32D86CE3,
    0x45DF5C75, 0xDCD60DCF, 0xABD13D59, 0x26D930AC, 0x51DE003A, 0xC8D75180, 0xBFD06116, 0x21B4F4B5, 0x56B3C423,
    0xCFBA9599, 0xB8BDA50F, 0x2802B89E, 0x5F058808, 0xC60CD9B2, 0xB10BE924, 0x2F6F7C87, 0x58684C11, 0xC1611DAB,
    0xB6662D3D, 0x76DC4190, 0x01DB7106, 0x98D220BC, 0xEFD5102A, 0x71B18589, 0x06B6B51F, 0x9FBFE4A5, 0xE8B8D433,
    0x7807C9A2, 0x0F00F934, 0x9609A88E, 0xE10E9818, 0x7F6A0DBB, 0x086D3D2D, 0x91646C97, 0xE6635C01, 0x6B6B51F4,
    0x1C6C6162, 0x856530D8, 0xF262004E, 0x6C0695ED, 0x1B01A57B, 0x8208F4C1, 0xF50FC457, 0x65B0D9C6, 0x12B7E950,
    0x8BBEB8EA, 0xFCB9887C, 0x62DD1DDF, 0x15DA2D49, 0x8CD37CF3, 0xFBD44C65, 0x4DB26158, 0x3AB551CE, 0xA3BC0074,
    0xD4BB30E2, 0x4ADFA541, 0x3DD895D7, 0xA4D1C46D, 0xD3D6F4FB, 0x4369E96A, 0x346ED9FC, 0xAD678846, 0xDA60B8D0,
    0x44042D73, 0x33031DE5, 0xAA0A4C5F, 0xDD0D7CC9, 0x5005713C, 0x270241AA, 0xBE0B1010, 0xC90C2086, 0x5768B525,
    0x206F85B3, 0xB966D409, 0xCE61E49F, 0x5EDEF90E, 0x29D9C998, 0xB0D09822, 0xC7D7A8B4, 0x59B33D17, 0x2EB40D81,
    0xB7BD5C3B, 0xC0BA6CAD, 0xEDB88320, 0x9ABFB3B6, 0x03B6E20C, 0x74B1D29A, 0xEAD54739, 0x9DD277AF, 0x04DB2615,
    0x73DC1683, 0xE3630B12, 0x94643B84, 0x0D6D6A3E, 0x7A6A5AA8, 0xE40ECF0B, 0x9309FF9D, 0x0A00AE27, 0x7D079EB1,
    0xF00F9344, 0x8708A3D2, 0x1E01F268, 0x6906C2FE, 0xF762575D, 0x806567CB, 0x196C3671, 0x6E6B06E7, 0xFED41B76,
    0x89D32BE0, 0x10DA7A5A, 0x67DD4ACC, 0xF9B9DF6F, 0x8EBEEFF9, 0x17B7BE43, 0x60B08ED5, 0xD6D6A3E8, 0xA1D1937E,
    0x38D8C2C4, 0x4FDFF252, 0xD1BB67F1, 0xA6BC5767, 0x3FB506DD, 0x48B2364B, 0xD80D2BDA, 0xAF0A1B4C, 0x36034AF6,
    0x41047A60, 0xDF60EFC3, 0xA867DF55, 0x316E8EEF, 0x4669BE79, 0xCB61B38C, 0xBC66831A, 0x256FD2A0, 0x5268E236,
    0xCC0C7795, 0xBB0B4703, 0x220216B9, 0x5505262F, 0xC5BA3BBE, 0xB2BD0B28, 0x2BB45A92, 0x5CB36A04, 0xC2D7FFA7,
    0xB5D0CF31, 0x2CD99E8B, 0x5BDEAE1D, 0x9B64C2B0, 0xEC63F226, 0x756AA39C, 0x026D930A, 0x9C0906A9, 0xEB0E363F,
    0x72076785, 0x05005713, 0x95BF4A82, 0xE2B87A14, 0x7BB12BAE, 0x0CB61B38, 0x92D28E9B, 0xE5D5BE0D, 0x7CDCEFB7,
    0x0BDBDF21, 0x86D3D2D4, 0xF1D4E242, 0x68DDB3F8, 0x1FDA836E, 0x81BE16CD, 0xF6B9265B, 0x6FB077E1, 0x18B74777,
    0x88085AE6, 0xFF0F6A70, 0x66063BCA, 0x11010B5C, 0x8F659EFF, 0xF862AE69, 0x616BFFD3, 0x166CCF45, 0xA00AE278,
    0xD70DD2EE, 0x4E048354, 0x3903B3C2, 0xA7672661, 0xD06016F7, 0x4969474D, 0x3E6E77DB, 0xAED16A4A, 0xD9D65ADC,
    0x40DF0B66, 0x37D83BF0, 0xA9BCAE53, 0xDEBB9EC5, 0x47B2CF7F, 0x30B5FFE9, 0xBDBDF21C, 0xCABAC28A, 0x53B39330,
    0x24B4A3A6, 0xBAD03605, 0xCDD70693, 0x54DE5729, 0x23D967BF, 0xB3667A2E, 0xC4614AB8, 0x5D681B02, 0x2A6F2B94,
    0xB40BBE37, 0xC30C8EA1, 0x5A05DF1B, 0x2D02EF8D,
};

void UpdateCrc32(std::uint32_t& crc, const std::uint8_t* data, std::int32_t length) {
    std::uint32_t r = crc;
    for (std::int32_t i = 0; i < length; ++i)
        r = Crc32Byte(data[i], r);
    crc = r;
}

namespace {

// Sixteen bytes a step: the extra tables are the standard one advanced by one to
// fifteen zero bytes, made by the compiler. Every output byte passes through
// the CRC, and byte at a time it would cost more than decoding does.

using CrcTables = std::array<std::array<std::uint32_t, 256>, 16>;

constexpr CrcTables MakeCrcTables() {
    CrcTables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t r = i;
        for (int k = 0; k < 8; ++k)
            r = (r >> 1) ^ (0xEDB88320u & (0u - (r & 1u)));
        t[0][i] = r;
    }
    for (int k = 1; k < 16; ++k)
        for (std::uint32_t i = 0; i < 256; ++i)
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}

constexpr CrcTables kCrcTables = MakeCrcTables();

} // namespace

namespace {

void UpdateCrc32Sliced(std::uint32_t& crc, const std::uint8_t* data, std::int32_t length) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t r = crc;
        const auto& t = kCrcTables;
        while (length >= 16) {
            std::uint32_t a, b, c, d;
            std::memcpy(&a, data, 4);
            std::memcpy(&b, data + 4, 4);
            std::memcpy(&c, data + 8, 4);
            std::memcpy(&d, data + 12, 4);
            a ^= r;
            r = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^ t[11][b & 0xFF] ^
                t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^ t[7][c & 0xFF] ^
                t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^ t[3][d & 0xFF] ^
                t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
            data += 16;
            length -= 16;
        }
        crc = r;
    }
    UpdateCrc32(crc, data, length);
}

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define MX_CRC32_CLMUL 1

// Carry-less multiplication folds the data 64 bytes a step, several times
// faster than the tables. Each 16-byte lane is a polynomial in the reflected
// bit order of the format; folding a lane forward by D bits multiplies its two
// halves by x^(D+63) and x^(D-1) modulo the generator (one less than the
// distance, because the product of two reflected operands comes out one degree
// short). What is left at the end is a 16-byte block whose CRC from a zero
// register equals the register over everything folded, so the tables finish.
constexpr std::uint64_t kFold512High = 0x653d982200000000u;  // x^575 mod P, reflected
constexpr std::uint64_t kFold512Low = 0xcad38e8f00000000u;   // x^511 mod P, reflected
constexpr std::uint64_t kFold128High = 0x65673b4600000000u;  // x^191 mod P, reflected
constexpr std::uint64_t kFold128Low = 0x9ba54c6f00000000u;   // x^127 mod P, reflected
constexpr std::uint64_t kFold256High = 0x9570d49500000000u;  // x^319 mod P, reflected
constexpr std::uint64_t kFold256Low = 0x01b5fd1d00000000u;   // x^255 mod P, reflected
constexpr std::uint64_t kFold1024High = 0x7d657a1000000000u; // x^1087 mod P, reflected
constexpr std::uint64_t kFold1024Low = 0x7406fa9500000000u;  // x^1023 mod P, reflected
constexpr std::uint64_t kFold2048High = 0x7cc8e1e700000000u; // x^2111 mod P, reflected
constexpr std::uint64_t kFold2048Low = 0x03f9f86300000000u;  // x^2047 mod P, reflected

__attribute__((target("pclmul,sse2"))) inline __m128i Load128(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

__attribute__((target("pclmul,sse2"))) inline __m128i Fold(__m128i x, __m128i k) {
    return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

__attribute__((target("pclmul,sse2"))) void UpdateCrc32Clmul(std::uint32_t& crc, const std::uint8_t* data,
                                                             std::int32_t length) {
    if (length < 64) {
        UpdateCrc32Sliced(crc, data, length);
        return;
    }
    __m128i x0 = _mm_xor_si128(Load128(data), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x1 = Load128(data + 16);
    __m128i x2 = Load128(data + 32);
    __m128i x3 = Load128(data + 48);
    data += 64;
    length -= 64;
    const __m128i k512 = _mm_set_epi64x(static_cast<long long>(kFold512Low), static_cast<long long>(kFold512High));
    while (length >= 64) {
        x0 = _mm_xor_si128(Fold(x0, k512), Load128(data));
        x1 = _mm_xor_si128(Fold(x1, k512), Load128(data + 16));
        x2 = _mm_xor_si128(Fold(x2, k512), Load128(data + 32));
        x3 = _mm_xor_si128(Fold(x3, k512), Load128(data + 48));
        data += 64;
        length -= 64;
    }
    const __m128i k128 = _mm_set_epi64x(static_cast<long long>(kFold128Low), static_cast<long long>(kFold128High));
    __m128i x = _mm_xor_si128(Fold(x0, k128), x1);
    x = _mm_xor_si128(Fold(x, k128), x2);
    x = _mm_xor_si128(Fold(x, k128), x3);
    while (length >= 16) {
        x = _mm_xor_si128(Fold(x, k128), Load128(data));
        data += 16;
        length -= 16;
    }
    alignas(16) std::uint8_t rest[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(rest), x);
    std::uint32_t r = 0;
    UpdateCrc32Sliced(r, rest, 16);
    UpdateCrc32(r, data, length);
    crc = r;
}

// The same folding two lanes at a time, 128 bytes a step, where the processor
// multiplies 256-bit registers; what is left goes on in the 16-byte steps. The
// copying form also stores every lane it loads to the copy: a caller that
// needs the bytes in two places reads them once.
__attribute__((target("vpclmulqdq,avx2,pclmul"))) inline __m256i Load256(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("vpclmulqdq,avx2,pclmul"))) inline __m256i Fold256(__m256i x, __m256i k) {
    return _mm256_xor_si256(_mm256_clmulepi64_epi128(x, k, 0x00), _mm256_clmulepi64_epi128(x, k, 0x11));
}

#define MX_CRC32_TARGET_512 __attribute__((target("vpclmulqdq,avx512f,avx2,pclmul")))

// Loads the next bytes and, for the copying form, stores them to the copy.
template <bool kCopy> struct Taker {
    const std::uint8_t* data;
    std::uint8_t* copy;

    __attribute__((target("vpclmulqdq,avx2,pclmul"))) __m256i Take256() {
        __m256i v = Load256(data);
        if constexpr (kCopy) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(copy), v);
            copy += 32;
        }
        data += 32;
        return v;
    }
    MX_CRC32_TARGET_512 __m512i Take512() {
        __m512i v = _mm512_loadu_si512(data);
        if constexpr (kCopy) {
            _mm512_storeu_si512(copy, v);
            copy += 64;
        }
        data += 64;
        return v;
    }
    __attribute__((target("vpclmulqdq,avx2,pclmul"))) __m128i Take128() {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
        if constexpr (kCopy) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(copy), v);
            copy += 16;
        }
        data += 16;
        return v;
    }
};

__attribute__((target("vpclmulqdq,avx2,pclmul"))) inline __m256i Broadcast256(std::uint64_t low, std::uint64_t high) {
    return _mm256_set_epi64x(static_cast<long long>(low), static_cast<long long>(high), static_cast<long long>(low),
                             static_cast<long long>(high));
}

// The end of both wide folds: one 256-bit lane folded into a 16-byte one, the
// rest of the data in 16-byte steps and the last bytes through the tables.
template <bool kCopy>
__attribute__((target("vpclmulqdq,avx2,pclmul"))) inline void FinishFromLane256(std::uint32_t& crc, __m256i y,
                                                                                Taker<kCopy>& in, std::int32_t length) {
    const __m128i k128 = _mm_set_epi64x(static_cast<long long>(kFold128Low), static_cast<long long>(kFold128High));
    __m128i x = _mm_xor_si128(Fold(_mm256_castsi256_si128(y), k128), _mm256_extracti128_si256(y, 1));
    while (length >= 16) {
        x = _mm_xor_si128(Fold(x, k128), in.Take128());
        length -= 16;
    }
    if constexpr (kCopy) std::memcpy(in.copy, in.data, static_cast<std::size_t>(length));
    alignas(16) std::uint8_t rest[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(rest), x);
    std::uint32_t r = 0;
    UpdateCrc32Sliced(r, rest, 16);
    UpdateCrc32(r, in.data, length);
    crc = r;
}

// Lengths of 256 or more only.
template <bool kCopy>
__attribute__((target("vpclmulqdq,avx2,pclmul"))) void FoldCrc32Clmul256(std::uint32_t& crc, const std::uint8_t* data,
                                                                         std::int32_t length, std::uint8_t* copy) {
    Taker<kCopy> in{data, copy};
    __m256i x0 = _mm256_xor_si256(in.Take256(), _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(crc))));
    __m256i x1 = in.Take256();
    __m256i x2 = in.Take256();
    __m256i x3 = in.Take256();
    length -= 128;
    const __m256i k1024 = Broadcast256(kFold1024Low, kFold1024High);
    while (length >= 128) {
        x0 = _mm256_xor_si256(Fold256(x0, k1024), in.Take256());
        x1 = _mm256_xor_si256(Fold256(x1, k1024), in.Take256());
        x2 = _mm256_xor_si256(Fold256(x2, k1024), in.Take256());
        x3 = _mm256_xor_si256(Fold256(x3, k1024), in.Take256());
        length -= 128;
    }
    const __m256i k256 = Broadcast256(kFold256Low, kFold256High);
    __m256i y = _mm256_xor_si256(Fold256(x0, k256), x1);
    y = _mm256_xor_si256(Fold256(y, k256), x2);
    y = _mm256_xor_si256(Fold256(y, k256), x3);
    FinishFromLane256(crc, y, in, length);
}

// Four lanes of 64 bytes, 256 bytes a step, where the processor multiplies
// 512-bit registers: twice the 256-bit fold's speed where those are as wide
// inside as they are named (48 against 25 GB/s on the machine we measure on).

MX_CRC32_TARGET_512 inline __m512i Fold512(__m512i x, __m512i k, __m512i next) {
    // 0x96 is the three-way exclusive or.
    return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x, k, 0x00), _mm512_clmulepi64_epi128(x, k, 0x11), next,
                                     0x96);
}

MX_CRC32_TARGET_512 inline __m512i Broadcast512(std::uint64_t low, std::uint64_t high) {
    const auto l = static_cast<long long>(low);
    const auto h = static_cast<long long>(high);
    return _mm512_set_epi64(l, h, l, h, l, h, l, h);
}

// Lengths of 256 or more only.
template <bool kCopy>
MX_CRC32_TARGET_512 void FoldCrc32Clmul512(std::uint32_t& crc, const std::uint8_t* data, std::int32_t length,
                                           std::uint8_t* copy) {
    Taker<kCopy> in{data, copy};
    __m512i x0 = _mm512_xor_si512(in.Take512(), _mm512_set_epi64(0, 0, 0, 0, 0, 0, 0, crc));
    __m512i x1 = in.Take512();
    __m512i x2 = in.Take512();
    __m512i x3 = in.Take512();
    length -= 256;
    const __m512i k2048 = Broadcast512(kFold2048Low, kFold2048High);
    while (length >= 256) {
        x0 = Fold512(x0, k2048, in.Take512());
        x1 = Fold512(x1, k2048, in.Take512());
        x2 = Fold512(x2, k2048, in.Take512());
        x3 = Fold512(x3, k2048, in.Take512());
        length -= 256;
    }
    const __m512i k512 = Broadcast512(kFold512Low, kFold512High);
    __m512i y = Fold512(x0, k512, x1);
    y = Fold512(y, k512, x2);
    y = Fold512(y, k512, x3);
    // The lanes are taken apart with the zeroing forms, which do what the plain
    // ones do: GCC 12's headers give the plain ones an undefined operand that
    // its own warning then reports.
    const __m256i low = _mm512_maskz_extracti64x4_epi64(0xF, y, 0);
    const __m256i high = _mm512_maskz_extracti64x4_epi64(0xF, y, 1);
    const __m256i half = _mm256_xor_si256(Fold256(low, Broadcast256(kFold256Low, kFold256High)), high);
    FinishFromLane256(crc, half, in, length);
}

bool HaveClmul512() {
    static const bool have = __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx512f") &&
                             __builtin_cpu_supports("avx2") && __builtin_cpu_supports("pclmul");
    return have;
}

void UpdateCrc32Clmul256(std::uint32_t& crc, const std::uint8_t* data, std::int32_t length) {
    if (length < 256)
        UpdateCrc32Clmul(crc, data, length);
    else
        FoldCrc32Clmul256<false>(crc, data, length, nullptr);
}

bool HaveClmul256() {
    static const bool have =
        __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("pclmul");
    return have;
}

bool HaveClmul() {
    static const bool have = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
    return have;
}
#endif

} // namespace

void UpdateCrc32Wide(std::uint32_t& crc, const std::uint8_t* data, std::int32_t length, Crc32Steps widest) {
#ifdef MX_CRC32_CLMUL
    if (length >= 256 && widest >= Crc32Steps::Fold512 && HaveClmul512()) {
        FoldCrc32Clmul512<false>(crc, data, length, nullptr);
        return;
    }
    if (widest >= Crc32Steps::Fold256 && HaveClmul256()) {
        UpdateCrc32Clmul256(crc, data, length);
        return;
    }
    if (widest != Crc32Steps::Tables && HaveClmul()) {
        UpdateCrc32Clmul(crc, data, length);
        return;
    }
#endif
    UpdateCrc32Sliced(crc, data, length);
}

void UpdateCrc32WideCopying(std::uint32_t& crc, const std::uint8_t* data, std::int32_t length, std::uint8_t* copyTo,
                            Crc32Steps widest) {
#ifdef MX_CRC32_CLMUL
    if (length >= 256 && widest >= Crc32Steps::Fold512 && HaveClmul512()) {
        FoldCrc32Clmul512<true>(crc, data, length, copyTo);
        return;
    }
    if (length >= 256 && widest >= Crc32Steps::Fold256 && HaveClmul256()) {
        FoldCrc32Clmul256<true>(crc, data, length, copyTo);
        return;
    }
#endif
    if (length > 0) std::memcpy(copyTo, data, static_cast<std::size_t>(length));
    UpdateCrc32Wide(crc, data, length, widest);
}

} // namespace mx::archive
