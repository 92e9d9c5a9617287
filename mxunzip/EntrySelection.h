#pragma once
// The entries a run extracts, found by walking the central directory the way
// the component's run walks it: the same end of the walk, the same selection
// by FileSpec, the same Zip64 rule and the same verdict on a directory that
// holds fewer headers than its end record counts.
#include <cstdint>
#include <vector>

#include "archive/StoredNames.h"
#include "archive/UnZIP.h"
#include "archive/zip/ZipReader.h"

namespace mx::unzip {

struct SelectedEntry {
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::int32_t localOffset = 0; // -1 when beyond limits
    std::int32_t packedSize = 0;
    std::int32_t unpackedSize = 0;
    std::uint32_t externalAttr = 0;
    std::uint32_t centralCrc = 0;
    archive::zip::CentralEntry central; // where its name is read again when needed
    bool beyondLimits = false;          // a Zip64 size or offset the run cannot hold
};

struct Selection {
    std::vector<SelectedEntry> entries;
    std::vector<archive::StoredName> folders; // the selected folder entries
    std::int64_t walked = 0;                  // headers found, selected or not
    std::uint64_t missing = 0;                // headers the end record counts but the walk could not give
    std::int64_t totalPacked = 0;             // of the selected entries, for progress
};

// z gives the selection (FileSpec), the archive's size and its offset base.
Selection SelectEntries(const archive::TUnZIP& z, platform::File& archive, std::int64_t dirStart,
                        std::uint64_t expectedEntries);

} // namespace mx::unzip
