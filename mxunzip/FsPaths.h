#pragma once
// Host paths of the program's text as the standard library's file system
// takes them. With host names on, Windows' text is UTF-8, which the library
// would read in the ANSI code page; on Linux the bytes are the path.
#include <filesystem>
#include <string>

namespace mx::unzip {

std::filesystem::path FsPath(const std::string& hostPath);
std::string FsText(const std::filesystem::path& path);

} // namespace mx::unzip
