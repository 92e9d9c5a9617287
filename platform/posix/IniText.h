#pragma once
// The text of a private-profile file after one entry is written, as Wine's
// writer leaves it: the whole file is rewritten with CRLF line ends, blank lines
// dropped and the blanks around names and values trimmed; sections and keys are
// matched without regard to ASCII case (the first matching section wins); a
// missing section goes to the end, a missing key to the end of its section.
#include <string>

namespace mx::platform::posix {

std::string UpdateIniText(const std::string& text, const std::string& section, const std::string& key,
                          const std::string& value);

} // namespace mx::platform::posix
