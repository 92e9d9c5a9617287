/*
 * Reads a zip archive's layout from a file. The end record is found in the file's tail and leads,
 * through the Zip64 locator and record where its fields are full, to the central directory. That
 * directory's headers are walked one by one, and names, extra fields and local headers are read at
 * the positions they give. Every read goes through ReadAt, so failures come back as a ReadOutcome,
 * and a short read leaves zeros that fail the next signature check.
 */
#include "archive/zip/ZipReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/File.h"

namespace mx::archive::zip {

namespace {

ReadOutcome SystemError(int code) { return ReadOutcome{ReadStatus::SystemError, code}; }

// Reads the stored bytes of a name or an extra field at position.
ReadOutcome ReadField(platform::File& file, std::int64_t position, std::size_t length, std::string& out) {
    // The string is sized first, so on any failure it holds zeros of the stored length, not
    // earlier contents.
    out.assign(length, '\0');
    if (length == 0) return {};
    std::size_t got = 0;
    ReadOutcome read = ReadAt(file, position, out.data(), length, &got);
    if (!read.Ok()) return read;
    // A read that stops early, as at the end of the file, is CutShort rather than a system error.
    if (got != length) return ReadOutcome{ReadStatus::CutShort, 0};
    return {};
}

} // namespace

ReadOutcome ReadAt(platform::File& file, std::int64_t position, void* buffer, std::size_t count, std::size_t* got) {
    // Zeroing comes first, so bytes a short or skipped read leaves untouched are zero and never
    // match a signature.
    std::memset(buffer, 0, count);
    std::size_t read = 0;
    if (got) *got = 0;
    // A negative position reads nothing yet reports success with got at 0; callers catch it
    // through the count or the zeroed bytes.
    if (position < 0) return {};
    if (int error = file.Seek(position)) return SystemError(error);
    if (int error = file.Read(buffer, count, read)) return SystemError(error);
    if (got) *got = read;
    return {};
}

// Takes the first signature met scanning backward, so the one nearest the file's end wins; unlike
// FindArchiveEnd, nothing past the signature is checked.
EndRecordSearch FindEndRecord(platform::File& file, std::int64_t tailStart, std::int32_t length) {
    EndRecordSearch search;
    if (length <= 0) return search;
    std::vector<std::uint8_t> tail(static_cast<std::size_t>(length));
    std::size_t got = 0;
    search.Outcome = ReadAt(file, tailStart, tail.data(), tail.size(), &got);
    if (!search.Outcome.Ok()) return search;
    // The scan is bounded by got, not length, so a tail cut short by the file's end is searched
    // only where bytes were read.
    for (std::int64_t i = static_cast<std::int64_t>(got) - 21; i >= 1; --i) {
        if (Le32(&tail[static_cast<std::size_t>(i)]) != kEndRecordSignature) continue;
        search.Found = true;
        search.Position = tailStart + i;
        break;
    }
    return search;
}

DirectoryWalk::DirectoryWalk(platform::File& file, std::int64_t start, std::int64_t fileSize)
    : file_(file), position_(start), fileSize_(fileSize) {}

bool DirectoryWalk::Next(CentralEntry& entry) {
    // A failed read sticks: every later call returns false at once.
    if (!outcome_.Ok()) return false;
    std::uint8_t header[kCentralHeaderSize];
    std::size_t got = 0;
    outcome_ = ReadAt(file_, position_, header, sizeof header, &got);
    if (!outcome_.Ok()) return false;
    position_ += static_cast<std::int64_t>(got);
    const CentralHeaderView h{header};
    // A short read at the end of the file leaves position_ at fileSize_ and stops here; a header
    // ending exactly at the file's end is not taken either.
    if (position_ >= fileSize_ || h.Signature() != kCentralHeaderSignature) return false;

    std::memcpy(entry.Header, header, sizeof header);
    entry.HeaderPosition = position_ - static_cast<std::int64_t>(kCentralHeaderSize);
    entry.NamePosition = position_;
    entry.ExtraPosition = position_ + h.NameLength();
    // The lengths come from the header unchecked, so a bad one only shows up on the next call.
    position_ = entry.ExtraPosition + h.ExtraLength() + h.CommentLength();
    return true;
}

ReadOutcome ReadName(platform::File& file, const CentralEntry& entry, std::string& name) {
    ReadOutcome read = ReadField(file, entry.NamePosition, entry.View().NameLength(), name);
    // The name is cut at its first NUL byte; the outcome still describes the read of the full
    // stored length.
    if (auto nul = name.find('\0'); nul != std::string::npos) name.resize(nul);
    return read;
}

ReadOutcome ReadExtra(platform::File& file, const CentralEntry& entry, std::string& extra) {
    return ReadField(file, entry.ExtraPosition, entry.View().ExtraLength(), extra);
}

LocalEntry ReadLocalHeader(platform::File& file, std::int64_t offset) {
    LocalEntry local;
    std::size_t got = 0;
    local.Outcome = ReadAt(file, offset, local.Header, sizeof local.Header, &got);
    if (!local.Outcome.Ok()) return local;
    const LocalHeaderView h = local.View();
    // A negative offset arrives with an OK outcome and a zeroed header, so it and a short read
    // both come back as BadSignature; either of two signatures is accepted.
    if (offset < 0 || got != sizeof local.Header ||
        (h.Signature() != kLocalHeaderSignature && h.Signature() != kLocalSignatureAlt)) {
        local.Outcome = ReadOutcome{ReadStatus::BadSignature, 0};
        return local;
    }
    const std::int64_t namePosition = offset + static_cast<std::int64_t>(kLocalHeaderSize);
    local.Outcome = ReadField(file, namePosition, h.NameLength(), local.Name);
    if (auto nul = local.Name.find('\0'); nul != std::string::npos) local.Name.resize(nul);
    // Set even when the name's read failed; Outcome then carries that failure.
    local.DataPosition = namePosition + h.NameLength() + h.ExtraLength();
    return local;
}

} // namespace mx::archive::zip

