#pragma once
// ZIP extraction: the component the wizard owns.
#include <cstdint>
#include <functional>
#include <string>

#include "archive/EntryOutcome.h"
#include "archive/UnBase.h"
#include "archive/zip/ZipReader.h"

namespace mx::archive {

struct ArchiveEntry;

class TUnZIP : public TUnBase {
public:
    TUnZIP();
    ~TUnZIP() override;

    // A per-entry verdict that interrupts nothing: OnError only, with the name
    // part of FN, and silent once a cancel was requested.
    void ReportError(const std::string& FN, const std::string& MsgEx, const std::string& VolumeID, std::int32_t ECode);
    // The progress target of a run: OnProgress, then the owner's message loop.
    void NotifyProgress(std::uint8_t percent);

    // The ZIP driver: walks the central directory, then extracts the selected
    // entries in directory order (ZipDriver.cpp).
    void ExtractArchive(platform::File& archive, platform::File& output) override;
    // Finds the end-of-central-directory record in the file's last 32 KB and
    // reads it into EndOfCentralDir (with FindArchiveAnywhere: as unzip finds
    // it, in the last 64 KB and 22 bytes, and how far the archive lies past
    // where its offsets say). A failure of the file layer raises EInOutError.
    bool FindEndOfCentralDir(platform::File& archive);
    // Where the offsets of the central directory count from: the start of an
    // archive that detection found through an executable's string table, else
    // 0; with FindArchiveAnywhere, moved by the bytes before the archive that
    // its offsets do not count. As the component's 32-bit fields hold it,
    // unless LargeEntries.
    std::int64_t OffsetBase() const;
    // Whether a run or a listing reads the archive: a ZIP kind that detection
    // found or, with FindArchiveAnywhere, any file detection could open.
    bool ReadsAsZip() const;
    // Whether the end record FindEndOfCentralDir found is the last part of an
    // archive split over several files (FindArchiveAnywhere only: the
    // component reads what it finds as it always has).
    bool SplitArchive() const;
    // The bytes before the archive that its offsets do not count, as the
    // last FindEndOfCentralDir found them (FindArchiveAnywhere only).
    std::int64_t PrefixBytes() const { return prefixShift_; }
    // Where the directory of the end record that FindEndOfCentralDir found
    // starts, through the Zip64 records where its fields are full.
    zip::DirectoryLocation LocateDirectory(platform::File& archive) const;

    // When set, a run decodes and checks every selected entry but creates,
    // changes and dates no file. The wizard never sets it.
    bool TestOnly = false;
    // When set, each file is written under a temporary name beside its own
    // and takes that name only once it checked good: a file or link there is
    // replaced, never written through, and a failed or interrupted entry
    // leaves what was there. A folder link below ExtractDir is refused. The
    // wizard leaves it unset and writes in place, as it always has.
    bool ReplaceFiles = false;

    // Hears how each entry that a run begins or skips ended, after the entry's
    // events. Not one of the owner's events: the wizard leaves it unset.
    std::function<void(const EntryReport&)> OnOutcome;
    // When set, an archive is read as unzip and 7-Zip read it, wherever it
    // starts: one behind a script or a stub that detection does not know is
    // found from its end record, its offsets taken as stored or shifted by
    // the bytes before it, whichever its directory confirms; the end record
    // is the one whose comment reaches the end of the file. The wizard
    // leaves it unset: its archive is found as detection finds it.
    bool FindArchiveAnywhere = false;
    // Headers the last run's directory walk found, selected or not.
    std::int64_t DirectoryEntries = 0;
    // Where set, chooses the entries of a run and of a listing in place of
    // FileSpec: it hears every entry of the directory (folders and damaged
    // names too) and keeps those it returns true for. mxunzip's command line
    // has patterns of its own; the wizard leaves it unset.
    std::function<bool(const ArchiveEntry&)> ChooseEntry;

private:
    std::int32_t StoredOffsetBase() const;

    std::int64_t endRecordPosition_ = 0;
    std::int64_t prefixShift_ = 0;
};

} // namespace mx::archive
