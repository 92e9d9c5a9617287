#pragma once
#include <string>
#include <sys/stat.h>

namespace mx::platform::posix {

// The current folder in Windows form ("Z:\home\user"), kept beside the host's.
std::string CurrentWindowsFolder();
void SetCurrentWindowsFolder(const std::string& folder);
// Resolves a Windows path against the current folder into "X:\a\b" form, with
// "." and "..", and the dots and spaces that end names, applied as Windows
// applies them; "" for a name Windows refuses (empty, or spaces only).
std::string AbsoluteWindowsPath(const std::string& path);

// A Windows path found on the host: where it is, and whether it exists (with
// what lstat said of it then).
struct HostEntry {
    std::string path; // "" when the drive is not mapped
    bool exists = false;
    struct stat status {};
};
// pathOnly: the caller wants only where; exists may then be left false.
HostEntry ResolveHostEntry(const std::string& windowsPath, bool pathOnly = false);

} // namespace mx::platform::posix
