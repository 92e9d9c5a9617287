/*
 * Holds one run's entry records and their totals: Init makes the list, Add appends to it, Clear
 * empties it and zeroes the totals, and Done releases it.
 */
#include "archive/KelFileList.h"

namespace mx::archive {

void TkelFileList::Init() {
    Items = std::make_unique<std::vector<TEntryRecord>>();
    RecordSize = sizeof(TEntryRecord);
    Clear();
}

void TkelFileList::Clear() {
    if (Items) Items->clear();
    Count = 0;
    TotalPacked = 0;
    TotalUnpacked = 0;
}

bool TkelFileList::Add(const TEntryRecord& record) {
    // An Add before Init still works, because the list is made on demand.
    if (!Items) Items = std::make_unique<std::vector<TEntryRecord>>();
    Items->push_back(record);
    ++Count;
    return true;
}

void TkelFileList::Done() {
    Clear();
    Items.reset();
}

} // namespace mx::archive
