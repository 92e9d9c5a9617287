/*
 * Turns program path text into host forms. When folded lookup is on, the key is the path with
 * ASCII letters uppercased; otherwise it is the path itself. The host form swaps backslashes for
 * slashes.
 */
#include "platform/HostNames.h"

#include <algorithm>

#include "platform/HostPaths.h"
#include "platform/posix/FolderNameCache.h"
#include "platform/posix/StandIns.h"

namespace mx::platform {

std::string HostNameComponent(std::string_view name) { return posix::WithStandIns(name); }

bool HostNamesHoldBackslash() { return true; }

std::string HostNameKey(const std::string& programPath) {
    // With case-sensitive names the path is its own key, so "a.txt" and "A.TXT" differ.
    if (!posix::FoldedLookupOn()) return programPath;
    // Found as Wine finds them: ASCII letters in one case.
    std::string key = programPath;
    // Only bytes a to z change, so UTF-8 bytes pass through: "z:\dir\é.txt" becomes
    // "Z:\DIR\é.TXT".
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return key;
}

std::string HostFormOf(const std::string& programPath) {
    std::string path = programPath;
    std::replace(path.begin(), path.end(), '\\', '/');
    return HostNamesOn() ? posix::WithoutStandIns(path) : path;
}

} // namespace mx::platform
