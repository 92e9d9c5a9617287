#pragma once
// What the archive says of one entry, read once from its central directory
// header: every later step (selection, listing, planning, decoding) works on
// this value and reads nothing of the directory again. What the extra field
// says is resolved into the value as it is read (the Zip64 sizes, the Unicode
// name), so a run keeps no extra field: one value per selected entry is all
// the memory an archive of a million entries costs.
//
// A walk of the directory hands each header to a filter as such a value; the
// filter keeps it, passes it over, or ends the walk. Only kept values stay in
// memory, so a run holds one value per selected entry whatever the archive
// holds. The walk trusts no count of the end record: it ends at the first
// header without its signature, at a name the file does not hold whole, or at
// the end of the file, and every read moves forward.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "archive/decoders/AesDecryption.h"
#include "archive/zip/ZipReader.h"
#include "platform/UtcTime.h"

namespace mx::platform {
class File;
}

namespace mx::archive {

struct ArchiveEntry {
    zip::CentralEntry Central; // the header as stored, and where its name and extra field are
    std::string Name;          // decoded: the program's code page, every separator "\"
    bool Folder = false;       // names a folder (or a volume label): never a file of its own
    bool NameDamaged = false;  // the stored name is empty or holds a NUL: it cannot be trusted
    // Zip64 values where the classic fields defer to them; LocalPosition is a
    // file position (the offset base added).
    std::uint64_t PackedSize = 0; // with the encryption header
    std::uint64_t UnpackedSize = 0;
    std::int64_t LocalPosition = 0;
    bool Beyond = false; // a Zip64 size or offset beyond what a run's 32-bit fields hold
    AesField Aes;        // the WinZip AES field of a method-99 entry (Strength 0: none, or not valid)
    // The time of last change the directory's time fields give (UT or NTFS),
    // where there is one: what dates a folder, and a file whose local
    // header has none.
    std::optional<platform::UtcTime> Modified;

    CentralHeaderView View() const { return Central.View(); }
    std::uint16_t Flags() const { return View().Flags(); }
    std::uint16_t Method() const { return View().Method(); }
    std::uint32_t Crc() const { return View().Crc(); }
    std::uint32_t DosDateTime() const { return View().DosDateTime(); }
    std::uint32_t ExternalAttr() const { return View().ExternalAttr(); }
    std::uint8_t MadeOn() const { return View().MadeOnSystem(); }
    bool Encrypted() const { return (Flags() & 1) != 0; }
    bool IsAes() const { return Method() == kAesMethod && Aes.Valid(); }
    // The compression method of the data once decrypted.
    std::uint16_t DataMethod() const { return IsAes() ? Aes.Method : Method(); }
    // Where a run looks for the local header: where it is, for a run that
    // counts in 64 bits (LargeEntries); else as the component's 32-bit record
    // holds it, which wraps past 2 GB and finds no local header there.
    std::int64_t RunPosition(bool large) const {
        return large ? LocalPosition : static_cast<std::int32_t>(static_cast<std::uint32_t>(LocalPosition));
    }
};

// What a filter does with an entry.
enum class Take {
    Pass,        // not wanted; the walk goes on
    Keep,        // wanted; the walk goes on
    KeepAndStop, // wanted, and nothing after it is
    Stop,        // the walk ends here (a cancel)
};

struct DirectoryRead {
    zip::ReadOutcome Outcome; // a failure of the file layer, else Ok
    std::uint64_t Walked = 0; // headers found, kept or not
    // Headers the end record counts that the walk could not give (one at
    // least where a name or a read failed); 0 when the filter ended the walk.
    std::uint64_t Missing = 0;
    std::int64_t Position = 0;                        // where the walk stands
    std::uint8_t LastHeader[kCentralHeaderSize] = {}; // the last header read
};

// Walks the directory at where, offering every header to filter in directory
// order; offsetBase is where the archive's offsets count from.
DirectoryRead ReadDirectory(platform::File& file, const zip::DirectoryLocation& where, std::int64_t fileSize,
                            std::int64_t offsetBase, const std::function<Take(ArchiveEntry&)>& filter);

} // namespace mx::archive
