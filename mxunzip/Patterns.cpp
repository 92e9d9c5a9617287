#include "mxunzip/Patterns.h"

#include <cstddef>

namespace mx::unzip {

namespace {

char Fold(char c, bool ignoreCase) { return ignoreCase && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Matches one pattern element at p against c; sets next to the element's end.
// A "[" that never closes is an ordinary character.
bool MatchOne(const std::string& p, std::size_t at, char c, const PatternRules& rules, std::size_t& next) {
    const char pc = p[at];
    if (pc == '?') {
        next = at + 1;
        return true;
    }
    if (pc == '\\' && !rules.backslashSeparates && at + 1 < p.size()) {
        next = at + 2;
        return Fold(p[at + 1], rules.ignoreCase) == Fold(c, rules.ignoreCase);
    }
    if (pc == '[') {
        std::size_t i = at + 1;
        const bool negated = i < p.size() && (p[i] == '!' || p[i] == '^');
        if (negated) ++i;
        bool found = false;
        bool first = true;
        const char fc = Fold(c, rules.ignoreCase);
        for (; i < p.size() && (first || p[i] != ']'); first = false) {
            char low = p[i];
            if (low == '\\' && !rules.backslashSeparates && i + 1 < p.size()) low = p[++i];
            char high = low;
            if (i + 2 < p.size() && p[i + 1] == '-' && p[i + 2] != ']') {
                high = p[i + 2];
                i += 2;
            }
            ++i;
            const char fl = Fold(low, rules.ignoreCase), fh = Fold(high, rules.ignoreCase);
            if ((fc >= fl && fc <= fh) || (c >= low && c <= high)) found = true;
        }
        if (i < p.size()) {
            next = i + 1;
            return found != negated;
        }
        // No closing bracket: the "[" stands for itself.
    }
    next = at + 1;
    return Fold(pc, rules.ignoreCase) == Fold(c, rules.ignoreCase);
}

} // namespace

bool MatchPattern(const std::string& rawPattern, const std::string& name, const PatternRules& rules) {
    std::string pattern = rawPattern;
    if (rules.backslashSeparates)
        for (char& c : pattern)
            if (c == '\\') c = '/';
    // One "*" at a time is enough: on a mismatch the last "*" takes one more
    // character, and each name position is tried once per "*".
    std::size_t p = 0, n = 0;
    std::size_t starP = std::string::npos, starN = 0;
    while (n < name.size()) {
        std::size_t next = 0;
        if (p < pattern.size() && pattern[p] == '*') {
            starP = ++p;
            starN = n;
            continue;
        }
        if (p < pattern.size() && MatchOne(pattern, p, name[n], rules, next)) {
            p = next;
            ++n;
            continue;
        }
        if (starP == std::string::npos) return false;
        p = starP;
        n = ++starN;
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

PatternRules HostPatternRules(bool ignoreCase) {
#ifdef _WIN32
    (void)ignoreCase;
    return PatternRules{true, true};
#else
    return PatternRules{ignoreCase, false};
#endif
}

} // namespace mx::unzip
