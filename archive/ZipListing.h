#pragma once
// Listing an archive's entries without extracting, through the same reader,
// the same end record and the same selection as a run.
#include <cstdint>
#include <string>
#include <vector>

#include "archive/ArchiveEntry.h"

namespace mx::archive {

class TUnZIP;

struct ListedEntry {
    ArchiveEntry Entry;
    std::string Name;             // what a run would write: the local header's name, decoded
    bool LocalHeaderFound = true; // false: a run would skip the entry
};

// Lists the entries of the component's archive that its FileSpec selects,
// folders included, in directory order. Returns 0, or the message id of the
// reason the archive could not be read (as a run would report it).
std::int32_t ListZipEntries(TUnZIP& z, std::vector<ListedEntry>& entries);

} // namespace mx::archive
