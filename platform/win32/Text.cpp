/*
 * Returns a lower-cased copy of the text by the system's ANSI rules, leaving empty text untouched.
 */
#include "platform/Text.h"

#include <windows.h>

namespace mx::platform {

std::string AnsiLowerCase(const std::string& text) {
    std::string out(text);
    if (!out.empty()) CharLowerBuffA(out.data(), static_cast<DWORD>(out.size()));
    return out;
}

} // namespace mx::platform
