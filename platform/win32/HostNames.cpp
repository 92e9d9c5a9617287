#include "platform/HostNames.h"

#include <cstring>
#include <windows.h>

#include "platform/win32/WideNames.h"

namespace mx::platform {

namespace {

// Windows opens these as devices in any folder, whatever follows a dot and
// whatever the letter case: "nul.txt" is the null device, "com1.log" a port.
bool IsDeviceName(std::string_view name) {
    std::string base(name.substr(0, name.find('.')));
    base.erase(base.find_last_not_of(' ') + 1);
    for (char& c : base)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) && base[3] >= '1' &&
           base[3] <= '9';
}

} // namespace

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
    if (wide.empty()) return programPath;
    // The invariant upper case, as NTFS compares names (close to its own
    // table, which the system keeps to itself).
    const int units = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(), static_cast<int>(wide.size()),
                                    nullptr, 0, nullptr, nullptr, 0);
    if (units <= 0) return programPath;
    std::wstring upper(static_cast<std::size_t>(units), L'\0');
    LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(), static_cast<int>(wide.size()), upper.data(),
                  units, nullptr, nullptr, 0);
    return win32::ProgramText(upper);
}

std::string HostFormOf(const std::string& programPath) { return programPath; }

} // namespace mx::platform
