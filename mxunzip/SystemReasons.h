#pragma once
// The host's own words for a failure of the file layer, whose codes are
// Windows error codes on every host: on Windows its message for the code,
// elsewhere the C library's text for the matching errno ("No space left on
// device"), so a user reads what other programs on the host would say. (The
// platform's SystemErrorText gives Windows' words on every host, as the
// wizard shows them.)
#include <string>

namespace mx::unzip {

// Not the system's code: a file stands where a folder of the path must be.
inline constexpr int kFileInTheWay = -2;

std::string HostErrorText(int windowsErrorCode);

// Why no file could be made at name (a program path), found by trying what
// the create tries, as the create keeps no code: the system's code, or
// kFileInTheWay; 0 where the trial succeeds (the cause has passed).
int WhyNoFile(const std::string& name);

} // namespace mx::unzip
