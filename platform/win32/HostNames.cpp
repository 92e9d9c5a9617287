/*
 * Fits names to what Windows accepts and compares. HostNameComponent cleans one path component,
 * and HostNameKey gives the case-insensitive form used to compare names. Program paths serve
 * unchanged as host paths.
 */
#include "platform/HostNames.h"

#include <cstring>
#include <windows.h>

#include "platform/PathParts.h"
#include "platform/win32/WideNames.h"

namespace mx::platform {

// Example: "a?b. " loses its trailing dot and space and becomes "a_b". A name of only dots and
// spaces gives an empty string, and a result that IsDeviceName accepts gets a leading underscore.
std::string HostNameComponent(std::string_view name) {
    const std::size_t last = name.find_last_not_of(". ");
    if (last == std::string_view::npos) return {};
    std::string out(name.substr(0, last + 1));
    for (char& c : out)
        if ((c > 0 && c < 0x20) || (c != 0 && std::strchr("<>|?*\":", c) != nullptr)) c = '_';
    if (IsDeviceName(out)) out.insert(out.begin(), '_');
    return out;
}

bool HostNamesHoldBackslash() { return false; }

std::string HostNameKey(const std::string& programPath) {
    std::wstring wide = win32::WideText(programPath);
    // An empty wide form, from empty or unconvertible text, leaves the name as given.
    if (wide.empty()) return programPath;
    // The invariant upper case, as NTFS compares names (close to its own
    // table, which the system keeps to itself).
    const int units = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(), static_cast<int>(wide.size()),
                                    nullptr, 0, nullptr, nullptr, 0);
    // If the length query fails, the name as given serves as its own key.
    if (units <= 0) return programPath;
    std::wstring upper(static_cast<std::size_t>(units), L'\0');
    LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(), static_cast<int>(wide.size()), upper.data(),
                  units, nullptr, nullptr, 0);
    return win32::ProgramText(upper);
}

std::string HostFormOf(const std::string& programPath) { return programPath; }

} // namespace mx::platform
