/*
 * Builds the host path of an extracted entry. The stored name is split at its separators, unsafe
 * components are dropped, and each other component passes through the host's naming. The folders
 * (when stored folders are used) and the file name are then joined below the extract folder.
 */
#include "mxunzip/OutputPaths.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "archive/HostLanding.h"
#include "archive/OutputNames.h"
#include "platform/HostNames.h"
#include "platform/HostPaths.h"

namespace mx::unzip {

std::string HostOutputName(const std::string& text, std::uint8_t madeOn, const std::string& extractDir,
                           bool useStoredDirs) {
    if (!platform::HostNamesOn()) {
        // With host names off, every "/" becomes "\" and the component's OutputNameFor builds the
        // name.
        std::string name = text;
        std::replace(name.begin(), name.end(), '/', '\\');
        return archive::OutputNameFor(name, extractDir, useStoredDirs);
    }
    const bool backslashIsName = platform::HostNamesHoldBackslash() && archive::MadeOnUnixLike(madeOn);
    const char* separators = backslashIsName ? "/" : "/\\";
    std::size_t start = 0;
    if (!platform::HostNamesHoldBackslash() && text.size() >= 2 && text[1] == ':' &&
        std::isalpha(static_cast<unsigned char>(text[0])))
        start = 2;
    // The last component is the file's name, even where it goes (a name of
    // dots only leaves none, and the entry fails for want of one).
    std::vector<std::string> folders;
    std::string file;
    // Running up to start == size keeps a final empty part, so a name ending in a separator leaves
    // the file name empty. Example: "a/../b.txt" below "C:\out" gives "C:\out\a\b.txt", because
    // ".." is dropped, not resolved.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(separators, start);
        if (end == std::string::npos) end = text.size();
        const std::string part = text.substr(start, end - start);
        const std::string landed =
            part.empty() || part == "." || part == ".." ? std::string() : platform::HostNameComponent(part);
        if (end == text.size())
            file = landed;
        else if (!landed.empty())
            folders.push_back(landed);
        start = end + 1;
    }
    std::string path = extractDir;
    if (path.empty() || path.back() != '\\') path += '\\';
    if (useStoredDirs)
        for (const std::string& folder : folders)
            path += folder + '\\';
    path += file;
    return path;
}

} // namespace mx::unzip
