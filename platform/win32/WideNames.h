#pragma once
// The program's text as the system's wide calls take it: the ANSI code page,
// or UTF-8 once the program names files as the host allows (UseHostNames).
#include <string>
#include <windows.h>

namespace mx::platform::win32 {

// The code page of the program's text.
UINT ProgramCodePage();
std::wstring WideText(const std::string& text);
std::string ProgramText(const wchar_t* text, std::size_t length);
inline std::string ProgramText(const std::wstring& text) { return ProgramText(text.data(), text.size()); }
// A path as the wide calls take it. With host names, a path too long for the
// system's classic limit is made absolute and given the "\\?\" form, which
// has no such limit (it takes the name as given: no dots or spaces at the
// end of a name are dropped, which is why the names themselves drop them).
std::wstring WidePath(const std::string& path);

} // namespace mx::platform::win32
