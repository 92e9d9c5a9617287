#include "archive/Wildcard.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "archive/AsciiText.h"

namespace mx::archive {

namespace {

// The comparison takes remainders of the two texts again and again, and
// prepares each pair anew: a final "." dropped, ".*" appended. A remainder is
// therefore a range of one of the two original texts, perhaps followed by an
// appended ".*", and what the preparation asks of it ("does it hold a dot?",
// "does it hold .*?") is answered from counts made once per text, not by
// scanning it: names come from archives and may be 64 KB long.
struct Base {
    std::string text;
    std::vector<std::uint32_t> dots;     // dots[i]: "." among text[0, i)
    std::vector<std::uint32_t> dotStars; // dotStars[i]: ".*" starting in text[0, i - 1)

    explicit Base(std::string t) : text(std::move(t)), dots(text.size() + 1, 0), dotStars(text.size() + 1, 0) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            dots[i + 1] = dots[i] + (text[i] == '.');
            dotStars[i + 1] = dotStars[i] + (i > 0 && text[i - 1] == '.' && text[i] == '*');
        }
    }
};

// A remainder: text[begin, end) of a base, and ".*" after it when appended.
struct Text {
    const Base* base;
    std::size_t begin, end;
    bool plusDotStar = false;

    std::size_t Size() const { return end - begin + (plusDotStar ? 2 : 0); }
    bool Empty() const { return Size() == 0; }
    char At(std::size_t i) const {
        std::size_t own = end - begin;
        return i < own ? base->text[begin + i] : (i == own ? '.' : '*');
    }
    char Back() const { return At(Size() - 1); }
    bool HasDot() const { return plusDotStar || base->dots[end] > base->dots[begin]; }
    bool HasDotStar() const {
        if (plusDotStar) return true;
        if (end - begin < 2) return false;
        // Pairs starting at begin .. end - 2.
        return base->dotStars[end] > base->dotStars[begin + 1];
    }
    bool AllStars(std::size_t from) const {
        for (std::size_t i = from; i < Size(); ++i)
            if (At(i) != '*') return false;
        return true;
    }
    Text From(std::size_t i) const {
        std::size_t own = end - begin;
        if (i <= own) return {base, begin + i, end, plusDotStar};
        if (i == own + 1) return {&kStarOnly, 0, 1, false}; // the "*" of the appended ".*"
        return {base, end, end, false};
    }
    static const Base kStarOnly;
};

const Base Text::kStarOnly{"*"};

// Hostile pairs of patterns could still make the backtracking explode. Past
// this many steps a match is refused: no real name and pattern come
// anywhere near it.
constexpr long kStepBudget = 500'000;

class Matcher {
public:
    bool Match(Text pattern, Text name) {
        if (++steps_ > kStepBudget) return false;
        if (!pattern.Empty() && pattern.Back() == '.')
            --pattern.end; // a text ending in "." never has ".*" appended
        else if (!pattern.HasDot() && name.HasDotStar())
            pattern.plusDotStar = true;
        if (!name.Empty() && name.Back() == '.')
            --name.end;
        else if (!name.HasDot() && pattern.HasDotStar())
            name.plusDotStar = true;
        if (pattern.Empty() || name.Empty()) {
            const Text& other = pattern.Empty() ? name : pattern;
            return !other.Empty() && other.AllStars(0);
        }

        const std::size_t patternSize = pattern.Size(), nameSize = name.Size();
        std::size_t i = 0, j = 0;
        while (i < patternSize && j < nameSize) {
            if (++steps_ > kStepBudget) return false;
            char s = pattern.At(i), n = name.At(j);
            if (s == '?' || n == '?') {
                ++i, ++j;
            } else if (s == '*') {
                if (i + 1 == patternSize) return true;
                for (std::size_t k = j; k < nameSize; ++k)
                    if (Match(pattern.From(i + 1), name.From(k))) return true;
                return false;
            } else if (n == '*') {
                // A "*" in the name matches as a pattern too, the roles exchanged.
                if (j + 1 == nameSize) return true;
                for (std::size_t k = i; k < patternSize; ++k)
                    if (Match(name.From(j + 1), pattern.From(k))) return true;
                return false;
            } else if (UpperAscii(s) != UpperAscii(n)) {
                return false;
            } else {
                ++i, ++j;
            }
        }
        if (i >= patternSize && j >= nameSize) return true;
        if (i >= patternSize) return name.AllStars(j);
        return pattern.AllStars(i);
    }

private:
    long steps_ = 0;
};

} // namespace

bool MatchWildcard(const std::string& pattern, const std::string& name) {
    // "*.*" is what a whole archive is selected with, once per entry: a name
    // with no wildcard of its own that does not end in "." always matches it
    // (with a dot, the "*" runs to the last one; without, ".*" is appended to
    // the name), so such names skip the general comparison.
    if (pattern == "*.*" && !name.empty() && name.back() != '.' && name.find_first_of("*?") == std::string::npos)
        return true;
    std::string s = pattern, n = name;
    std::replace(s.begin(), s.end(), '/', '\\');
    std::replace(n.begin(), n.end(), '/', '\\');
    const Base patternBase(std::move(s)), nameBase(std::move(n));
    return Matcher().Match(Text{&patternBase, 0, patternBase.text.size()}, Text{&nameBase, 0, nameBase.text.size()});
}

} // namespace mx::archive
