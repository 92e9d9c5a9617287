// Windows paths on a Linux host. The drive Z: is the host's root, as under Wine,
// and tests map further letters to folders of their own. Like Windows (and
// Wine), names are found without regard to the case of ASCII letters: a path
// component that does not exist as spelled is looked up among its siblings.
#include "platform/HostPaths.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/posix/FolderNameCache.h"
#include "platform/posix/PosixState.h"

namespace mx::platform {

namespace {

std::map<char, std::string>& Drives() {
    static std::map<char, std::string> drives{{'Z', "/"}};
    return drives;
}

bool Exists(const std::string& hostPath) {
    struct stat st {};
    return lstat(hostPath.c_str(), &st) == 0;
}

std::string JoinHost(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// Finds name in folder, exactly or else ignoring ASCII case.
std::string FindComponent(const std::string& folder, const std::string& name) {
    std::string exact = JoinHost(folder, name);
    if (name == "." || name == ".." || Exists(exact)) return exact;
    std::string found = posix::FindFoldedName(folder, name);
    return found.empty() ? exact : JoinHost(folder, found);
}

std::vector<std::string> SplitComponents(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

} // namespace

void MapDrive(char letter, const std::string& hostFolder) {
    char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (hostFolder.empty())
        Drives().erase(upper);
    else
        Drives()[upper] = hostFolder;
}

namespace posix {

std::string AbsoluteWindowsPath(const std::string& path) {
    std::string current = CurrentWindowsFolder();
    char drive = current.empty() ? 'Z' : current[0];
    std::string rest = path;
    std::string base;
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
        char given = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
        rest = path.substr(2);
        bool rooted = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
        if (!rooted && given == drive) base = current;
        drive = given;
    } else if (!path.empty() && (path[0] == '\\' || path[0] == '/')) {
        base.clear();
    } else {
        base = current;
    }
    std::vector<std::string> parts;
    if (!base.empty())
        for (auto& p : SplitComponents(base.substr(2)))
            parts.push_back(p);
    for (auto& p : SplitComponents(rest)) {
        if (p == ".") continue;
        if (p == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(p);
    }
    std::string result{drive, ':'};
    if (parts.empty()) return result + "\\";
    for (auto& p : parts)
        result += "\\" + p;
    return result;
}

} // namespace posix

std::string ToHostPath(const std::string& windowsPath) {
    std::string absolute = posix::AbsoluteWindowsPath(windowsPath);
    auto it = Drives().find(absolute[0]);
    if (it == Drives().end()) return {};
    std::string host = it->second;
    for (auto& part : SplitComponents(absolute.substr(2)))
        host = FindComponent(host, part);
    return host;
}

std::string FromHostPath(const std::string& hostPath) {
    std::string absolute = hostPath;
    if (absolute.empty() || absolute[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd)) absolute = JoinHost(cwd, hostPath);
    }
    // The longest mapped folder that holds the path names its drive.
    char bestDrive = 'Z';
    std::size_t bestLength = 0;
    for (auto& [letter, folder] : Drives()) {
        std::string prefix = folder;
        while (prefix.size() > 1 && prefix.back() == '/')
            prefix.pop_back();
        if (prefix == "/") continue;
        bool inside = absolute.compare(0, prefix.size(), prefix) == 0 &&
                      (absolute.size() == prefix.size() || absolute[prefix.size()] == '/');
        if (inside && prefix.size() > bestLength) {
            bestDrive = letter;
            bestLength = prefix.size();
        }
    }
    std::string rest = absolute.substr(bestLength);
    std::string result{bestDrive, ':'};
    for (auto& p : SplitComponents(rest))
        result += "\\" + p;
    if (result.size() == 2) result += "\\";
    return result;
}

} // namespace mx::platform
