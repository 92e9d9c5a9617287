/*
 * Converts between the program's path text and std::filesystem paths, treating the bytes as UTF-8
 * on Windows when host names are on.
 */
#include "mxunzip/FsPaths.h"

#include "platform/HostPaths.h"

namespace mx::unzip {

std::filesystem::path FsPath(const std::string& hostPath) {
#ifdef _WIN32
    if (platform::HostNamesOn())
        return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(hostPath.data()), hostPath.size()));
#endif
    return std::filesystem::path(hostPath);
}

std::string FsText(const std::filesystem::path& path) {
#ifdef _WIN32
    if (platform::HostNamesOn()) {
        const std::u8string text = path.u8string();
        return std::string(reinterpret_cast<const char*>(text.data()), text.size());
    }
#endif
    return path.string();
}

} // namespace mx::unzip
