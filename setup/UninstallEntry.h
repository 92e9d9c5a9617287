#pragma once
// The values beside DisplayName and Uninstallstring that the system's list of
// installed programs, and the package managers reading it, show: version,
// publisher, icon, folder, size, and that the product has no modify or repair
// mode.
#include <cstdint>
#include <string>

#include "platform/Registry.h"

namespace mx::setup {

// Writes them into the open entry; raises the registry failure of the first
// value that cannot be written.
void WriteUninstallDetails(platform::RegRoot root, const std::string& key, const std::string& installFolder,
                           std::uint64_t installedBytes);

} // namespace mx::setup
