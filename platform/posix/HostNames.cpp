#include "platform/HostNames.h"

#include <algorithm>

#include "platform/HostPaths.h"
#include "platform/posix/StandIns.h"

namespace mx::platform {

std::string HostNameComponent(std::string_view name) { return posix::WithStandIns(name); }

bool HostNamesHoldBackslash() { return true; }

std::string HostFormOf(const std::string& programPath) {
    std::string path = programPath;
    std::replace(path.begin(), path.end(), '\\', '/');
    return HostNamesOn() ? posix::WithoutStandIns(path) : path;
}

} // namespace mx::platform
