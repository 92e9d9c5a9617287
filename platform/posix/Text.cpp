#include "platform/Text.h"

namespace mx::platform {

// The stand-in speaks code page 1252, as Wine does by default: ASCII letters and
// the accented capitals 0xC0-0xDE (but 0xD7, the multiplication sign) fold down
// by 0x20, and the three capitals of the 0x80 row fold to their small forms.
std::string AnsiLowerCase(const std::string& text) {
    std::string out(text);
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7))
            c = static_cast<char>(b + 0x20);
        else if (b == 0x8A || b == 0x8C || b == 0x8E)
            c = static_cast<char>(b + 0x10);
        else if (b == 0x9F)
            c = static_cast<char>(0xFF);
    }
    return out;
}

} // namespace mx::platform
