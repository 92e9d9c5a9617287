#pragma once
// Text helpers that fold only the ASCII letters: names in archives are 8-bit
// text in a code page, and nothing above 127 may change under our hands.
#include <string>
#include <string_view>

namespace mx::archive {

constexpr char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

} // namespace mx::archive
