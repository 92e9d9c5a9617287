#pragma once
// How one selected entry of a run ended: the one channel on which a front end
// learns of each entry once, with its reason. The component raises its
// documented events as well; front ends that count and explain (mxunzip, the
// wizard's check for a failed entry) read this value alone.
#include <cstdint>
#include <string>

#include "archive/decoders/DecodeFailure.h"

namespace mx::archive {

enum class EntryOutcome {
    Extracted,         // decoded and its CRC matched (written, or checked by a test run)
    SkippedByOwner,    // OnFileExists or OnBegin declined it
    CrcMismatch,       // decoded, but the bytes are not the ones stored
    NotAuthentic,      // AES: the encrypted data is not what its authentication code covers
    WrongPassword,     // encrypted, and no password given fits
    UnsupportedMethod, // a compression method no decoder handles
    DamagedData,       // the packed data cannot be decoded
    WriteFailed,       // the output file could not be created, written or closed
    MalformedHeader,   // the local header is not where the directory says: skipped
    BeyondLimits,      // sizes or offsets (Zip64) larger than the component can hold
    MissingEntries,    // entries the directory should hold but that could not be read
    Overlapping,       // its data overlaps another entry's or the directory: the run ends
    BadName,           // its stored name is damaged or names no file
    ArchiveUnreadable, // the run could not begin: no entry was read (Count 0)
};

struct EntryReport {
    EntryOutcome Outcome = EntryOutcome::Extracted;
    std::string Name;           // the output name, or the stored name when none was composed
    std::int32_t MessageId = 0; // the reason, as a message id; 0 where it has none of its own
    std::int64_t Count = 1;     // entries it stands for (MissingEntries: how many)
    // The file layer's error code where the output could not be written
    // (WriteFailed), so a front end can give the system's reason; 0 where
    // there is none or it is not known.
    int SystemError = 0;
    // Where the entry was made a symbolic link: what it points to.
    std::string LinkTarget;
};

// Whether an outcome leaves the entry as the archive holds it.
inline bool Succeeded(EntryOutcome outcome) {
    return outcome == EntryOutcome::Extracted || outcome == EntryOutcome::SkippedByOwner;
}

// The outcome of an entry whose decoder gave up for this reason.
inline EntryOutcome OutcomeOfFailure(DecodeFailure failure) {
    switch (failure) {
    case failNone: return EntryOutcome::Extracted;
    case failUnsupportedMethod:
    case failCipherUnavailable: return EntryOutcome::UnsupportedMethod;
    case failWritingFile:
    case failSystemError: return EntryOutcome::WriteFailed;
    default: return EntryOutcome::DamagedData;
    }
}

} // namespace mx::archive
