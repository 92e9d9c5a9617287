/*
 * Writes Zip64 archives holding large entries of zeros without ever holding or reading those
 * zeros. WriteLargeArchive takes the specs in order. For each one it writes a local header at a
 * running offset, then one of three things: a deflated stream from WriteDeflatedZeros, a small
 * entry's bytes, or nothing, which leaves a sparse hole. The matching central directory records
 * build up in memory. After the last entry it writes the directory, the Zip64 end record, its
 * locator and a classic end record whose count and offset fields hold the Zip64 markers.
 */
#include "tests/oracle/LargeArchives.h"

#include <zlib.h>

#include <fstream>
#include <stdexcept>

#include "archive/zip/ZipRecords.h"
#include "tools/zipbuilder/ZipBuilder.h"

namespace mx::test {

using zipbuilder::Le16;
using zipbuilder::Le32;
using zipbuilder::Le64;

namespace {

static_assert(sizeof(z_off_t) == 8, "crc32_combine must take lengths past 4 GB");

// Deflated zeros are produced in units of 64 MiB, so every full unit can reuse a single compressed
// piece.
constexpr std::uint64_t kPiece = std::uint64_t{64} << 20;
constexpr std::uint32_t kDosDate = 0x50210000; // 2020-01-01 00:00
constexpr std::uint16_t kVersion = 45;         // Zip64

// Raw deflate of n zeros (at most kPiece), ended by a full flush: whole
// blocks, none final, that refer to nothing before them, so copies of it in
// a row are one stream.
std::string DeflatedZerosPiece(std::uint64_t n) {
    z_stream s{};
    // Negative window bits select raw deflate, which has no zlib header or trailer, so the pieces
    // can sit directly inside a ZIP entry.
    if (deflateInit2(&s, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
    static const std::string zeros(1 << 20, '\0');
    std::string out;
    char buffer[1 << 16];
    for (std::uint64_t left = n;;) {
        const auto take = static_cast<uInt>(std::min<std::uint64_t>(left, zeros.size()));
        left -= take;
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        s.avail_in = take;
        // Flushing only after the last chunk keeps the piece's blocks whole and ends it on a byte
        // boundary, ready for the next copy.
        const int flush = left == 0 ? Z_FULL_FLUSH : Z_NO_FLUSH;
        // This repeats while the output buffer comes back full, because deflate may still hold
        // pending output.
        do {
            s.next_out = reinterpret_cast<Bytef*>(buffer);
            s.avail_out = sizeof buffer;
            deflate(&s, flush);
            out.append(buffer, sizeof buffer - s.avail_out);
        } while (s.avail_out == 0);
        if (left == 0) break;
    }
    deflateEnd(&s);
    return out;
}

// Writes the packed data of a deflated entry of n zeros at the stream's
// position; returns its size.
std::uint64_t WriteDeflatedZeros(std::ofstream& out, std::uint64_t n) {
    const std::string whole = DeflatedZerosPiece(kPiece);
    std::uint64_t written = 0;
    for (std::uint64_t left = n; left > 0;) {
        // For n = 4 GiB + 300 MiB, this writes 68 copies of the whole piece, then deflates a fresh
        // piece for the last 44 MiB.
        const std::string piece = left >= kPiece ? whole : DeflatedZerosPiece(left);
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        written += piece.size();
        left -= std::min(left, kPiece);
    }
    // The last block: empty, final, with the fixed codes.
    out.write("\x03\x00", 2);
    return written + 2;
}

} // namespace

std::uint32_t CrcOfZeros(std::uint64_t n) {
    static const std::string zeros(1 << 20, '\0');
    const uLong block = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(zeros.size()));
    uLong crc = 0;
    // Each full MiB is folded in by combining CRCs. The remainder goes through crc32 over that
    // many zeros. For example, n = 2.5 MiB gives two combines, then 512 KiB hashed.
    for (; n >= zeros.size(); n -= zeros.size())
        crc = crc32_combine(crc, block, static_cast<z_off_t>(zeros.size()));
    return static_cast<std::uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(n)));
}

