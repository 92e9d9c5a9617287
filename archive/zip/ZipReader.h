#pragma once
// The ZIP reader: the end record, the central directory and the local headers,
// read from an open archive into plain values. It knows nothing of the
// component above it: which entries a run selects, what names become and what
// the owner hears are the component's business.
//
// Every read moves forward and reads a bounded amount, so no archive can make
// the reader loop or allocate more than a name and an extra field (64 KB each)
// at a time. A malformed record is a value (a reason), never an exception; a
// failure of the file layer is reported as its system error code for the
// caller to raise as it must.
#include <cstdint>
#include <string>

#include "archive/zip/ZipRecords.h"

namespace mx::platform {
class File;
}

namespace mx::archive::zip {

// The largest size or position a run's 32-bit fields hold.
inline constexpr std::uint64_t kLargest32 = 0x7FFFFFFF;
// The largest a run that counts in 64 bits takes a size or position to be:
// larger than any file, and small enough that sums of a few never overflow.
inline constexpr std::uint64_t kLargest64 = std::uint64_t{1} << 62;
// A sum of sizes a directory declares (each at most kLargest64, as many as
// it likes): it stops at kLargest64 rather than overflow.
inline std::int64_t AddSizes(std::int64_t a, std::int64_t b) {
    constexpr auto kMost = static_cast<std::int64_t>(kLargest64);
    return a > kMost - b ? kMost : a + b;
}
// A position as a run's 32-bit fields hold it.
inline std::int32_t Clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(v > 0x7FFFFFFF ? 0x7FFFFFFF : (v < -0x7FFFFFFF ? -0x7FFFFFFF : v));
}

enum class ReadStatus {
    Ok,
    BadSignature, // the record is not where it should be
    CutShort,     // the file ends inside the record
    SystemError,  // the file layer failed: see the code
};

struct ReadOutcome {
    ReadStatus Status = ReadStatus::Ok;
    int SystemErrorCode = 0;
    bool Ok() const { return Status == ReadStatus::Ok; }
};

// Where the end record's signature is: the last one found in the length bytes
// at tailStart, never at tailStart itself. Found is false when there is none.
struct EndRecordSearch {
    ReadOutcome Outcome;
    bool Found = false;
    std::int64_t Position = 0;
};
EndRecordSearch FindEndRecord(platform::File& file, std::int64_t tailStart, std::int32_t length);

// The end record of an archive that other tools would read, of every signature
// in the length bytes at tailStart (the file's last, never tailStart itself),
// as unzip and 7-Zip choose it: the one, nearest the end of the file, that
// ranks highest by, first, a comment that reaches the end of the file, then
// a directory found where it says (or behind a prefix: PrefixShift), then an
// empty directory. A signature inside a comment, bytes after the archive and a
// comment length that overshoots the file are all read so.
EndRecordSearch FindArchiveEnd(platform::File& file, std::int64_t tailStart, std::int32_t length, std::int64_t fileSize,
                               std::int64_t offsetBase);

// Where the central directory is and how many entries it holds, from the end
// record or, where its fields are full, from the Zip64 end record its locator
// points to.
struct DirectoryLocation {
    ReadOutcome Outcome;
    bool Zip64 = false;
    std::uint64_t EntryCount = 0;
    std::uint64_t Offset = 0; // as stored: before any offset base
    bool FromEnd = false;     // Offset was worked out from where the end record is: a file position
    std::int64_t Start = 0;   // the file position of the first header
    std::uint64_t Size = 0;   // the directory's size, as stored
    // Where the directory ends when nothing lies between it and the record
    // that describes it (the end record, or the Zip64 end record).
    std::int64_t RecordPosition = 0;
    // A Zip64 directory beyond what a run's 32-bit positions reach is refused
    // whole, never read in part.
    bool BeyondRun(std::int64_t offsetBase) const {
        return Zip64 && Offset + static_cast<std::uint64_t>(offsetBase) > kLargest32;
    }
};
// offsetBase: where the archive's offsets count from (the start of an archive
// found inside an executable), 0 otherwise.
//
// A Zip64 end record is believed only where it is consistent with the end
// record and its directory: its signature where the locator points (or, for
// an archive behind bytes its offsets do not count, right before the
// locator), every classic field that is not full equal to its own, and its
// directory ending where the record begins. Else the classic fields stand,
// so a name or comment holding the locator's signature hides no entry.
DirectoryLocation LocateDirectory(platform::File& file, std::int64_t endRecordPosition,
                                  const std::uint8_t endRecord[kEndRecordSize], std::int64_t offsetBase);

