#include "mxunzip/EntrySelection.h"

namespace mx::unzip {

using namespace mx::archive;

namespace {

constexpr std::uint64_t kLargest32 = 0x7FFFFFFF;

// A stored name that ends in a separator names a folder whatever its
// attributes say.
bool IsFolderEntry(const CentralHeaderView& h, const std::string& name) {
    return h.IsFolderOrLabel() || (!name.empty() && (name.back() == '/' || name.back() == '\\'));
}

} // namespace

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
        if (!ReadCentralStoredName(archive, entry, stored).Ok()) {
            readFailed = true;
            break;
        }
        const std::string name = DecodeStoredName(stored);
        if (IsFolderEntry(h, name)) {
            if (!name.empty() && z.MatchesFileSpec(name)) s.folders.push_back(stored);
            continue;
        }
        if (name.empty() || !z.MatchesFileSpec(name)) continue;
        zip::EntrySizes sizes{h.UnpackedSize(), h.PackedSize(), h.LocalOffset(), false};
        bool beyond = false;
        if (zip::NeedsZip64Extra(h)) {
            const zip::EntrySizes wide = zip::SizesOf(h, stored.Extra);
            if (!wide.Missing) {
                sizes = wide;
                beyond = sizes.Packed > kLargest32 || sizes.Unpacked > kLargest32 ||
                         sizes.LocalOffset + static_cast<std::uint64_t>(offsetBase) > kLargest32;
            }
        }
        SelectedEntry e;
        e.flags = h.Flags();
        e.method = h.Method();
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
    if (!stoppedEarly && (readFailed || walked < expectedEntries))
        s.missing = expectedEntries > walked ? expectedEntries - walked : 1;
    return s;
}

} // namespace mx::unzip
