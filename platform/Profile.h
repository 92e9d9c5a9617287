#pragma once
// Private-profile (INI) files as the system writes them: a bare file name lands
// in the Windows folder; the file and the section are created when missing,
// other entries stay, an existing value is replaced.
// <windows.h> defines WriteProfileString as a macro: a file that includes both
// must #undef it after <windows.h>.
#include <string>

namespace mx::platform {

// True when the entry was written.
bool WriteProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value);

} // namespace mx::platform
