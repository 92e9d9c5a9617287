#pragma once
#include <string>
#include <vector>

namespace mx::archive {

// An ordered list of texts, as the component's FileSpec and Passwords hold them.
using TStringList = std::vector<std::string>;

} // namespace mx::archive
