#include "archive/ZipListing.h"

#include "archive/Messages.h"
#include "archive/StoredNames.h"
#include "archive/UnZIP.h"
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
        const zip::DirectoryLocation where = z.LocateDirectory(archive);
        if (!where.Outcome.Ok()) {
            archive.Close();
            return msgDirectoryIncomplete;
        }
        ReadDirectory(archive, where, z.ArchiveSize, z.OffsetBase(), [&](ArchiveEntry& e) {
            if (e.Name.empty() || !z.MatchesFileSpec(e.Name)) return Take::Pass;
            ListedEntry listed{std::move(e), {}, true};
            listed.Name = listed.Entry.Name;
            if (!listed.Entry.Folder) {
                // A run writes what the local header names.
                const zip::LocalEntry local = zip::ReadLocalHeader(archive, listed.Entry.LocalPosition);
                listed.LocalHeaderFound = local.Outcome.Ok();
                StoredName localName;
                if (local.Outcome.Ok() && !local.Name.empty() &&
                    ReadLocalStoredName(archive, local, listed.Entry.View(), localName).Ok())
                    listed.Name = DecodeStoredName(localName);
            }
            entries.push_back(std::move(listed));
            return Take::Keep;
        });
    } catch (const std::exception&) {
        // A read failure ends the listing with what was read so far.
    }
    archive.Close();
    return 0;
}

} // namespace mx::archive
