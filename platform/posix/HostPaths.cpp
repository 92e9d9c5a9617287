// Windows paths on a Linux host. The drive Z: is the host's root, as under Wine,
// and tests map further letters to folders of their own. Like Windows (and
// Wine), names are found without regard to the case of ASCII letters (unless the
// program asks for case-sensitive names): a path component that does not exist
// as spelled is looked up among its siblings.
#include "platform/HostPaths.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstring>
#include <map>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/posix/FolderNameCache.h"
#include "platform/posix/PosixState.h"
#include "platform/posix/StandIns.h"

namespace mx::platform {

namespace {

std::atomic<bool> gHostNames{false};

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

// Finds name in folder, exactly or else ignoring ASCII case; missing tells
// whether it is in neither spelling.
std::string FindComponent(const std::string& folder, const std::string& name, bool& missing) {
    std::string exact = JoinHost(folder, name);
    if (name == "." || name == ".." || Exists(exact)) return exact;
    std::string found = posix::FindFoldedName(folder, name);
    missing = found.empty();
    return found.empty() ? exact : JoinHost(folder, found);
}

std::vector<std::string> SplitComponents(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find_first_of("\\/", start);
        if (end == std::string::npos) end = path.size();
        if (end > start) parts.emplace_back(path, start, end - start);
        start = end + 1;
    }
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

namespace {
// "X:\a\b" with nothing to resolve: no "/", no empty component, none that ends
// in a dot or a space ("." and ".." among them). Nearly every path the component
// builds is like this, and it is its own answer.
bool AlreadyAbsolute(const std::string& path) {
    if (path.size() < 3 || path[1] != ':' || path[2] != '\\' || !std::isalpha(static_cast<unsigned char>(path[0])))
        return false;
    if (path.size() == 3) return true;
    if (path.back() == '\\' || path.find('/') != std::string::npos || path.find("\\\\") != std::string::npos)
        return false;
    for (std::size_t end = path.find('\\', 3);; end = path.find('\\', end + 1)) {
        const char last = end == std::string::npos ? path.back() : path[end - 1];
        if (last == '.' || last == ' ') return false;
        if (end == std::string::npos) return true;
    }
}

// Windows drops the dots and spaces that end a path's last name ("readme.txt. "
// is "readme.txt", "..." the folder itself) and one dot that ends a folder's
// name on the way ("sub.\x" is "sub\x", while "sub \x" keeps its space).
std::string TrimmedName(const std::string& name, bool last) {
    if (last) return name.substr(0, name.find_last_not_of(". ") + 1);
    if (name.back() == '.') return name.substr(0, name.size() - 1);
    return name;
}
} // namespace

std::string AbsoluteWindowsPath(const std::string& path) {
    if (AlreadyAbsolute(path)) {
        std::string result = path;
        result[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(result[0])));
        return result;
    }
    // Windows refuses an empty name, and one of spaces only, rather than take it
    // for the current folder.
    if (path.find_first_not_of(' ') == std::string::npos) return {};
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
    const std::vector<std::string> given = SplitComponents(rest);
    for (std::size_t i = 0; i < given.size(); ++i) {
        const std::string& p = given[i];
        if (p == ".") continue;
        if (p == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        std::string name = TrimmedName(p, i + 1 == given.size());
        if (!name.empty()) parts.push_back(std::move(name));
    }
    std::string result{drive, ':'};
    if (parts.empty()) return result + "\\";
    for (auto& p : parts)
        result += "\\" + p;
    return result;
}

} // namespace posix

namespace posix {

HostEntry ResolveHostEntry(const std::string& windowsPath, bool pathOnly) {
    HostEntry entry;
    std::string absolute = AbsoluteWindowsPath(windowsPath);
    if (absolute.empty()) return entry;
    auto it = Drives().find(absolute[0]);
    if (it == Drives().end()) return entry;
    // Names found as spelled only are where their text says: no look-up is
    // needed for where, one for whether.
    const bool spelled = !FoldedLookupOn();
    auto settle = [&entry, pathOnly, spelled](std::string path) {
        if (!(pathOnly && spelled)) entry.exists = lstat(path.c_str(), &entry.status) == 0;
        entry.path = std::move(path);
        return entry;
    };
    if (absolute.size() <= 3) return settle(it->second);
    std::string relative = absolute.substr(3);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    // Only now, with every separator in place: a stand-in is a name's own character.
    if (gHostNames) relative = WithoutStandIns(relative);
    const std::string direct = JoinHost(it->second, relative);
    if (spelled) return settle(direct);
    // Most paths exist as spelled, or name a new entry in a folder that does:
    // two look-ups at most then, instead of one per component.
    const auto lastSlash = relative.find_last_of('/');
    const std::string parent =
        lastSlash == std::string::npos ? it->second : JoinHost(it->second, relative.substr(0, lastSlash));
    const std::string lastName = lastSlash == std::string::npos ? relative : relative.substr(lastSlash + 1);
    if (lstat(direct.c_str(), &entry.status) == 0) {
        entry.exists = true;
        entry.path = direct;
        return entry;
    }
    struct stat folder {};
    if (stat(parent.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode)) {
        std::string found = FindFoldedName(parent, lastName, &folder.st_mtim);
        if (found.empty()) {
            entry.path = direct;
            return entry;
        }
        return settle(JoinHost(parent, found));
    }
    // Below a missing folder nothing can exist: the rest is joined as spelled,
    // so a path thousands of levels deep costs one look-up per level that exists.
    std::string host = it->second;
    bool missing = false;
    std::size_t start = 0;
    while (start < relative.size() && !missing) {
        std::size_t end = std::min(relative.find('/', start), relative.size());
        if (end > start) host = FindComponent(host, relative.substr(start, end - start), missing);
        start = end + 1;
    }
    if (start < relative.size()) host = JoinHost(host, relative.substr(start));
    return settle(host);
}

} // namespace posix

void SetCaseSensitiveNames(bool on) { posix::SetFoldedLookup(!on); }

void UseHostNames(bool on) {
    gHostNames = on;
    // The current folder is kept in the program's form, which changes with it.
    posix::SetCurrentWindowsFolder({});
}

bool HostNamesOn() { return gHostNames; }

bool HostReservesDeviceNames() { return false; }

std::string ToHostPath(const std::string& windowsPath) { return posix::ResolveHostEntry(windowsPath, true).path; }

bool DriveMapped(char letter) {
    return Drives().count(static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))) != 0;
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
    if (gHostNames) {
        // Every character of a Linux name is the name's: only "/" separates.
        for (std::size_t start = 0; start < rest.size();) {
            const std::size_t end = std::min(rest.find('/', start), rest.size());
            if (end > start) result += "\\" + posix::WithStandIns(std::string_view(rest).substr(start, end - start));
            start = end + 1;
        }
    } else {
        for (auto& p : SplitComponents(rest))
            result += "\\" + p;
    }
    if (result.size() == 2) result += "\\";
    return result;
}

} // namespace mx::platform