namespace mx::archive::zip {

namespace {
DirectoryLocation LocateStored(platform::File& file, std::int64_t endRecordPosition,
                               const std::uint8_t endRecord[kEndRecordSize], std::int64_t offsetBase);
}

DirectoryLocation LocateDirectory(platform::File& file, std::int64_t endRecordPosition,
                                  const std::uint8_t endRecord[kEndRecordSize], std::int64_t offsetBase) {
    // FromEnd offsets are already file positions, so offsetBase is not added; otherwise the stored
    // offset is capped at INT64_MAX / 2 first, so the cast to a signed value cannot go negative.
    DirectoryLocation where = LocateStored(file, endRecordPosition, endRecord, offsetBase);
    where.Start = where.FromEnd
                      ? static_cast<std::int64_t>(where.Offset)
                      : static_cast<std::int64_t>(std::min<std::uint64_t>(where.Offset, INT64_MAX / 2)) + offsetBase;
    return where;
}

namespace {

bool SignatureAt(platform::File& file, std::int64_t position, std::uint32_t signature) {
    std::uint8_t bytes[4];
    std::size_t got = 0;
    return position >= 0 && ReadAt(file, position, bytes, sizeof bytes, &got).Ok() && got == sizeof bytes &&
           Le32(bytes) == signature;
}

// The Zip64 end record the locator before the end record names, read into
// record, where it is consistent with the end record (see LocateDirectory);
// its position, or -1.
std::int64_t FindZip64Record(platform::File& file, std::int64_t locatorPosition, const EndRecordView& end,
                             std::int64_t offsetBase, std::uint8_t record[kZip64EndRecordSize], ReadOutcome& outcome) {
    std::uint8_t locator[kZip64LocatorSize];
    std::size_t got = 0;
    outcome = ReadAt(file, locatorPosition, locator, sizeof locator, &got);
    if (!outcome.Ok() || got != sizeof locator || Le32(locator) != kZip64LocatorSignature) return -1;
    const std::uint64_t stored = Le64(locator + 8);
    const std::int64_t beforeLocator = locatorPosition - static_cast<std::int64_t>(kZip64EndRecordSize);
    // Tried in turn: where the locator points, shifted by offsetBase (skipped when too large to
    // shift), then right before the locator, where the record sits for an archive behind bytes the
    // offsets do not count.
    const std::int64_t candidates[] = {
        stored > static_cast<std::uint64_t>(INT64_MAX / 2) ? -1 : static_cast<std::int64_t>(stored) + offsetBase,
        beforeLocator};
    for (const std::int64_t position : candidates) {
        if (position < 0 || position > beforeLocator) continue;
        outcome = ReadAt(file, position, record, kZip64EndRecordSize, &got);
        // Only a read error ends the search; a short read or a wrong signature moves on to the
        // next candidate.
        if (!outcome.Ok()) return -1;
        if (got != kZip64EndRecordSize || Le32(record) != kZip64EndRecordSignature) continue;
        const std::uint64_t count = Le64(record + 32);
        const std::uint64_t size = Le64(record + 40);
        const std::uint64_t offset = Le64(record + 48);
        // Each classic field of the end record must either hold its Zip64 marker or equal the
        // record's value.
        const bool agrees = (end.EntryCount() == kZip64Marker16 || end.EntryCount() == count) &&
                            (end.DirectorySize() == kZip64Marker32 || end.DirectorySize() == size) &&
                            (end.DirectoryOffset() == kZip64Marker32 || end.DirectoryOffset() == offset);
        // The directory ends where the record begins, counted from where the
        // offsets count or, for an archive behind bytes they do not count,
        // found there. (A count the directory does not hold is its walk's
        // business: it reports the headers missing.)
        const bool ends =
            size <= static_cast<std::uint64_t>(position) &&
            (offset + size + static_cast<std::uint64_t>(offsetBase) == static_cast<std::uint64_t>(position) ||
             SignatureAt(file, position - static_cast<std::int64_t>(size), kCentralHeaderSignature));
        // Example: record at 5000, size 300, offset 4700, base 0 gives 4700 + 300 + 0 = 5000.
        // Behind 100 uncounted bytes the record sits at 5100, and a central header at 4800
        // confirms it instead.
        if (agrees && ends) return position;
    }
    return -1;
}

// The classic fields come back as they are unless one holds its marker. Then a consistent Zip64
// record replaces count, size, offset and record position, and failing that the pipe case below
// may apply.
DirectoryLocation LocateStored(platform::File& file, std::int64_t endRecordPosition,
                               const std::uint8_t endRecord[kEndRecordSize], std::int64_t offsetBase) {
    DirectoryLocation where;
    const EndRecordView end{endRecord};
    where.EntryCount = end.EntryCount();
    where.Offset = end.DirectoryOffset();
    where.Size = end.DirectorySize();
    where.RecordPosition = endRecordPosition;
    const bool full = end.EntryCount() == kZip64Marker16 || end.DirectoryOffset() == kZip64Marker32 ||
                      end.DirectorySize() == kZip64Marker32;
    if (!full) return where;
    // Info-ZIP writing Zip64 to a pipe leaves the offset full with no Zip64
    // record to hold it: the directory then ends where the end record starts.
    auto fromEnd = [&] {
        // Only when the offset alone is full and the size fits before the end record: an end
        // record at 9000 with size 600 gives a directory at 8400.
        if (end.DirectoryOffset() != kZip64Marker32 || end.DirectorySize() == kZip64Marker32 ||
            end.DirectorySize() > static_cast<std::uint64_t>(endRecordPosition))
            return;
        where.Offset = static_cast<std::uint64_t>(endRecordPosition) - end.DirectorySize();
        where.FromEnd = true;
    };
    const std::int64_t locatorPosition = endRecordPosition - static_cast<std::int64_t>(kZip64LocatorSize);
    std::uint8_t record[kZip64EndRecordSize];
    const std::int64_t recordPosition =
        locatorPosition < 0 ? -1 : FindZip64Record(file, locatorPosition, end, offsetBase, record, where.Outcome);
    if (!where.Outcome.Ok()) return where;
    if (recordPosition < 0) {
        fromEnd();
        return where;
    }
    where.Zip64 = true;
    where.EntryCount = Le64(record + 32);
    where.Size = Le64(record + 40);
    where.Offset = Le64(record + 48);
    where.RecordPosition = recordPosition;
    return where;
}

} // namespace

bool DirectoryConfirmed(platform::File& file, const DirectoryLocation& where) {
    if (where.EntryCount == 0 && where.Size == 0) return true;
    return SignatureAt(file, where.Start, kCentralHeaderSignature);
}

// The distance from where the offsets put the directory to where it really begins (ending where
// the record starts), or 0; it is looked for only when the offsets missed.
std::int64_t PrefixShift(platform::File& file, const DirectoryLocation& where) {
    if (where.FromEnd || where.Size > static_cast<std::uint64_t>(where.RecordPosition) ||
        DirectoryConfirmed(file, where))
        return 0;
    const std::int64_t found = where.RecordPosition - static_cast<std::int64_t>(where.Size);
    std::uint8_t header[kCentralHeaderSize];
    std::size_t got = 0;
    if (!ReadAt(file, found, header, sizeof header, &got).Ok() || got != sizeof header ||
        Le32(header) != kCentralHeaderSignature)
        return 0;
    // Example: offset 4700 and base 0 give Start 4700; a record at 5100 with size 300 puts the
    // header at 4800, a shift of 100.
    const std::int64_t shift = found - where.Start;
    // The first entry's local header confirms it too, where its offset is in
    // the classic field: a directory merely moved elsewhere is no prefix.
    const CentralHeaderView first{header};
    if (first.LocalOffset() == kZip64Marker32) return shift;
    const std::int64_t base = where.Start - static_cast<std::int64_t>(where.Offset);
    // base is what Start added to the stored offset, so a first entry at offset 0 in the example
    // is checked at 100.
    return SignatureAt(file, static_cast<std::int64_t>(first.LocalOffset()) + base + shift, kLocalHeaderSignature)
               ? shift
               : 0;
}

// Unlike FindEndRecord, every signature in the tail is ranked and the best wins; failed reads
// other than system errors just leave a candidate unconfirmed.
EndRecordSearch FindArchiveEnd(platform::File& file, std::int64_t tailStart, std::int32_t length, std::int64_t fileSize,
                               std::int64_t offsetBase) {
    EndRecordSearch best;
    if (length <= 0) return best;
    std::vector<std::uint8_t> tail(static_cast<std::size_t>(length));
    std::size_t got = 0;
    best.Outcome = ReadAt(file, tailStart, tail.data(), tail.size(), &got);
    if (!best.Outcome.Ok()) return best;
    // A comment reaching the end counts most, then a directory where it is
    // said to be, then an empty one (which any stray signature can claim).
    constexpr int kReachesEnd = 4, kHeaderThere = 2, kEmpty = 1;
    int bestRank = -1;
    // Only a whole record is a candidate: its comment length is read.
    for (std::int64_t i = static_cast<std::int64_t>(got) - static_cast<std::int64_t>(kEndRecordSize);
         i >= 1 && bestRank < kReachesEnd + kHeaderThere; --i) {
        const std::uint8_t* record = &tail[static_cast<std::size_t>(i)];
        if (Le32(record) != kEndRecordSignature) continue;
        const std::int64_t position = tailStart + i;
        const bool reachesEnd = position + static_cast<std::int64_t>(kEndRecordSize) + Le16(record + 20) == fileSize;
        // Confirming a directory costs reads: only a candidate that could
        // rank above the best so far is looked at.
        const int plain = reachesEnd ? kReachesEnd : 0;
        if (plain + kHeaderThere <= bestRank) continue;
        std::uint8_t copy[kEndRecordSize];
        std::memcpy(copy, record, sizeof copy);
        const DirectoryLocation where = LocateDirectory(file, position, copy, offsetBase);
        if (where.Outcome.Status == ReadStatus::SystemError) {
            best.Outcome = where.Outcome;
            return best;
        }
        const bool empty = where.EntryCount == 0 && where.Size == 0;
        const bool headerThere =
            !empty && (SignatureAt(file, where.Start, kCentralHeaderSignature) || PrefixShift(file, where) != 0);
        // Example: a comment reaching the end with no header found scores 4 and beats a confirmed
        // directory scoring 2. An unconfirmed non-empty record scores 0, above the starting -1, so
        // any whole signature is found.
        const int rank = plain + (headerThere ? kHeaderThere : empty ? kEmpty : 0);
        if (rank <= bestRank) continue;
        bestRank = rank;
        best.Found = true;
        best.Position = position;
    }
    return best;
}

// Returns the first field with the id; an absent field and one of length 0 both give an empty
// string, and a field running past the end stops the search.
std::string FindExtraField(const std::string& extra, std::uint16_t id) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(extra.data());
    std::size_t at = 0;
    while (at + 4 <= extra.size()) {
        const std::uint16_t fieldId = Le16(p + at);
        const std::size_t length = Le16(p + at + 2);
        if (at + 4 + length > extra.size()) break;
        if (fieldId == id) return extra.substr(at + 4, length);
        at += 4 + length;
    }
    return {};
}