// Whether a central header, or nothing at all for an empty archive, is where
// the directory is said to start.
bool DirectoryConfirmed(platform::File& file, const DirectoryLocation& where);

// How far past where its offsets say the archive lies, as unzip reads an
// archive behind a stub or script that did not adjust them (`cat stub a.zip`):
// 0 where the directory is confirmed as stored; else, where a directory is
// found ending at the record that describes it, the distance to it; else 0.
std::int64_t PrefixShift(platform::File& file, const DirectoryLocation& where);

// The sizes and offset of an entry, with the Zip64 extra field's values put in
// place of the classic fields that are full (0xFFFFFFFF). Missing is set when a
// full field has no value in the extra field.
struct EntrySizes {
    std::uint64_t Unpacked = 0;
    std::uint64_t Packed = 0;
    std::uint64_t LocalOffset = 0;
    bool Missing = false;
};
EntrySizes SizesOf(const CentralHeaderView& header, const std::string& extra);
// Whether any of the classic fields defers to a Zip64 extra field.
bool NeedsZip64Extra(const CentralHeaderView& header);

// An entry's sizes as a run takes them: the Zip64 extra field's values where
// the classic fields defer to it and it has them (the classic values stand
// otherwise). Beyond is set when one of them, or the offset past offsetBase,
// is more than a run can hold: such an entry is refused, never cut.
struct RunSizes {
    EntrySizes Sizes;
    bool Beyond = false;
};
RunSizes SizesForRun(const CentralHeaderView& header, const std::string& extra, std::int64_t offsetBase);

// The date a file of the entry gets: the local header's or, where a writer
// that streams left it zero, the central directory's (as other extractors do).
inline std::uint32_t FileDate(std::uint32_t localDosDateTime, std::uint32_t centralDosDateTime) {
    return localDosDateTime != 0 ? localDosDateTime : centralDosDateTime;
}

// A stored name that ends in a separator names a folder whatever its
// attributes say (jar, bsdtar and Python set none).
inline bool NamesFolder(const CentralHeaderView& header, const std::string& name) {
    return header.IsFolderOrLabel() || (!name.empty() && (name.back() == '/' || name.back() == '\\'));
}

// The data of the extra field with the given id, or nothing.
std::string FindExtraField(const std::string& extra, std::uint16_t id);

// One central directory header, and where its name and extra field are.
struct CentralEntry {
    std::uint8_t Header[kCentralHeaderSize] = {};
    std::int64_t HeaderPosition = 0;
    std::int64_t NamePosition = 0;
    std::int64_t ExtraPosition = 0; // kept for the fields read later
    CentralHeaderView View() const { return CentralHeaderView{Header}; }
};

// Walks the central directory from its first header to the first record
// without the header's signature, or to the end of the file. A header is only
// taken while it ends before the end of the file. Names and extra fields are
// read on demand (ReadName, ReadExtra), so a walk costs one read per header.
class DirectoryWalk {
public:
    DirectoryWalk(platform::File& file, std::int64_t start, std::int64_t fileSize);

    // Reads the next header; false at the end of the directory or when the
    // file layer fails (Outcome then says so).
    bool Next(CentralEntry& entry);
    const ReadOutcome& Outcome() const { return outcome_; }
    // Where the walk stands: past the last header read, and past its name,
    // extra field and comment once it was taken.
    std::int64_t Position() const { return position_; }

private:
    platform::File& file_;
    std::int64_t position_;
    std::int64_t fileSize_;
    ReadOutcome outcome_;
};

// The stored name up to its first NUL; CutShort when the file ends inside it.
ReadOutcome ReadName(platform::File& file, const CentralEntry& entry, std::string& name);
ReadOutcome ReadExtra(platform::File& file, const CentralEntry& entry, std::string& extra);

// A local header with its name; DataPosition is where the packed data (or the
// encryption header) begins.
struct LocalEntry {
    ReadOutcome Outcome;
    std::uint8_t Header[kLocalHeaderSize] = {};
    std::string Name;
    std::int64_t DataPosition = 0;
    LocalHeaderView View() const { return LocalHeaderView{Header}; }
};
LocalEntry ReadLocalHeader(platform::File& file, std::int64_t offset);

// Reads count bytes at position, zero-filling what the file does not hold.
ReadOutcome ReadAt(platform::File& file, std::int64_t position, void* buffer, std::size_t count,
                   std::size_t* got = nullptr);

} // namespace mx::archive::zip
