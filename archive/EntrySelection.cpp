#include "archive/EntrySelection.h"

#include "archive/UnZIP.h"

namespace mx::archive {

Selection SelectEntries(const TUnZIP& z, platform::File& archive, const zip::DirectoryLocation& where,
                        const std::function<void(const ArchiveEntry&)>& kept) {
    Selection s;
    const bool scanAll = z.FileSpecHasWildcards(z.FileSpec());
    s.Read = ReadDirectory(archive, where, z.ArchiveSize, z.OffsetBase(), [&](ArchiveEntry& e) {
        if (z.CancelRequested) return Take::Stop;
        // A damaged name matches no rule, but the entry is there: a run that
        // takes every entry must account for it.
        const bool damagedTaken = e.NameDamaged && scanAll;
        if (!damagedTaken && (e.Name.empty() || !z.MatchesFileSpec(e.Name))) return Take::Pass;
        if (e.Folder) {
            s.Folders.push_back(std::move(e.Name));
            return Take::Keep;
        }
        if (kept) kept(e);
        s.Files.push_back(std::move(e));
        return scanAll ? Take::Keep : Take::KeepAndStop;
    });
    return s;
}

} // namespace mx::archive
