#pragma once
// The patterns of mxunzip's command line, as unzip users write them. They are
// matched against the whole stored path, folders separated by "/":
//   *      any run of characters, "/" included
//   ?      one character
//   [...]  one character of a set: "a-z" a range, "!" or "^" first: not in it
//   \c     the character c itself (where "\" is no separator)
// The component's FileSpec rules (file part only, case ignored) stay the
// wizard's: this is the command line's own selection.
#include <string>

namespace mx::unzip {

struct PatternRules {
    bool ignoreCase = false;         // ASCII letters match in either case
    bool backslashSeparates = false; // "\" is a folder separator (Windows), not an escape
};

// Whether name ("/" separated) matches pattern. Bounded: a pattern of many
// "*" on a long name costs at most the product of their lengths.
bool MatchPattern(const std::string& pattern, const std::string& name, const PatternRules& rules);

// The rules of the host the program runs on: Windows names ignore case and
// take "\" as a separator.
PatternRules HostPatternRules(bool ignoreCase);

} // namespace mx::unzip
