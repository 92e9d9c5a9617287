#pragma once
// Whether a name is a file that exists (a folder of that name is not).
#include <string>

#include "platform/FileSystem.h"

namespace mx::setup {

inline bool IsExistingFile(const std::string& path) {
    return platform::FindFirstExists(path) && !platform::FolderExists(path);
}

} // namespace mx::setup
