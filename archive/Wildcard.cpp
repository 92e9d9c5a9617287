#include "archive/Wildcard.h"

#include <algorithm>

#include "archive/AsciiText.h"

namespace mx::archive {

namespace {

bool AllStars(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == '*'; });
}

// Names come from archives, so a hostile one full of "*" could make the
// backtracking below explode. Past this many comparisons a match is refused:
// no real name and specification come anywhere near it.
constexpr long kComparisonBudget = 1'000'000;

class Matcher {
public:
    bool Match(std::string spec, std::string name) {
        if (++comparisons_ > kComparisonBudget) return false;
        std::replace(spec.begin(), spec.end(), '/', '\\');
        std::replace(name.begin(), name.end(), '/', '\\');
        if (!spec.empty() && spec.back() == '.')
            spec.pop_back();
        else if (spec.find('.') == std::string::npos && name.find(".*") != std::string::npos)
            spec += ".*";
        if (!name.empty() && name.back() == '.')
            name.pop_back();
        else if (name.find('.') == std::string::npos && spec.find(".*") != std::string::npos)
            name += ".*";
        if (spec.empty() || name.empty()) {
            const std::string& other = spec.empty() ? name : spec;
            return !other.empty() && AllStars(other);
        }

        std::size_t i = 0, j = 0;
        while (i < spec.size() && j < name.size()) {
            char s = spec[i], n = name[j];
            if (s == '?' || n == '?') {
                ++i, ++j;
            } else if (s == '*') {
                if (i + 1 == spec.size()) return true;
                std::string rest = spec.substr(i + 1);
                for (std::size_t k = j; k < name.size(); ++k)
                    if (Match(rest, name.substr(k))) return true;
                return false;
            } else if (n == '*') {
                if (j + 1 == name.size()) return true;
                std::string rest = name.substr(j + 1);
                for (std::size_t k = i; k < spec.size(); ++k)
                    if (Match(rest, spec.substr(k))) return true;
                return false;
            } else if (UpperAscii(s) != UpperAscii(n)) {
                return false;
            } else {
                ++i, ++j;
            }
        }
        if (i >= spec.size() && j >= name.size()) return true;
        if (i >= spec.size()) return AllStars(std::string_view(name).substr(j));
        if (j >= name.size()) return AllStars(std::string_view(spec).substr(i));
        return false;
    }

private:
    long comparisons_ = 0;
};

} // namespace

bool MatchWildcard(const std::string& spec, const std::string& name) { return Matcher().Match(spec, name); }

} // namespace mx::archive
