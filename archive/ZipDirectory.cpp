/*
 * Lists the entries FileSpec selects without extracting anything. It first checks the name, the
 * kind and that the file opens, then finds the end record. From the directory offset plus the
 * offset base it reads 46-byte headers in order, stopping at ArchiveSize, a failed seek, a short
 * read or a missing signature. Each step moves past the name, extra field and comment, so the
 * position always grows.
 */
#include "archive/ZipDirectory.h"

#include <cstring>

#include "archive/Messages.h"
#include "archive/UnZIP.h"
#include "archive/ZipRecords.h"
#include "platform/Exception.h"
#include "platform/File.h"

namespace mx::archive {

std::int32_t ReadZipDirectory(TUnZIP& z, std::vector<ZipDirectoryEntry>& entries) {
    entries.clear();
    if (z.ArchiveFile().empty()) return msgInvalidFileName;
    if (!IsZipKind(z.ArcType())) return msgUnsupportedArchiveType;
    platform::File archive;
    if (!z.OpenForRead(archive, z.ArchiveFile())) return msgErrorOpeningFile;
    try {
        if (!z.FindEndOfCentralDir(archive)) return msgBadFileHeader;
        // The stored offset is relative to the offset base, for example an archive inside an
        // executable.
        std::int64_t position = EndRecordView{z.EndOfCentralDir}.DirectoryOffset() + z.OffsetBase();
        std::uint8_t header[46];
        while (position < z.ArchiveSize) {
            // Zeroed so that bytes a short read leaves unfilled hold nothing from the previous
            // header.
            std::memset(header, 0, sizeof header);
            std::size_t got = 0;
            if (archive.Seek(position) != 0) break;
            CheckIo(archive.Read(header, sizeof header, got));
            const CentralHeaderView h{header};
            if (got < sizeof header || h.Signature() != kCentralHeaderSignature) break;
            std::int32_t namePos = static_cast<std::int32_t>(position + 46);
            std::string name = TZipCommon::ReadStoredName(archive, namePos, h.NameLength());
            // For a header at 1000 with a 10-byte name, a 24-byte extra field and no comment: 1046
            // + 10 = 1056 after the name, then 1080.
            position = static_cast<std::int64_t>(namePos) + h.ExtraLength() + h.CommentLength();
            std::string converted = TZipCommon::ConvertStoredName(name);
            // Skipped entries have already advanced the position, so the walk still moves on.
            if (converted.empty() || !z.MatchesFileSpec(converted)) continue;
            entries.push_back({converted, h.Method(), h.Flags(), h.DosDateTime(), h.Crc(), h.PackedSize(),
                               h.UnpackedSize(), h.ExternalAttr()});
        }
    } catch (const std::exception&) {
        // A read failure ends the listing with what was read so far.
    }
    // Also reached after a caught read failure, which still returns 0 with the entries gathered so
    // far.
    archive.Close();
    return 0;
}

} // namespace mx::archive
