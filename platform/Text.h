#pragma once
// Text operations that depend on the system's locale.
#include <string>

namespace mx::platform {

// Lower-cases with the system's locale rules for the ANSI code page.
std::string AnsiLowerCase(const std::string& text);

} // namespace mx::platform
