#pragma once
// Whether a symbolic link an entry asks for may be made. Its target is the
// archive's text: made as it stands, a link could point anywhere, and what the
// user (or a later entry) writes through it would land there. So a link is
// made only where it points inside the target folder, as a path that only
// climbs from the link's own folder and then descends: a ".." after a name
// is refused, since that name may itself be a link the run made, and ".."
// from a link leads to the parent of where the link points, not of the link.
#include <cstddef>
#include <string>

namespace mx::archive {

enum class LinkVerdict {
    Inside,   // relative, and stays below the target folder
    Absolute, // names a place from the root of the host
    Outside,  // climbs out of the target folder, or climbs after a name
    Unusable, // empty, or holds a NUL: no link can say it
};

// A link that stands depth folders below the target folder.
LinkVerdict JudgeLinkTarget(const std::string& target, std::size_t depth);

// The longest target a link is made with: what Linux takes as a path.
inline constexpr std::size_t kLongestLinkTarget = 4095;

} // namespace mx::archive
