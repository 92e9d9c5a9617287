#include "platform/PasswordText.h"

#include <windows.h>

#include "platform/win32/WideNames.h"

namespace mx::platform {

namespace {

std::wstring Wide(const std::string& text, UINT page) {
    const int n =
        MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

// No best fit: a password is the characters typed, or nothing.
std::string Narrow(const std::wstring& wide, UINT page) {
    if (wide.empty()) return {};
    BOOL lossy = FALSE;
    const bool utf8 = page == CP_UTF8;
    const int n = WideCharToMultiByte(page, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, utf8 ? nullptr : &lossy);
    if (n <= 0 || lossy) return {};
    std::string text(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(page, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), text.data(),
                        n, nullptr, utf8 ? nullptr : &lossy);
    return lossy ? std::string{} : text;
}

} // namespace

std::vector<std::string> backend::OtherPasswordForms(const std::string& typed) {
    // Typed text is in the program's page: ANSI, or UTF-8 once the program
    // names files as the host allows; the ANSI form is then one of the others.
    const std::wstring wide = Wide(typed, win32::ProgramCodePage());
    std::vector<std::string> forms{Narrow(wide, CP_UTF8), Narrow(wide, CP_OEMCP), Narrow(wide, CP_ACP)};
    for (UINT page : {437u, 850u, 1252u})
        forms.push_back(Narrow(wide, page));
    return forms;
}

} // namespace mx::platform
