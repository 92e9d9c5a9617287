/*
 * Converts names stored in OEM or UTF-8 text into the program's text. That text is the ANSI code
 * page by default, or UTF-8 while host names are on. A character the target cannot carry becomes
 * '_', and the result is never left empty for text that was not empty.
 */
#include "platform/NameText.h"

#include <windows.h>

#include "platform/HostPaths.h"
#include "platform/SystemInfo.h"
#include "platform/Utf8.h"
#include "platform/win32/WideNames.h"

namespace mx::platform {

std::string NameFromOem(const std::string& text) {
    if (!HostNamesOn()) return ConvertOemToAnsi(text);
    // UTF-8 holds every OEM character.
    if (text.empty()) return text;
    const int units = MultiByteToWideChar(CP_OEMCP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    // If the system cannot convert the text, the name becomes one underscore per input byte,
    // keeping its length.
    if (units <= 0) return std::string(text.size(), '_');
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_OEMCP, 0, text.data(), static_cast<int>(text.size()), wide.data(), units);
    return win32::ProgramText(wide);
}

std::string NameFromUtf8(const std::string& text) {
    if (text.empty()) return text;
    if (HostNamesOn()) {
        // The program's own text: only what is not well-formed goes.
        std::string out;
        out.reserve(text.size());
        for (std::size_t at = 0; at < text.size();) {
            // A length of 0 marks an ill-formed byte: it alone becomes '_' and the scan moves on
            // by one, so "a\xFFb" becomes "a_b".
            const std::size_t length = Utf8SequenceLength(text, at);
            out.append(length == 0 ? std::string("_") : text.substr(at, length));
            at += length == 0 ? 1 : length;
        }
        return out;
    }
    // Ill-formed sequences become U+FFFD, which no ANSI code page holds.
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (units <= 0) return std::string(text.size(), '_');
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), units);
    // When the ANSI page is UTF-8 the call takes neither the no-best-fit flag nor a fallback
    // character. Otherwise characters without an exact match become '_' rather than a look-alike.
    const DWORD flags = GetACP() == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const char* fallback = flags ? "_" : nullptr;
    const int bytes = WideCharToMultiByte(CP_ACP, flags, wide.data(), units, nullptr, 0, fallback, nullptr);
    // Failure gives one underscore per UTF-16 unit of the wide text.
    if (bytes <= 0) return std::string(static_cast<std::size_t>(units), '_');
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, flags, wide.data(), units, out.data(), bytes, fallback, nullptr);
    return out;
}

} // namespace mx::platform
