#pragma once
// Which entries a command line takes: those a pattern names (every entry
// when none is given) and no exclusion names. It remembers which patterns
// named something, so that each one that named nothing can be told.
#include <string>
#include <vector>

#include "mxunzip/Patterns.h"

namespace mx::unzip {

class CommandSelection {
public:
    CommandSelection(std::vector<std::string> includes, std::vector<std::string> excludes, PatternRules rules);

    // Whether the entry of this stored name ("/" or "\" separated, as the
    // component decodes it) is taken. A folder's name ends with a separator.
    bool Chooses(const std::string& storedName);
    // The patterns, and the exclusions, that named no entry so far (a
    // pattern names an entry only where no exclusion takes it away again).
    std::vector<std::string> UnmatchedIncludes() const;
    std::vector<std::string> UnmatchedExcludes() const;
    // Forgets what matched, for the next archive.
    void Restart();

private:
    std::vector<std::string> includes_, excludes_;
    std::vector<bool> includeHit_, excludeHit_;
    PatternRules rules_;
};

} // namespace mx::unzip
