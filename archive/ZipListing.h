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

struct ZipListing {
    // 0, or the message id of the reason the archive could not be read at all
    // (as a run would report it); then nothing else is filled in.
    std::int32_t Failure = 0;
    std::vector<ListedEntry> Entries;
    // The walk of the directory: the headers it found, listed or not, and
    // those the end record counts that it could not give (Missing), which a
    // run reports as an incomplete directory.
    DirectoryRead Read;
};

// Lists the entries of the component's archive that its FileSpec (or its
// ChooseEntry, where set) selects, folders included, in directory order.
ZipListing ListZipEntries(TUnZIP& z);

} // namespace mx::archive
