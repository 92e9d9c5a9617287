#pragma once
#include <cstdint>

namespace mx::platform::posix {

// OEM code page 437 to ANSI code page 1252, byte for byte, as OemToCharA maps it
// on a system with those code pages (read off Wine's; characters without an ANSI
// form take their best fit, box drawing becomes "+", "-" and 0xA6).
extern const std::uint8_t kOem437ToAnsi1252[256];

} // namespace mx::platform::posix
