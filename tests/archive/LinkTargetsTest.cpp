// Which symbolic links a run may make: only those that stay inside the target
// folder whatever the names they pass through turn out to be.
#include <gtest/gtest.h>

#include "archive/LinkTargets.h"

using mx::archive::JudgeLinkTarget;
using mx::archive::LinkVerdict;

TEST(LinkTargets, OnlyThoseThatStayInsideTheTargetAreMade) {
    struct Case {
        const char* target;
        std::size_t depth; // folders between the target folder and the link
        LinkVerdict verdict;
    } cases[] = {
        {"run.sh", 0, LinkVerdict::Inside},
        {"sub/deep/x", 0, LinkVerdict::Inside},
        {"./x", 0, LinkVerdict::Inside},
        {".", 0, LinkVerdict::Inside},
        {"../x", 1, LinkVerdict::Inside},
        {"../../lib/libz.so.1", 2, LinkVerdict::Inside},
        {"..", 1, LinkVerdict::Inside},
        {"a//b/", 0, LinkVerdict::Inside},
        {"../x", 0, LinkVerdict::Outside},
        {"..", 0, LinkVerdict::Outside},
        {"../../x", 1, LinkVerdict::Outside},
        // A name may itself be a link: ".." after it is not where it seems.
        {"a/../x", 0, LinkVerdict::Outside},
        {"../a/../b", 2, LinkVerdict::Outside},
        {"/etc/passwd", 3, LinkVerdict::Absolute},
        {"/", 0, LinkVerdict::Absolute},
        {"", 0, LinkVerdict::Unusable},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JudgeLinkTarget(c.target, c.depth), c.verdict) << c.target << " at depth " << c.depth;
    EXPECT_EQ(JudgeLinkTarget(std::string("a\0/../../x", 10), 0), LinkVerdict::Unusable) << "a NUL inside";
    EXPECT_EQ(JudgeLinkTarget(std::string(4095, 'a'), 0), LinkVerdict::Inside);
    EXPECT_EQ(JudgeLinkTarget(std::string(4096, 'a'), 0), LinkVerdict::Unusable) << "longer than a path can be";
}
