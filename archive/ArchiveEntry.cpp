#include "archive/ArchiveEntry.h"

#include <algorithm>
#include <cstring>

#include "archive/StoredNames.h"
#include "archive/zip/TimeFields.h"

namespace mx::archive {

DirectoryRead ReadDirectory(platform::File& file, const zip::DirectoryLocation& where, std::int64_t fileSize,
                            std::int64_t offsetBase, const std::function<Take(ArchiveEntry&)>& filter) {
    DirectoryRead read;
    zip::DirectoryWalk walk(file, where.Start, fileSize);
    ArchiveEntry entry;
    bool nameFailed = false;
    bool ended = false;
    while (!ended && walk.Next(entry.Central)) {
        ++read.Walked;
        std::memcpy(read.LastHeader, entry.Central.Header, sizeof read.LastHeader);
        // The whole stored length is read, so names of 256 bytes and more are
        // kept whole and the walk stays in step with the directory.
        StoredName stored;
        const zip::ReadOutcome nameRead = ReadCentralStoredName(file, entry.Central, stored);
        if (!nameRead.Ok()) {
            if (nameRead.Status == zip::ReadStatus::SystemError) read.Outcome = nameRead;
            nameFailed = true;
            break;
        }
        const CentralHeaderView h = entry.View();
        entry.Name = DecodeStoredName(stored);
        // A NUL cuts the name where it stands: what is left (a folder, often,
        // or nothing) is not what the entry is.
        entry.NameDamaged = h.NameLength() == 0 || stored.Bytes.size() < h.NameLength();
        entry.Folder = !entry.NameDamaged && zip::NamesFolder(h, entry.Name);
        // Full classic fields take their values from the Zip64 extra field. A
        // value there that the 32-bit record cannot hold refuses the entry
        // rather than cut it; without the field the classic values stand.
        const zip::RunSizes sizes = zip::SizesForRun(h, stored.Extra, offsetBase);
        entry.PackedSize = sizes.Sizes.Packed;
        entry.UnpackedSize = sizes.Sizes.Unpacked;
        entry.Beyond = sizes.Beyond;
        entry.Aes =
            h.Method() == kAesMethod ? ParseAesField(zip::FindExtraField(stored.Extra, kAesExtraId)) : AesField{};
        entry.Modified = zip::TimesOf(stored.Extra).Modified;
        // Kept within 2^62 (no file is that large), so sums with it cannot
        // overflow; a base below 0 may take it below 0, where nothing is.
        entry.LocalPosition =
            static_cast<std::int64_t>(std::min(sizes.Sizes.LocalOffset, zip::kLargest64)) + offsetBase;
        switch (filter(entry)) {
        case Take::Pass:
        case Take::Keep: break;
        case Take::KeepAndStop:
        case Take::Stop: ended = true; break;
        }
    }
    read.Position = walk.Position();
    if (read.Outcome.Ok() && !walk.Outcome().Ok()) read.Outcome = walk.Outcome();
    // A directory that holds fewer headers than its end record counts (one not
    // where the end record says, one cut short or unreadable) must not pass for
    // a whole archive.
    if (!ended && (nameFailed || !walk.Outcome().Ok() || read.Walked < where.EntryCount))
        read.Missing = where.EntryCount > read.Walked ? where.EntryCount - read.Walked : 1;
    return read;
}

} // namespace mx::archive
