#pragma once
// Copies of the entries a run selects, in directory order, with their totals.
// The item list exists only between Init and Done, that is for one run.
#include <cstdint>
#include <memory>
#include <vector>

#include "archive/EntryRecord.h"

namespace mx::archive {

class TkelFileList {
public:
    std::int32_t TotalUnpacked = 0;
    std::int32_t TotalPacked = 0;
    std::unique_ptr<std::vector<TEntryRecord>> Items;
    std::int32_t Count = 0;
    std::int32_t RecordSize = 0;

    void Init();
    void Clear();
    bool Add(const TEntryRecord& record);
    void Done();
};

} // namespace mx::archive
