#pragma once
// The entries a run takes: a filter over the directory's values by the
// component's FileSpec rules, shared by the component's run, its listing and
// mxunzip's parallel front end.
#include <functional>
#include <string>
#include <vector>

#include "archive/ArchiveEntry.h"

namespace mx::archive {

class TUnZIP;

struct Selection {
    std::vector<ArchiveEntry> Files;   // in directory order
    std::vector<ArchiveEntry> Folders; // the selected folder entries, in directory order
    DirectoryRead Read;
};

// Walks the directory at where: a file entry whose name FileSpec matches is
// kept (and, where FileSpec is one name without "*", ends the walk); a
// folder entry so matched is kept too, apart. Where the component's ChooseEntry
// is set, it decides instead, and the whole directory is walked. A cancel
// ends the walk. kept hears each file entry as it is kept.
Selection SelectEntries(const TUnZIP& z, platform::File& archive, const zip::DirectoryLocation& where,
                        const std::function<void(const ArchiveEntry&)>& kept = {});

} // namespace mx::archive
