#include "platform/Profile.h"

#include <windows.h>
// winbase.h maps this name to its own ANSI function, which is not ours.
#undef WriteProfileString

namespace mx::platform {

bool WriteProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value) {
    return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str()) != FALSE;
}

} // namespace mx::platform
