#include "platform/PathParts.h"

namespace mx::platform {

namespace {
// Where the file part starts: one past the last "\" or ":", or 0.
std::size_t FilePartStart(std::string_view path) {
    const auto cut = path.find_last_of("\\:");
    return cut == std::string_view::npos ? 0 : cut + 1;
}
} // namespace

std::string FilePart(std::string_view path) { return std::string(path.substr(FilePartStart(path))); }

std::string FolderPart(std::string_view path) { return std::string(path.substr(0, FilePartStart(path))); }

std::size_t FileDirLength(std::string_view path) {
    std::size_t dir = FilePartStart(path);
    if (dir > 1 && path[dir - 1] == '\\' && path[dir - 2] != ':' && path[dir - 2] != '\\') --dir;
    return dir;
}

std::string FileDir(std::string_view path) { return std::string(path.substr(0, FileDirLength(path))); }

} // namespace mx::platform
