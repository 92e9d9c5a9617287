#pragma once
// What landed in a folder, compared whole: each regular file's path below it
// ("/"-separated) and its bytes.
#include <map>
#include <string>

namespace mx::test {

std::map<std::string, std::string> FilesBelow(const std::string& hostFolder);

} // namespace mx::test
