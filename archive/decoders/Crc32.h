#pragma once
// CRC-32 of the ZIP format (IEEE 802.3), one table step per byte. Neither step
// inverts the register: the output layer starts it at 0xFFFFFFFF and the driver
// inverts before comparing; the key schedule of the decryption uses the bare step.
#include <cstdint>

namespace mx::archive {

extern const std::uint32_t kCrc32Table[256];

inline std::uint32_t Crc32Byte(std::uint8_t b, std::uint32_t r) { return kCrc32Table[(r ^ b) & 0xFF] ^ (r >> 8); }

// Runs the register over length bytes; a length of 0 or less changes nothing.
void UpdateCrc32(std::uint32_t& crc, const std::uint8_t* data, std::int32_t length);
// The widest steps the bulk forms below may take; they never take wider ones
// than the processor has. Tests name a narrower one so that every path runs
// on a machine that has the widest.
enum class Crc32Steps { Tables, Fold128, Fold256, Fold512 };

// The same result as UpdateCrc32, for bulk data: carry-less multiplication
// where the processor has it, sixteen bytes a table step otherwise.
void UpdateCrc32Wide(std::uint32_t& crc, const std::uint8_t* data, std::int32_t length,
                     Crc32Steps widest = Crc32Steps::Fold512);
// UpdateCrc32Wide that also copies the bytes to copyTo (not overlapping them),
// in the same pass where it can.
void UpdateCrc32WideCopying(std::uint32_t& crc, const std::uint8_t* data, std::int32_t length, std::uint8_t* copyTo,
                            Crc32Steps widest = Crc32Steps::Fold512);

} // namespace mx::archive