LargeArchive WriteLargeArchive(const std::string& hostPath, const std::vector<LargeEntrySpec>& entries) {
    LargeArchive made;
    std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
    std::string directory;
    std::uint64_t at = 0;
    for (const LargeEntrySpec& e : entries) {
        // A nonzero zero count picks the zero entry, and the data field is then ignored.
        const bool zeros = e.zeros != 0;
        const std::uint64_t size = zeros ? e.zeros : e.data.size();
        const std::uint32_t crc = zeros ? CrcOfZeros(size) : zipbuilder::Crc32Of(e.data);
        const std::uint16_t method = e.deflated ? 8 : 0;
        // The local header's Zip64 field holds both sizes; the packed one is
        // known once the data is written, and put in place then.
        const std::string fixed = Le16(kVersion) + Le16(0) + Le16(method) + Le32(kDosDate) + Le32(crc) +
                                  Le32(archive::kZip64Marker32) + Le32(archive::kZip64Marker32) +
                                  Le16(static_cast<std::uint16_t>(e.name.size()));
        // The extra field is 20 bytes: a 4-byte header with id 1 and size 16, then the unpacked
        // size, then a placeholder 0 for the packed size.
        const std::string local = zipbuilder::SignatureBytes(archive::kLocalHeaderSignature) + fixed + Le16(20) +
                                  e.name + Le16(1) + Le16(16) + Le64(size) + Le64(0);
        out.seekp(static_cast<std::streamoff>(at));
        out.write(local.data(), static_cast<std::streamsize>(local.size()));
        const std::uint64_t dataAt = at + local.size();
        std::uint64_t packed = size;
        if (e.deflated) {
            packed = WriteDeflatedZeros(out, size);
            // The packed-size slot is the header's last 8 bytes. It is patched only after the data
            // is written, because that is when its length is known.
            out.seekp(static_cast<std::streamoff>(dataAt - 8));
            const std::string packedField = Le64(packed);
            out.write(packedField.data(), 8);
        } else {
            out.seekp(static_cast<std::streamoff>(dataAt - 8));
            const std::string packedField = Le64(packed);
            out.write(packedField.data(), 8);
            // Zeros stay a hole: the next record is written past them.
            if (!zeros) out.write(e.data.data(), static_cast<std::streamsize>(e.data.size()));
        }
        // Here the extra field is 28 bytes (4 plus three 64-bit values: unpacked size, packed size
        // and local header offset). The 32-bit offset field holds the marker instead.
        directory += zipbuilder::SignatureBytes(archive::kCentralHeaderSignature) + Le16(kVersion) + fixed + Le16(28) +
                     Le16(0) + Le16(0) + Le16(0) + Le32(0x20) + Le32(archive::kZip64Marker32) + e.name + Le16(1) +
                     Le16(24) + Le64(size) + Le64(packed) + Le64(at);
        made.localOffsets.push_back(at);
        made.dataOffsets.push_back(dataAt);
        made.crcs.push_back(crc);
        // For stored zeros nothing was written past dataAt, so the next header starts beyond an
        // unwritten gap.
        at = dataAt + packed;
    }
    made.directoryOffset = at;
    const std::uint64_t count = entries.size();
    // This is where the Zip64 end record starts, and the locator points to it.
    const std::uint64_t zip64End = at + directory.size();
    // The record size of 44 excludes the signature and the size field itself.
    const std::string tail =
        directory + zipbuilder::SignatureBytes(archive::kZip64EndRecordSignature) + Le64(44) + Le16(kVersion) +
        Le16(kVersion) + Le32(0) + Le32(0) + Le64(count) + Le64(count) + Le64(directory.size()) + Le64(at) +
        zipbuilder::SignatureBytes(archive::kZip64LocatorSignature) + Le32(0) + Le64(zip64End) + Le32(1) +
        zipbuilder::SignatureBytes(archive::kEndRecordSignature) + Le16(0) + Le16(0) + Le16(archive::kZip64Marker16) +
        Le16(archive::kZip64Marker16) + Le32(archive::kZip64Marker32) + Le32(archive::kZip64Marker32) + Le16(0);
    out.seekp(static_cast<std::streamoff>(at));
    out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    made.size = at + tail.size();
    out.close();
    // The stream state is checked after close, so a failed write or flush anywhere throws.
    if (!out) throw std::runtime_error("cannot write " + hostPath);
    return made;
}

} // namespace mx::test
