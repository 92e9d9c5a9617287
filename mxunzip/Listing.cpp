/*
 * Prints an archive's entries as ListZipEntries reports them: bare names, or a table of sizes,
 * method, date and name with a totals row. The verbose form adds ratio, CRC and the archive
 * comment. The exit status follows the directory read: a listing failure, an incomplete directory
 * and one that yielded no header at all each map to their own status.
 */
#include "mxunzip/Listing.h"

#include <cstdio>
#include <iomanip>

#include "archive/Messages.h"
#include "archive/ZipListing.h"
#include "mxunzip/DisplayNames.h"
#include "mxunzip/EntryReasons.h"
#include "mxunzip/ExitStatus.h"
#include "mxunzip/UnzipCommand.h"
#include "platform/File.h"

namespace mx::unzip {

using namespace mx::archive;

namespace {

// Unpacks a DOS date and time: year from bits 25-31 plus 1980, month from bits 21-24, day from
// 16-20, hour from 11-15 and minute from 5-10. The two-second field is dropped. A year field of 44
// prints as 2024.
std::string DosDateText(std::uint32_t dos) {
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u", (dos >> 25) + 1980, (dos >> 21) & 0x0F,
                  (dos >> 16) & 0x1F, (dos >> 11) & 0x1F, (dos >> 5) & 0x3F);
    return text;
}

// The archive's comment: the end record's last field. Its length is in the
// record the component found; the comment ends the file where nothing was
// appended after it, which is the only place it can be told from padding.
std::string ArchiveComment(const TUnZIP& z) {
    // The comment length is the little-endian 16-bit field at offset 20 of the record's 22-byte
    // fixed part.
    const std::size_t length = z.EndOfCentralDir[20] | (z.EndOfCentralDir[21] << 8);
    if (length == 0) return {};
    platform::File file;
    std::int64_t size = 0;
    if (file.OpenRead(z.ArchiveFile()) != 0 || file.Size(size) != 0 || size < static_cast<std::int64_t>(length) + 22)
        return {};
    // The last length+22 bytes must begin with the end record's signature. Bytes appended after
    // the comment shift the record, and then no comment is shown.
    std::string bytes(length + 22, '\0');
    std::size_t got = 0;
    if (file.Seek(size - static_cast<std::int64_t>(bytes.size())) != 0 ||
        file.Read(bytes.data(), bytes.size(), got) != 0 || got != bytes.size() ||
        bytes.compare(0, 4, "PK\x05\x06") != 0)
        return {};
    return bytes.substr(22);
}

std::string Ratio(std::uint64_t packed, std::uint64_t unpacked) {
    // Gives the share saved, rounded down: packed 30 of 100 gives 70%. An entry that did not
    // shrink, or is empty, gives 0%.
    if (unpacked == 0 || packed >= unpacked) return "0%";
    return std::to_string((unpacked - packed) * 100 / unpacked) + "%";
}

} // namespace

int ListArchive(TUnZIP& z, Mode mode, const std::string& archiveName, Console& console) {
    const ZipListing listing = ListZipEntries(z);
    if (listing.Failure != 0) {
        console.err << "mxunzip: " << archiveName << ": " << MessageText(listing.Failure) << '\n';
        // A split archive maps to kUnsupported, and any other failure counts as an unreadable
        // archive.
        return listing.Failure == msgSplitArchive ? kUnsupported : kArchiveUnreadable;
    }
    const bool incomplete = listing.Read.Missing != 0;
    if (incomplete) console.err << "mxunzip: " << archiveName << ": " << MessageText(msgDirectoryIncomplete) << '\n';
    // The entries found are still listed under kEntryDamaged; only a walk that found no header at
    // all gives kArchiveUnreadable.
    if (incomplete && listing.Read.Walked == 0) return kArchiveUnreadable;
    const int status = incomplete ? kEntryDamaged : kAllWell;
    std::ostream& out = console.out;
    if (mode == Mode::NamesOnly) {
        for (const ListedEntry& listed : listing.Entries)
            out << HostForm(listed.Name) << '\n';
        return status;
    }
    const bool verbose = mode == Mode::ListVerbose;
    if (verbose) {
        const std::string comment = ArchiveComment(z);
        if (!comment.empty()) out << comment << (comment.back() == '\n' ? "" : "\n");
        out << "    Length  Method        Packed  Ratio  Date       Time   CRC-32    Name\n";
        out << "----------  ---------- ---------  -----  ---------- -----  --------  ----\n";
    } else {
        out << "    Length     Packed  Method    Date       Time   Name\n";
        out << "----------  ---------  --------  ---------- -----  ----\n";
    }
    std::uint64_t totalLength = 0, totalPacked = 0;
    for (const ListedEntry& listed : listing.Entries) {
        const ArchiveEntry& e = listed.Entry;
        // A leading "*" marks an encrypted entry, as the footer line explains.
        const std::string name = (e.Encrypted() ? "*" : "") + HostForm(listed.Name);
        if (verbose) {
            char crc[16];
            std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(e.Crc()));
            out << std::setw(10) << e.UnpackedSize << "  " << std::left << std::setw(10) << MethodName(e.DataMethod())
                << std::right << " " << std::setw(9) << e.PackedSize << "  " << std::setw(5)
                << Ratio(e.PackedSize, e.UnpackedSize) << "  " << DosDateText(e.DosDateTime()) << "  " << crc << "  "
                << name << '\n';
        } else {
            out << std::setw(10) << e.UnpackedSize << "  " << std::setw(9) << e.PackedSize << "  " << std::left
                << std::setw(8) << MethodName(e.DataMethod()) << std::right << "  " << DosDateText(e.DosDateTime())
                << "  " << name << '\n';
        }
        // The totals are summed in 64 bits for the footer and its overall ratio.
        totalLength += e.UnpackedSize;
        totalPacked += e.PackedSize;
    }
    const std::size_t n = listing.Entries.size();
    const std::string count = std::to_string(n) + (n == 1 ? " entry" : " entries") + "  (* encrypted)\n";
    if (verbose) {
        out << "----------             ---------  -----\n";
        out << std::setw(10) << totalLength << "             " << std::setw(9) << totalPacked << "  " << std::setw(5)
            << Ratio(totalPacked, totalLength) << "  " << count;
    } else {
        out << "----------  ---------\n";
        out << std::setw(10) << totalLength << "  " << std::setw(9) << totalPacked << "  " << count;
    }
    return status;
}

} // namespace mx::unzip
