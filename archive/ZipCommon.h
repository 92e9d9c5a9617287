#pragma once
// State common to archive components: most published properties and events, the
// header buffers, the scan positions and the output name.
#include <cstdint>
#include <string>

#include "archive/ArcSignatures.h"
#include "archive/AwkMain.h"
#include "archive/KelFileList.h"
#include "archive/StoredNames.h"
#include "archive/StringList.h"

namespace mx::platform {
class File;
}

namespace mx::archive {

class TZipCommon : public TAwkMain {
public:
    TZipCommon();
    ~TZipCommon() override;

    // --- published properties ---
    static const char* About();
    void SetAbout(const std::string&) {} // fixed text: writing it has no effect

    // Reading or writing also updates the process-wide copy the driver consults.
    TSetDate SetDateTo();
    void SetSetDateTo(TSetDate value);

    const std::string& ExtractDir() const { return extractDir_; }
    void SetExtractDir(const std::string& value);

    TProgressNotify ProgressNotify = Five;

    std::int32_t ZipCmntBufSize() const { return zipCmntBufSize_; }
    void SetZipCmntBufSize(std::int32_t value);

    bool UseStoredDirs = true;

    TStringList& FileSpec() { return fileSpec_; }
    const TStringList& FileSpec() const { return fileSpec_; }
    // Cleans the given list in place (see FileSpecs.cpp), then copies it.
    void SetFileSpec(TStringList& list);
    void SetFileSpec(TStringList&& list) { SetFileSpec(list); }

    TArcType ArcType() const { return arcType_; }
    // The value is ignored: writing the property runs detection again.
    virtual void SetArcType(TArcType value);

    const std::string& ArchiveFile() const { return archiveFile_; }
    void SetArchiveFile(const std::string& value);

    TStringList& Passwords() { return passwords_; }
    const TStringList& Passwords() const { return passwords_; }
    void SetPasswords(const TStringList& list) { passwords_ = list; }

    // --- events and the owner's services ---
    TOnElapsedTime OnElapsedTime;
    TOnError OnError;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TOnBegin OnBegin;
    TOnEnd OnEnd;
    TOnFileExists OnFileExists;
    TOnProgress OnProgress;
    TOnGetPassword OnGetPassword;
    TAskRetry AskRetry;

    // --- state shared with the driver and detection ---
    std::int32_t ArchiveStart = 0;
    TkelFileList FileList;
    std::uint8_t LocalHeader[30] = {};
    std::uint8_t CentralHeader[46] = {};
    std::uint8_t EndOfCentralDir[22] = {};
    std::uint8_t DetectBuffer[512] = {};
    std::int32_t DirStart = 0;
    std::int32_t ScanEnd = 0;
    std::int32_t ScanPos = 0;
    std::int32_t ArchiveSize = 0;
    // The archive's size whole: ArchiveSize unless LargeEntries let
    // detection take a file past 2 GB, whose size ArchiveSize holds as
    // 2^31 - 1.
    std::int64_t ArchiveBytes = 0;
    std::string OutputName;

    // When set, archives and entries past the component's 32-bit counts (2
    // GB; Zip64) are read whole: detection takes a file of any size, and a
    // run, a listing and mxunzip's workers count sizes and positions in 64
    // bits. The documented 32-bit fields (ArchiveSize, the scan positions,
    // TEntryRecord, the totals and counters) hold what they hold today. Set
    // it before ArchiveFile. The wizard leaves it unset: such an entry fails
    // whole with "Entry too large for this program (Zip64)", such an archive
    // is not recognised.
    bool LargeEntries = false;

    // --- virtual operations ---
    // Builds OutputName from a stored entry name (with what its header says of
    // its encoding); an empty name clears it.
    virtual void ComposeOutputName(const StoredName& stored);
    virtual TDateTime ZipDateToDateTime(std::uint32_t dosDateTime);

    // Tells the owner through OnError, then raises E_RAISE with the message text.
    [[noreturn]] void RaiseError(const std::string& FN, const std::string& MsgEx, const std::string& VolumeID,
                                 std::int32_t ECode);

    // Whether the drive of a "X:..." name answers, asking the user to retry
    // while it does not.
    bool DriveAccessible(const std::string& name);
    // Opens an existing file for reading after making sure its drive answers.
    bool OpenForRead(platform::File& file, const std::string& name);

    // --- names, specifications and output files ---
    bool MatchesFileSpec(const std::string& name) const;
    // Whether a walk must read the whole directory: several specifications (more
    // than the file list holds), or a single one with "*". A single one without
    // "*" selects at most the first matching entry.
    bool FileSpecHasWildcards(const TStringList& list) const;
    // A stored name with nothing marking it UTF-8 is in the OEM code page; any
    // may use "/" as separator. See DecodeStoredName for the others.
    static std::string ConvertStoredName(const std::string& name);
    // Reads length bytes at position (advanced by length) and returns them up to
    // the first NUL; a failure of the file layer raises EInOutError.
    static std::string ReadStoredName(platform::File& file, std::int32_t& position, std::int32_t length);
    static bool OutputFileExists(const std::string& path);
    // Creates the output file with its missing folders, clearing a read-only mark
    // that stands in the way.
    bool OpenForWrite(platform::File& file, const std::string& path);
    // Makes the folder a folder entry names (decoded), below ExtractDir as its
    // files go.
    void CreateStoredFolder(const std::string& name);
    // ExtractDir, set first (to the archive's folder, else the current one)
    // when empty, as composing a name sets it.
    const std::string& ResolvedExtractDir();

    // Whether the file starts with a TAR header whose checksum holds (a volume
    // header first is skipped); may move ArchiveStart.
    bool TarHeaderValid(platform::File& file);

protected:
    void DetectArcType();

private:
    void RunDetection(platform::File& file);
    void DetectInExecutable(platform::File& file, const std::uint8_t* header);
    void SearchEndOfCentralDir(platform::File& file);
    TArcType ClassifyAt(SignatureWhere where, const std::uint8_t bytes[4]);

private:
    std::string extractDir_;
    std::int32_t zipCmntBufSize_ = 0;
    TStringList fileSpec_;
    TArcType arcType_ = atNA;
    std::string archiveFile_;
    TStringList passwords_;
    TSetDate setDateTo_ = sdOrigDate;
};

} // namespace mx::archive
