#pragma once
// The user's settings from an earlier installation: an existing file of one
// of these names is kept whatever the archive holds, in any letter case and
// in any folder of the installation.
#include <string>

namespace mx::setup {

// Whether the output file is one of them, by its name part alone.
bool IsKeptSettingsFile(const std::string& outputName);

} // namespace mx::setup
