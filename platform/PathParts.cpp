/*
 * Splits program-form paths by text alone: the file part starts after the last "\" or ":", and the
 * folder part is everything before it.
 */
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
    // Keeps the final "\" of a root or a network start: "C:\a\b" gives "C:\a", but "C:\b" gives
    // "C:\" and "\\b" gives "\\".
    if (dir > 1 && path[dir - 1] == '\\' && path[dir - 2] != ':' && path[dir - 2] != '\\') --dir;
    return dir;
}

std::string FileDir(std::string_view path) { return std::string(path.substr(0, FileDirLength(path))); }

bool IsDeviceName(std::string_view name) {
    std::string base(name.substr(0, name.find('.')));
    // Spaces before the dot are ignored, so "nul .txt" and "Com1 " count as devices; "COM0" and
    // "COM10" do not.
    base.erase(base.find_last_not_of(' ') + 1);
    for (char& c : base)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) && base[3] >= '1' &&
           base[3] <= '9';
}

} // namespace mx::platform
