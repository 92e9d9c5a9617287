#pragma once
// The parts of a path in the program's own (Windows) form, found by text alone.
// A drive's colon ends a folder as a backslash does: "C:name" is the file
// "name" in the current folder of drive C.
#include <cstddef>
#include <string>
#include <string_view>

namespace mx::platform {

// What follows the last "\" or ":"; the whole path when there is neither.
std::string FilePart(std::string_view path);

// Everything up to and including the last "\" or ":"; "" when there is neither.
std::string FolderPart(std::string_view path);

// The folder part without its final "\", except where that "\" is the root
// ("\", "C:\") or ends a "\\" (the start of a network name).
std::string FileDir(std::string_view path);
// The length of FileDir(path), found without copying.
std::size_t FileDirLength(std::string_view path);

// Windows opens these as devices in any folder, whatever follows a dot and
// whatever the letter case: "nul.txt" is the null device, "com1.log" a port.
bool IsDeviceName(std::string_view name);

} // namespace mx::platform
