/*
 * Classifies a link target by walking its "/"-separated names while tracking how many folders the
 * link may still climb.
 */
#include "archive/LinkTargets.h"

namespace mx::archive {

LinkVerdict JudgeLinkTarget(const std::string& target, std::size_t depth) {
    if (target.empty() || target.find('\0') != std::string::npos || target.size() > kLongestLinkTarget)
        return LinkVerdict::Unusable;
    if (target[0] == '/') return LinkVerdict::Absolute;
    bool descended = false;
    // Using "<=" lets a trailing "/" yield a final empty name, which is then skipped.
    for (std::size_t start = 0; start <= target.size();) {
        std::size_t end = target.find('/', start);
        if (end == std::string::npos) end = target.size();
        const std::string name = target.substr(start, end - start);
        if (name == "..") {
            // A climb after a name, or one beyond the link's depth, leaves the target folder. With
            // depth 1, "../x" is Inside, while "../../x" and "a/../b" are Outside.
            if (descended || depth == 0) return LinkVerdict::Outside;
            --depth;
        } else if (!name.empty() && name != ".") {
            descended = true;
        }
        start = end + 1;
    }
    return LinkVerdict::Inside;
}

} // namespace mx::archive
