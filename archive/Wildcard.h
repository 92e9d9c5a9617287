#pragma once
// Matching stored names against file patterns with "*" and "?".
#include <string>

namespace mx::archive {

// True when name matches pattern. Both may hold "*" and "?" (a stored name can
// carry them too, and then matches as a pattern of its own). Before comparing,
// a pattern or name ending in "." loses that dot, and one without a dot gains ".*"
// when the other holds ".*", so "*." means "*" and "readme.*" also names a plain
// "readme". Only ASCII letters are compared without regard to case.
bool MatchWildcard(const std::string& pattern, const std::string& name);

} // namespace mx::archive
