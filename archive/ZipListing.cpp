#include "archive/ZipListing.h"

#include <algorithm>
#include <cstdint>

#include "archive/Messages.h"
#include "archive/StoredNames.h"
#include "archive/UnZIP.h"
#include "archive/zip/ZipReader.h"
#include "platform/Exception.h"
#include "platform/File.h"

namespace mx::archive {

std::int32_t ListZipEntries(TUnZIP& z, std::vector<ListedEntry>& entries) {
    entries.clear();
    if (z.ArchiveFile().empty()) return msgInvalidFileName;
    if (!IsZipKind(z.ArcType())) return msgUnsupportedArchiveType;
    platform::File archive;
    if (!z.OpenForRead(archive, z.ArchiveFile())) return msgErrorOpeningFile;
    try {
        if (!z.FindEndOfCentralDir(archive)) {
            archive.Close();
            return msgBadFileHeader;
        }
        const std::int64_t offsetBase = z.OffsetBase();
        const zip::DirectoryLocation where = z.LocateDirectory(archive);
        if (!where.Outcome.Ok()) {
            archive.Close();
            return msgDirectoryIncomplete;
        }
        zip::DirectoryWalk walk(archive, where.Start, z.ArchiveSize);
        zip::CentralEntry entry;
        while (walk.Next(entry)) {
            StoredName name;
            if (!ReadCentralStoredName(archive, entry, name).Ok()) break;
            std::string converted = DecodeStoredName(name);
            if (converted.empty() || !z.MatchesFileSpec(converted)) continue;
            const CentralHeaderView h = entry.View();
            zip::EntrySizes sizes = zip::SizesOf(h, name.Extra);
            if (sizes.Missing) sizes = {h.UnpackedSize(), h.PackedSize(), h.LocalOffset(), false};
            ListedEntry listed{converted, h.Method(),   h.Flags(),      h.DosDateTime(),
                               h.Crc(),   sizes.Packed, sizes.Unpacked, h.ExternalAttr()};
            if (!listed.IsFolder() && !h.IsFolderOrLabel()) {
                // A run writes what the local header names.
                const auto localOffset =
                    static_cast<std::int64_t>(std::min<std::uint64_t>(sizes.LocalOffset, INT64_MAX / 2)) + offsetBase;
                const zip::LocalEntry local = zip::ReadLocalHeader(archive, localOffset);
                listed.localHeaderFound = local.Outcome.Ok();
                StoredName localName;
                if (local.Outcome.Ok() && !local.Name.empty() && ReadLocalStoredName(archive, local, h, localName).Ok())
                    listed.name = DecodeStoredName(localName);
            }
            entries.push_back(std::move(listed));
        }
    } catch (const std::exception&) {
        // A read failure ends the listing with what was read so far.
    }
    archive.Close();
    return 0;
}

} // namespace mx::archive
