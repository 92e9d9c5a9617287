/*
 * Turns the archive argument into the files to open, and says why a named archive cannot be read.
 * FindArchives takes a name that exists, or one with no wildcard, as a single path; otherwise it
 * scans the pattern's folder for regular files whose names match. WhyNoArchiveFile looks only at
 * the path's type, while WhyNotOpened opens it for reading, and each returns an empty string when
 * it finds nothing wrong.
 */
#include "mxunzip/ArchiveFiles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "mxunzip/FsPaths.h"
#include "mxunzip/Patterns.h"
#include "mxunzip/SystemReasons.h"
#include "platform/File.h"
#include "platform/HostPaths.h"

namespace mx::unzip {

namespace fs = std::filesystem;

namespace {

bool HasWildcard(const std::string& text) { return text.find_first_of("*?[") != std::string::npos; }

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(FsPath(path), ec);
}

} // namespace

ArchiveNames FindArchives(const std::string& given) {
    ArchiveNames found;
    // A name that exists is taken as it stands even if it holds "*", "?" or "[", so a file named
    // that way is never read as a pattern.
    if (Exists(given) || !HasWildcard(given)) {
        // A name not there may be one given without its ".zip".
        if (!Exists(given) && Exists(given + ".zip"))
            found.paths.push_back(given + ".zip");
        else
            found.paths.push_back(given);
        return found;
    }
    // Only the file part may hold wildcards: the folder is where to look.
    const fs::path pattern = FsPath(given);
    const fs::path folder = pattern.has_parent_path() ? pattern.parent_path() : fs::path(".");
    const std::string filePattern = FsText(pattern.filename());
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = FsText(it->path().filename());
        if (!MatchPattern(filePattern, name, HostPatternRules(false))) continue;
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        // A bare pattern such as "*.zip" yields bare names, while one with a folder yields paths
        // joined to that folder.
        found.paths.push_back(pattern.has_parent_path() ? FsText(folder / FsPath(name)) : name);
    }
    std::sort(found.paths.begin(), found.paths.end());
    if (found.paths.empty()) found.missing = "no archive matches " + given;
    return found;
}

std::string WhyNoArchiveFile(const std::string& hostPath) {
    if (hostPath == "-") return "reading an archive from standard input is not supported";
    std::error_code ec;
    const fs::file_status status = fs::status(FsPath(hostPath), ec);
    if (status.type() == fs::file_type::not_found) return "no such file or folder";
    if (ec) return ec.message();
    if (status.type() == fs::file_type::directory) return "is a folder, not an archive";
    return {};
}

std::string WhyNotOpened(const std::string& hostPath) {
    platform::File file;
    if (const int error = file.OpenRead(platform::FromHostPath(hostPath))) return HostErrorText(error);
    return {};
}

} // namespace mx::unzip
