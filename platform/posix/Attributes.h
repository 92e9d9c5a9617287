#pragma once
// Windows attributes as a POSIX file's mode.
#include <cstdint>
#include <sys/stat.h>

#include "platform/FileSystem.h"

namespace mx::platform::posix {

// Only the read-only mark has a meaning here; it is the owner's write right.
inline mode_t ModeForAttributes(mode_t mode, std::uint32_t attributes) {
    mode &= 07777;
    return (attributes & kAttrReadOnly) ? (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
}

} // namespace mx::platform::posix
