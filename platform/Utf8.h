#pragma once
// Well-formed UTF-8 as Unicode defines it: no overlong forms, no surrogates,
// nothing above U+10FFFF.
#include <cstddef>
#include <string>

namespace mx::platform {

// The length of the well-formed UTF-8 sequence at text[at] (at < text.size()), or 0.
std::size_t Utf8SequenceLength(const std::string& text, std::size_t at);
// Whether text is well-formed UTF-8 throughout.
bool IsUtf8(const std::string& text);

} // namespace mx::platform
