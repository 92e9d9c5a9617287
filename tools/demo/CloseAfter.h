// Tests start the demo programs unattended; MX_DEMO_CLOSE_AFTER_MS asks them to
// close themselves after that many milliseconds instead of waiting for a click.
#pragma once

#include <windows.h>

#include <optional>

namespace mx::demo {

inline std::optional<UINT> CloseAfterMs() {
    // Nine digits at most, so the number always fits.
    char text[10];
    DWORD length = GetEnvironmentVariableA("MX_DEMO_CLOSE_AFTER_MS", text, sizeof text);
    if (length == 0 || length >= sizeof text) return std::nullopt;
    UINT ms = 0;
    for (DWORD i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        ms = ms * 10 + static_cast<UINT>(text[i] - '0');
    }
    return ms;
}

} // namespace mx::demo
