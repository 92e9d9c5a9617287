#include "mxunzip/DisplayNames.h"

#include <algorithm>

#include "platform/FileSystem.h"
#include "platform/HostPaths.h"

namespace mx::unzip {

std::string HostForm(const std::string& entryName) {
#ifdef _WIN32
    return entryName;
#else
    std::string name = entryName;
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
#endif
}

std::string DisplayBase() {
    std::string folder = platform::CurrentFolder();
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    return folder;
}

std::string DisplayPath(const std::string& programPath, const std::string& base) {
    const std::string shown =
        programPath.rfind(base, 0) == 0 ? programPath.substr(base.size()) : platform::ToHostPath(programPath);
    return HostForm(shown);
}

} // namespace mx::unzip
