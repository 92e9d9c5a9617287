#pragma once
#include <string>

namespace mx::platform::posix {

// Translates errno after a failed call on hostPath into the Windows error code the
// same failure gives there (a missing file and a missing folder differ).
int WindowsErrorFromErrno(int error, const std::string& hostPath);

} // namespace mx::platform::posix
