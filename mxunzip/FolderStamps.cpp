/*
 * Makes folders and, after sorting them deepest first, stamps each one with its stored time and,
 * where the host keeps Unix modes, its stored permissions.
 */
#include "mxunzip/FolderStamps.h"

#include <algorithm>

#include "archive/HostLanding.h"
#include "archive/OutputFiles.h"
#include "platform/HostFiles.h"

namespace mx::unzip {

bool MakeFolder(const std::string& path) { return archive::CreateFolders(path); }

void StampFolders(std::vector<FolderEntry>& folders, bool dates) {
    // Depth is the count of backslashes, so "a\b\c" (2) sorts before "a" (0). The stable sort
    // keeps archive order among folders of equal depth.
    const auto depth = [](const FolderEntry& f) { return std::count(f.path.begin(), f.path.end(), '\\'); };
    std::stable_sort(folders.begin(), folders.end(),
                     [&](const FolderEntry& a, const FolderEntry& b) { return depth(a) > depth(b); });
    for (const FolderEntry& folder : folders) {
        const archive::ArchiveEntry& e = folder.entry;
        platform::UtcTime modified;
        // A stored modified time wins. Otherwise the DOS date is read as local time, and a failed
        // conversion leaves the folder undated.
        const bool dated = dates && (e.Modified ? (modified = *e.Modified, true)
                                                : platform::UtcTimeOfLocalDos(e.DosDateTime(), modified));
        const auto mode = archive::StoredUnixMode(e.MadeOn(), e.ExternalAttr());
        const std::uint32_t permissions = mode ? archive::PermissionBits(*mode) : 0;
        const bool marked = mode && platform::HostKeepsUnixModes();
        if (dated || marked)
            platform::StampFolder(folder.path, dated ? &modified : nullptr, marked ? &permissions : nullptr);
    }
}

} // namespace mx::unzip