bool NeedsZip64Extra(const CentralHeaderView& header) {
    return header.UnpackedSize() == kZip64Marker32 || header.PackedSize() == kZip64Marker32 ||
           header.LocalOffset() == kZip64Marker32;
}

// Example: with packed size and local offset full but not unpacked size, the field's first 8 bytes
// are the packed size and the next 8 the offset.
EntrySizes SizesOf(const CentralHeaderView& header, const std::string& extra) {
    EntrySizes sizes{header.UnpackedSize(), header.PackedSize(), header.LocalOffset(), false};
    if (!NeedsZip64Extra(header)) return sizes;
    // The field holds, in this order, a value for each classic field that is full.
    const std::string field = FindExtraField(extra, kZip64ExtraId);
    const auto* p = reinterpret_cast<const std::uint8_t*>(field.data());
    std::size_t at = 0;
    auto take = [&](std::uint64_t& value) {
        if (value != kZip64Marker32) return;
        // A value with no room keeps its marker and sets Missing; since at does not move, every
        // full field after it is missing too.
        if (at + 8 > field.size()) {
            sizes.Missing = true;
            return;
        }
        value = Le64(p + at);
        at += 8;
    };
    take(sizes.Unpacked);
    take(sizes.Packed);
    take(sizes.LocalOffset);
    return sizes;
}

// The Zip64 values are used only when the field holds all of them; with any missing, the classic
// fields, markers included, come back with Beyond false.
RunSizes SizesForRun(const CentralHeaderView& header, const std::string& extra, std::int64_t offsetBase) {
    RunSizes run{EntrySizes{header.UnpackedSize(), header.PackedSize(), header.LocalOffset(), false}, false};
    if (!NeedsZip64Extra(header)) return run;
    const EntrySizes wide = SizesOf(header, extra);
    if (wide.Missing) return run;
    run.Sizes = wide;
    run.Beyond = wide.Packed > kLargest32 || wide.Unpacked > kLargest32 ||
                 wide.LocalOffset + static_cast<std::uint64_t>(offsetBase) > kLargest32;
    return run;
}

} // namespace mx::archive::zip
