#pragma once
#include <string>

namespace mx::platform::posix {

// The current folder in Windows form ("Z:\home\user"), kept beside the host's.
std::string CurrentWindowsFolder();
void SetCurrentWindowsFolder(const std::string& folder);
// Resolves a Windows path against the current folder into "X:\a\b" form, with
// "." and ".." applied as Windows applies them.
std::string AbsoluteWindowsPath(const std::string& path);

} // namespace mx::platform::posix
