/*
 * Converts text between the program's narrow strings and the system's wide strings: UTF-8 when
 * host names are on, the ANSI code page otherwise. Each conversion first asks for the size with no
 * buffer, then converts into a string of exactly that size. Any failure gives an empty string.
 * WidePath adds the long-path form on top of WideText.
 */
#include "platform/win32/WideNames.h"

#include "platform/HostPaths.h"

namespace mx::platform::win32 {

UINT ProgramCodePage() { return HostNamesOn() ? CP_UTF8 : CP_ACP; }

std::wstring WideText(const std::string& text) {
    if (text.empty()) return {};
    const UINT page = ProgramCodePage();
    const int units = MultiByteToWideChar(page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (units <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(page, 0, text.data(), static_cast<int>(text.size()), wide.data(), units);
    return wide;
}

std::string ProgramText(const wchar_t* text, std::size_t length) {
    if (length == 0) return {};
    const UINT page = ProgramCodePage();
    const int bytes = WideCharToMultiByte(page, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(page, 0, text, static_cast<int>(length), out.data(), bytes, nullptr, nullptr);
    return out;
}

namespace {
// CreateDirectory's limit, the lowest of the classic calls': a folder's name
// must leave room for an 8.3 name below it.
constexpr std::size_t kClassicLimit = MAX_PATH - 12;
} // namespace

std::wstring WidePath(const std::string& path) {
    std::wstring wide = WideText(path);
    // When host names are off, the path is shorter than the limit, or it is already in "\\?\"
    // form, it is passed on as converted.
    if (!HostNamesOn() || wide.size() < kClassicLimit || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
    const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return wide;
    std::wstring full(needed, L'\0');
    const DWORD n = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    // On success the call returns the length without the terminator, so n at or above needed means
    // the result did not fit and the converted path is kept.
    if (n == 0 || n >= needed) return wide;
    full.resize(n);
    if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0) return full;
    // A UNC path such as "\\srv\share\x" becomes "\\?\UNC\srv\share\x".
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

} // namespace mx::platform::win32
