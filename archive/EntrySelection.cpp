#include "archive/EntrySelection.h"

#include <algorithm>

#include "archive/UnZIP.h"

namespace mx::archive {

Selection SelectEntries(const TUnZIP& z, platform::File& archive, const zip::DirectoryLocation& where,
                        const std::function<void(const ArchiveEntry&)>& kept) {
    Selection s;
    const bool chosen = static_cast<bool>(z.ChooseEntry);
    const bool scanAll = chosen || z.FileSpecHasWildcards(z.FileSpec());
    // As many values as the end record counts, up to what the directory's
    // bytes can hold: growing the list entry by entry costs a many-file run
    // its copies and fresh pages. No more than a million ahead, though: a
    // directory said to start at the top of a large file would have the
    // space of every header it could hold taken before one is read (and a
    // 32-bit process cannot have it).
    if (scanAll) {
        constexpr std::uint64_t kMostAhead = std::uint64_t{1} << 20;
        const std::uint64_t room = where.Start < z.ArchiveBytes
                                       ? static_cast<std::uint64_t>(z.ArchiveBytes - where.Start) / kCentralHeaderSize
                                       : 0;
        s.Files.reserve(static_cast<std::size_t>(std::min({where.EntryCount, room, kMostAhead})));
    }
    s.Read = ReadDirectory(archive, where, z.ArchiveBytes, z.OffsetBase(), [&](ArchiveEntry& e) {
        if (z.CancelRequested) return Take::Stop;
        // A damaged name matches no rule, but the entry is there: a run that
        // takes every entry must account for it.
        const bool damagedTaken = e.NameDamaged && scanAll;
        if (chosen ? !z.ChooseEntry(e) : !damagedTaken && (e.Name.empty() || !z.MatchesFileSpec(e.Name)))
            return Take::Pass;
        if (e.Folder) {
            s.Folders.push_back(std::move(e));
            return Take::Keep;
        }
        if (kept) kept(e);
        s.Files.push_back(std::move(e));
        return scanAll ? Take::Keep : Take::KeepAndStop;
    });
    return s;
}

} // namespace mx::archive
