/*
 * Makes names fit for the terminal. Printable escapes control bytes, HostForm converts an entry
 * name before escaping it, and DisplayPath strips the DisplayBase prefix from output paths.
 */
#include "mxunzip/DisplayNames.h"

#include "platform/FileSystem.h"
#include "platform/HostNames.h"
#include "platform/HostPaths.h"

namespace mx::unzip {

std::string Printable(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            shown += '^';
            // XOR with 0x40 maps 0x01 to "A" and 0x1B to "[", and maps 0x7F to "?", giving "^?".
            shown += static_cast<char>(b ^ 0x40);
        } else {
            shown += c;
        }
    }
    return shown;
}

std::string HostForm(const std::string& entryName) { return Printable(platform::HostFormOf(entryName)); }

std::string DisplayBase() {
    std::string folder = platform::CurrentFolder();
    // The trailing separator keeps "C:\work" from matching "C:\workshop\x" as a prefix; a root
    // such as "C:\" gets no second one.
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    return folder;
}

std::string DisplayPath(const std::string& programPath, const std::string& base) {
    if (programPath.rfind(base, 0) == 0) return HostForm(programPath.substr(base.size()));
    return Printable(platform::ToHostPath(programPath));
}

} // namespace mx::unzip
