#include "archive/ZipListing.h"

#include <algorithm>

#include "archive/Messages.h"
#include "archive/StoredNames.h"
#include "archive/UnZIP.h"
#include "platform/File.h"

namespace mx::archive {

namespace {

ZipListing RefusedListing(std::int32_t code) {
    ZipListing listing;
    listing.Failure = code;
    return listing;
}

} // namespace

ZipListing ListZipEntries(TUnZIP& z) {
    if (z.ArchiveFile().empty()) return RefusedListing(msgInvalidFileName);
    if (!z.ReadsAsZip()) return RefusedListing(msgUnsupportedArchiveType);
    platform::File archive;
    if (!z.OpenForRead(archive, z.ArchiveFile())) return RefusedListing(msgErrorOpeningFile);
    ZipListing listing;
    std::uint64_t offered = 0; // headers the walk gave, should it end by an exception
    try {
        if (!z.FindEndOfCentralDir(archive)) {
            archive.Close();
            return RefusedListing(msgBadFileHeader);
        }
        if (z.SplitArchive()) {
            archive.Close();
            return RefusedListing(msgSplitArchive);
        }
        const zip::DirectoryLocation where = z.LocateDirectory(archive);
        if (!where.Outcome.Ok()) {
            archive.Close();
            return RefusedListing(msgDirectoryIncomplete);
        }
        // A single name without wildcards ends the walk at its first file, as
        // in a run: what a run does not read is not listed, nor found missing.
        const bool chosen = static_cast<bool>(z.ChooseEntry);
        const bool scanAll = chosen || z.FileSpecHasWildcards(z.FileSpec());
        listing.Read = ReadDirectory(archive, where, z.ArchiveBytes, z.OffsetBase(), [&](ArchiveEntry& e) {
            ++offered;
            if (chosen ? !z.ChooseEntry(e) : e.Name.empty() || !z.MatchesFileSpec(e.Name)) return Take::Pass;
            ListedEntry listed{std::move(e), {}, true};
            listed.Name = listed.Entry.Name;
            if (!listed.Entry.Folder) {
                // A run writes what the local header names.
                const zip::LocalEntry local = zip::ReadLocalHeader(archive, listed.Entry.RunPosition(z.LargeEntries));
                listed.LocalHeaderFound = local.Outcome.Ok();
                StoredName localName;
                if (local.Outcome.Ok() && !local.Name.empty() &&
                    ReadLocalStoredName(archive, local, listed.Entry.View(), localName).Ok())
                    listed.Name = DecodeStoredName(localName);
            }
            const bool folder = listed.Entry.Folder;
            listing.Entries.push_back(std::move(listed));
            return folder || scanAll ? Take::Keep : Take::KeepAndStop;
        });
    } catch (const std::exception&) {
        // A read failure ends the listing with what was read so far, which
        // must not pass for the whole directory.
        listing.Read.Walked = offered;
        listing.Read.Missing = std::max<std::uint64_t>(listing.Read.Missing, 1);
    }
    archive.Close();
    return listing;
}

} // namespace mx::archive
