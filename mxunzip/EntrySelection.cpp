/*
 * Walks the central directory header by header, reading each stored name and keeping the folder
 * entries and the file entries that match FileSpec. Each kept file takes its flags, method, sizes
 * and offset from the header and its Zip64 extra field. Without wildcards in FileSpec, the walk
 * ends at the first matching file. Missing counts the headers that the end record promises but the
 * walk did not yield.
 */
#include "mxunzip/EntrySelection.h"

namespace mx::unzip {

using namespace mx::archive;

Selection SelectEntries(const TUnZIP& z, platform::File& archive, std::int64_t dirStart,
                        std::uint64_t expectedEntries) {
    Selection s;
    const bool scanAll = z.FileSpecHasWildcards(z.FileSpec());
    const std::int64_t offsetBase = z.OffsetBase();
    zip::DirectoryWalk walk(archive, dirStart, z.ArchiveSize);
    zip::CentralEntry entry;
    std::uint64_t walked = 0;
    bool readFailed = false;
    bool stoppedEarly = false;
    while (walk.Next(entry)) {
        ++walked;
        const CentralHeaderView h = entry.View();
        StoredName stored;
        // A name that cannot be read ends the walk and counts as a read failure.
        if (!ReadCentralStoredName(archive, entry, stored).Ok()) {
            readFailed = true;
            break;
        }
        const std::string name = DecodeStoredName(stored);
        if (zip::NamesFolder(h, name)) {
            if (!name.empty() && z.MatchesFileSpec(name)) s.folders.push_back(stored);
            continue;
        }
        if (name.empty() || !z.MatchesFileSpec(name)) continue;
        const zip::RunSizes run = zip::SizesForRun(h, stored.Extra, offsetBase);
        const zip::EntrySizes& sizes = run.Sizes;
        const bool beyond = run.Beyond;
        SelectedEntry e;
        e.flags = h.Flags();
        e.method = h.Method();
        // An entry beyond limits gets offset -1 and zero sizes, so it adds nothing to totalPacked.
        e.localOffset = beyond ? -1
                               : static_cast<std::int32_t>(static_cast<std::uint32_t>(sizes.LocalOffset) +
                                                           static_cast<std::uint32_t>(offsetBase));
        e.packedSize = static_cast<std::int32_t>(beyond ? 0 : sizes.Packed);
        e.unpackedSize = static_cast<std::int32_t>(beyond ? 0 : sizes.Unpacked);
        e.externalAttr = h.ExternalAttr();
        e.centralCrc = h.Crc();
        e.central = entry;
        e.beyondLimits = beyond;
        s.totalPacked += e.packedSize;
        s.entries.push_back(e);
        if (!scanAll) {
            stoppedEarly = true;
            break;
        }
    }
    readFailed = readFailed || !walk.Outcome().Ok();
    s.walked = static_cast<std::int64_t>(walked);
    // Example: 10 counted and 7 walked gives 3, and a failure after all 10 still gives 1. A walk
    // stopped at the first match reports none missing.
    if (!stoppedEarly && (readFailed || walked < expectedEntries))
        s.missing = expectedEntries > walked ? expectedEntries - walked : 1;
    return s;
}

} // namespace mx::unzip
