#include "mxunzip/Selection.h"

#include <algorithm>

namespace mx::unzip {

namespace {

std::vector<std::string> Unmatched(const std::vector<std::string>& patterns, const std::vector<bool>& hit) {
    std::vector<std::string> left;
    for (std::size_t i = 0; i < patterns.size(); ++i)
        if (!hit[i]) left.push_back(patterns[i]);
    return left;
}

} // namespace

CommandSelection::CommandSelection(std::vector<std::string> includes, std::vector<std::string> excludes,
                                   PatternRules rules)
    : includes_(std::move(includes)), excludes_(std::move(excludes)), includeHit_(includes_.size()),
      excludeHit_(excludes_.size()), rules_(rules) {}

bool CommandSelection::Chooses(const std::string& storedName) {
    // The component gives every separator as "\"; patterns are written with "/".
    std::string name = storedName;
    std::replace(name.begin(), name.end(), '\\', '/');
    // Every pattern is tried, not just the first that fits, so that each one
    // that names something is known to. As in unzip, a pattern names only
    // what is taken: one whose every entry is excluded named nothing.
    std::vector<std::size_t> naming;
    for (std::size_t i = 0; i < includes_.size(); ++i)
        if (MatchPattern(includes_[i], name, rules_)) naming.push_back(i);
    if (!includes_.empty() && naming.empty()) return false;
    bool excluded = false;
    for (std::size_t i = 0; i < excludes_.size(); ++i)
        if (MatchPattern(excludes_[i], name, rules_)) excluded = excludeHit_[i] = true;
    if (excluded) return false;
    for (std::size_t i : naming)
        includeHit_[i] = true;
    return true;
}

std::vector<std::string> CommandSelection::UnmatchedIncludes() const { return Unmatched(includes_, includeHit_); }

std::vector<std::string> CommandSelection::UnmatchedExcludes() const { return Unmatched(excludes_, excludeHit_); }

void CommandSelection::Restart() {
    std::fill(includeHit_.begin(), includeHit_.end(), false);
    std::fill(excludeHit_.begin(), excludeHit_.end(), false);
}

} // namespace mx::unzip
