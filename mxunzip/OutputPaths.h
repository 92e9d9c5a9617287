#pragma once
// Where mxunzip writes an entry: below the target folder, under its stored
// name as the host allows it, rather than as the component names files for
// the wizard (Windows' rules, which on Linux model Wine).
//
// Only "/" separates, and "\" too except in a name made on a Unix-like system
// on a host whose names may hold it (Linux), as Info-ZIP unzip reads it there.
// Empty, "." and ".." components go, so nothing lands outside the target;
// each other component lands as platform::HostNameComponent makes it (every
// character on Linux; on Windows "_" for what the file system refuses). On
// Windows a leading drive goes, as the component drops it.
#include <cstdint>
#include <string>

namespace mx::unzip {

// text: the stored name in the program's code page, separators as stored;
// madeOn: the system of "version made by". With host names off
// (platform::UseHostNames), the component's own rule.
std::string HostOutputName(const std::string& text, std::uint8_t madeOn, const std::string& extractDir,
                           bool useStoredDirs);

} // namespace mx::unzip
