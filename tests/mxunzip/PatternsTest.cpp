// The command line's patterns, as unzip users write them: matched against the
// whole stored path, "*" crossing folders.
#include <gtest/gtest.h>

#include "mxunzip/Patterns.h"
#include "mxunzip/Selection.h"

using namespace mx::unzip;

TEST(MxUnzipPatterns, MatchTheWholePathAsUnzipDoes) {
    const std::string longName(2000, 'a');
    const PatternRules exact{false, false}, folded{true, false}, windows{true, true};
    struct Row {
        const char* pattern;
        const char* name;
        PatternRules rules;
        bool matches;
    } rows[] = {
        {"sub/b.txt", "sub/b.txt", exact, true},
        {"b.txt", "sub/b.txt", exact, false}, // the whole path, not its file part
        {"*.txt", "sub/deep/b.txt", exact, true},
        {"sub/*", "sub/", exact, true},
        {"sub/*", "subway/a", exact, false},
        {"nosuchdir/*", "sub/b.txt", exact, false},
        {"?.txt", "a.txt", exact, true},
        {"?.txt", "ab.txt", exact, false},
        {"[ab].txt", "b.txt", exact, true},
        {"[ab].txt", "c.txt", exact, false},
        {"[!ab].txt", "c.txt", exact, true},
        {"[^ab].txt", "a.txt", exact, false},
        {"[a-c]x", "bx", exact, true},
        {"[]]", "]", exact, true},         // "]" first is one of the set
        {"[ab", "[ab", exact, true},       // never closed: a "[" itself
        {"\\*.txt", "*.txt", exact, true}, // an escaped "*" is one
        {"\\*.txt", "a.txt", exact, false},
        {"C.TXT", "c.txt", exact, false},
        {"C.TXT", "c.txt", folded, true},
        {"[A-C].txt", "b.txt", folded, true},
        {"sub\\b.txt", "sub/b.txt", windows, true}, // "\" typed on Windows is "/"
        {"SUB\\*", "sub/b.txt", windows, true},
        {"*a*a*a*a*a*b", longName.c_str(), exact, false},
        {"", "", exact, true},
        {"*", "", exact, true},
    };
    for (const Row& r : rows)
        EXPECT_EQ(MatchPattern(r.pattern, r.name, r.rules), r.matches) << r.pattern << " on " << r.name;
}

TEST(MxUnzipPatterns, ASelectionTellsWhichPatternsNamedNothing) {
    CommandSelection s({"*.txt", "sub/*", "none*"}, {"*.bak", "never"}, PatternRules{});
    EXPECT_TRUE(s.Chooses("a.txt"));
    EXPECT_TRUE(s.Chooses("sub\\b.txt")); // as the component decodes names
    EXPECT_FALSE(s.Chooses("sub\\c.bak"));
    EXPECT_FALSE(s.Chooses("other.bin"));
    EXPECT_EQ(s.UnmatchedIncludes(), std::vector<std::string>{"none*"});
    EXPECT_EQ(s.UnmatchedExcludes(), std::vector<std::string>{"never"});
    // A pattern whose only entry is excluded named nothing.
    CommandSelection t({"a.txt"}, {"a.txt"}, PatternRules{});
    EXPECT_FALSE(t.Chooses("a.txt"));
    EXPECT_EQ(t.UnmatchedIncludes(), std::vector<std::string>{"a.txt"});
    t.Restart();
    EXPECT_EQ(t.UnmatchedExcludes(), std::vector<std::string>{"a.txt"});
    // No pattern: every entry.
    CommandSelection all({}, {}, PatternRules{});
    EXPECT_TRUE(all.Chooses("anything/at/all"));
}
