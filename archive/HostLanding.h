#pragma once
// What an entry says of its file beyond the DOS date and attributes that the
// component gives every file, for a front end that lands files as their
// owners' systems described them (mxunzip): the Unix mode of an entry made
// on a Unix-like system (its permissions, or that it is a symbolic link) and
// the finer times of the extra field. What of it the host keeps is the
// platform's to say (platform/HostFiles.h); the component never asks for it.
#include <cstdint>
#include <optional>

#include "platform/UtcTime.h"

namespace mx::archive {

// The systems of "version made by" whose archivers store a Unix mode in the
// high half of the external attributes and whose names may hold "\": Unix
// (3), BeOS (16) and macOS (19). The others' names come from systems where
// "\" separates folders, and their high half means nothing here.
bool MadeOnUnixLike(std::uint8_t madeOn);
// The stored Unix mode (file type and permission bits) of an entry made on
// such a system; nothing where the high half is empty (the archiver left the
// mode out, and the entry is dated and marked as one made on MS-DOS).
std::optional<std::uint32_t> StoredUnixMode(std::uint8_t madeOn, std::uint32_t externalAttr);
inline bool IsLinkMode(std::uint32_t mode) { return (mode & 0170000) == 0120000; }
// The permission bits a file is given: never set-user-ID, set-group-ID or
// sticky, whatever the archive says.
inline std::uint32_t PermissionBits(std::uint32_t mode) { return mode & 0777; }

struct HostLanding {
    bool On = false; // off: the DOS date and the Windows attributes, as the component lands files
    std::optional<platform::UtcTime> Modified;
    std::optional<platform::UtcTime> Accessed;
    std::optional<std::uint32_t> UnixMode;
    // A link whose target the run refuses (absolute, leaving the target
    // folder, unusable) is written as a file holding that target's text
    // rather than left out.
    bool LinksAsFiles = false;
};

} // namespace mx::archive
