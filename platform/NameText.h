#pragma once
// Entry names arrive in the OEM code page or in UTF-8; the program names files
// in its own code page: the ANSI code page on Windows, UTF-8 on Linux (where
// Wine, too, hands names to the host as UTF-8).
#include <string>

namespace mx::platform {

// OEM text in the program's code page. On Linux: code page 437 read as
// OemToCharA reads it under Wine (into 1252), then 1252 as Wine maps it to Unicode.
std::string NameFromOem(const std::string& text);
// UTF-8 text in the program's code page. A character the code page cannot hold,
// and every byte that is not part of a well-formed UTF-8 sequence, becomes "_":
// no best fit, which could turn a harmless character into a separator or a dot.
std::string NameFromUtf8(const std::string& text);

} // namespace mx::platform
