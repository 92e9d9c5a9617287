/*
 * Decides from an entry's "version made by" system whether its external attributes carry a Unix
 * mode.
 */
#include "archive/HostLanding.h"

namespace mx::archive {

bool MadeOnUnixLike(std::uint8_t madeOn) { return madeOn == 3 || madeOn == 16 || madeOn == 19; }

std::optional<std::uint32_t> StoredUnixMode(std::uint8_t madeOn, std::uint32_t externalAttr) {
    // This is the high 16 bits, so 0x81A40000 gives 0x81A4.
    const std::uint32_t mode = externalAttr >> 16;
    if (!MadeOnUnixLike(madeOn) || mode == 0) return std::nullopt;
    return mode;
}

} // namespace mx::archive
