// The ZIP driver. Two passes: the central directory is walked once, keeping a
// record of every entry that FileSpec selects; then the kept entries are
// extracted in directory order, each through its local header. The owner hears
// of everything through events; nothing raised inside a run reaches the caller.
//
// Format notes: all offsets the central directory holds are relative to the
// offset base, which is the start of an archive found inside an executable
// through its string table and 0 otherwise. The walk trusts no count of the end
// record: it ends at the first header without its signature or at the end of
// the file. Every read position moves forward, so a hostile directory cannot
// make the walk loop.
#include <cstring>
#include <exception>
#include <vector>

#include "archive/ERaise.h"
#include "archive/Messages.h"
#include "archive/SharedState.h"
#include "archive/StoredNames.h"
#include "archive/UnZIP.h"
#include "archive/decoders/DecoderIO.h"
#include "archive/decoders/Decryption.h"
#include "archive/decoders/MethodTable.h"
#include "archive/zip/ZipReader.h"
#include "platform/Exception.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/SystemErrors.h"

namespace mx::archive {

namespace {

// The reader tells of a failed read as a value; inside a run it is the
// input/output error it always was.
void RaiseIfFailed(const zip::ReadOutcome& outcome) {
    if (outcome.Status == zip::ReadStatus::SystemError) throw EInOutError(outcome.SystemErrorCode);
    if (outcome.Status == zip::ReadStatus::CutShort) throw EInOutError(platform::kErrorHandleEof);
}

// The decoders write through the component's writer, which a test run turns
// into a CRC-only pass.
class ComponentOutput : public OutputSink {
public:
    ComponentOutput(TUnBase& component, platform::File& output) : component_(component), output_(output) {}
    bool Write(const std::uint8_t* data, std::int32_t& count) override {
        return component_.WriteOutput(output_, data, count);
    }

private:
    TUnBase& component_;
    platform::File& output_;
};

// What the run keeps of a selected entry beside the file list's record.
struct SelectedEntry {
    std::uint32_t CentralCrc;
    zip::CentralEntry Central; // where its name is read again when needed
    bool BeyondLimits;         // a Zip64 size or offset the record cannot hold
};

// Everything a run knows beyond the component's published state.
class ZipRun {
public:
    ZipRun(TUnZIP& z, platform::File& archive, platform::File& output, std::int64_t offsetBase)
        : z_(z), archive_(archive), output_(output), sink_(z, output), io_(z.Counters, archive, sink_),
          offsetBase_(offsetBase) {
        io_.Progress.Report = [&z](std::uint8_t percent) { z.NotifyProgress(percent); };
    }

    void WalkDirectory(std::int64_t dirStart, std::uint64_t expectedEntries);
    void ExtractEntries();
    // Makes the folders the directory names, where stored folders are used.
    void MakeFolders();

private:
    // Returns false when the run must end after this entry.
    bool ExtractEntry(std::size_t index);
    bool FindPassword(std::uint16_t localFlags, std::uint32_t crc, std::uint32_t dosDateTime);
    // Decodes the current entry into the open output; the outcome of the
    // decoding, reported to the owner as it happens.
    EntryOutcome DecodeEntry();
    bool EndStep(bool decoded, std::uint32_t expectedCrc);
    void SkipRefusedEntry();
    void Tell(EntryOutcome outcome, std::int32_t messageId, std::string name = {}, std::int64_t count = 1);
    // The output name the directory gives an entry, made the current one: for
    // telling of an entry whose local header cannot be used.
    std::string ComposeCentralName(std::size_t index);

    TUnZIP& z_;
    platform::File& archive_;
    platform::File& output_;
    ComponentOutput sink_;
    DecoderIO io_;
    std::string currentPassword_;
    std::vector<SelectedEntry> selected_; // beside the file list, in its order
    std::vector<StoredName> folders_;     // the folder entries' stored names
    std::int64_t offsetBase_ = 0;
};

void ZipRun::WalkDirectory(std::int64_t dirStart, std::uint64_t expectedEntries) {
    TUnZIP& z = z_;
    const TStringList& specs = z.FileSpec();
    const bool scanAll = z.FileSpecHasWildcards(specs);
    zip::DirectoryWalk walk(archive_, dirStart, z.ScanEnd);
    zip::CentralEntry entry;
    std::uint64_t walked = 0;
    bool readFailed = false;
    bool stoppedEarly = false;
    while (walk.Next(entry)) {
        if (z.CancelRequested) break;
        ++walked;
        std::memcpy(z.CentralHeader, entry.Header, sizeof z.CentralHeader);
        z.ScanPos = zip::Clamp32(walk.Position());
        const CentralHeaderView h = entry.View();
        // The whole stored length is read, so names of 256 bytes and more are
        // kept whole and the walk stays in step with the directory.
        StoredName stored;
        if (!ReadCentralStoredName(archive_, entry, stored).Ok()) {
            readFailed = true;
            break;
        }
        const std::string name = DecodeStoredName(stored);
        if (zip::NamesFolder(h, name)) {
            if (!name.empty() && z.MatchesFileSpec(name)) folders_.push_back(stored);
            continue;
        }
        if (name.empty() || !z.MatchesFileSpec(name)) continue;
        // Full classic fields take their values from the Zip64 extra field. A
        // value there that the 32-bit record cannot hold refuses the entry
        // rather than cut it; without the field the classic values stand.
        const zip::RunSizes run = zip::SizesForRun(h, stored.Extra, offsetBase_);
        const zip::EntrySizes& sizes = run.Sizes;
        const bool beyond = run.Beyond;
        const std::uint16_t flags = h.Flags();
        const auto packed = static_cast<std::int32_t>(beyond ? 0 : sizes.Packed);
        const auto unpacked = static_cast<std::int32_t>(beyond ? 0 : sizes.Unpacked);
        // Totals wrap as 32-bit values would; a hostile directory must not
        // make the arithmetic itself misbehave.
        z.FileList.TotalPacked =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(z.FileList.TotalPacked) +
                                      static_cast<std::uint32_t>(packed) - ((flags & 1) ? 12u : 0u));
        z.FileList.TotalUnpacked = static_cast<std::int32_t>(static_cast<std::uint32_t>(z.FileList.TotalUnpacked) +
                                                             static_cast<std::uint32_t>(unpacked));
        TEntryRecord record{flags,
                            h.Method(),
                            beyond ? -1
                                   : static_cast<std::int32_t>(static_cast<std::uint32_t>(sizes.LocalOffset) +
                                                               static_cast<std::uint32_t>(offsetBase_)),
                            packed,
                            unpacked,
                            h.ExternalAttr()};
        z.FileList.Add(record);
        selected_.push_back({h.Crc(), entry, beyond});
        if (!scanAll) {
            stoppedEarly = true;
            break;
        }
    }
    readFailed = readFailed || !walk.Outcome().Ok();
    z.ScanPos = zip::Clamp32(walk.Position());
    z.DirectoryEntries = static_cast<std::int64_t>(walked);
    // A directory that holds fewer headers than its end record counts (one not
    // where the end record says, one cut short or unreadable) must not pass for
    // a whole archive: the entries found are still extracted.
    if (!stoppedEarly && !z.CancelRequested && (readFailed || walked < expectedEntries)) {
        z.ReportError(z.ArchiveFile(), "", "0", msgDirectoryIncomplete);
        const std::uint64_t missing = expectedEntries > walked ? expectedEntries - walked : 1;
        Tell(EntryOutcome::MissingEntries, msgDirectoryIncomplete, z.ArchiveFile(), static_cast<std::int64_t>(missing));
    }
    z.ArchiveLeft = z.FileList.TotalPacked;
    io_.Progress.TotalPacked = z.FileList.TotalPacked;
}

void ZipRun::ExtractEntries() {
    for (std::size_t i = 0; i < static_cast<std::size_t>(z_.FileList.Count); ++i) {
        if (z_.CancelRequested) break;
        if (!ExtractEntry(i)) return;
    }
    if (!z_.CancelRequested) MakeFolders();
}

void ZipRun::MakeFolders() {
    TUnZIP& z = z_;
    if (z.TestOnly || !z.UseStoredDirs) return;
    // Made last, so a folder the entries already made costs one look-up, and an
    // empty folder of the archive is not lost.
    for (const StoredName& stored : folders_)
        z.CreateStoredFolder(stored);
}

std::string ZipRun::ComposeCentralName(std::size_t index) {
    StoredName stored;
    if (!ReadCentralStoredName(archive_, selected_[index].Central, stored).Ok()) return {};
    z_.ComposeOutputName(stored);
    return z_.OutputName;
}

void ZipRun::Tell(EntryOutcome outcome, std::int32_t messageId, std::string name, std::int64_t count) {
    if (!z_.OnOutcome) return;
    z_.OnOutcome(EntryReport{outcome, name.empty() ? z_.OutputName : std::move(name), messageId, count});
}

bool ZipRun::ExtractEntry(std::size_t index) {
    TUnZIP& z = z_;
    z.CurrentEntry = (*z.FileList.Items)[index];
    if (selected_[index].BeyondLimits) {
        const std::string name = ComposeCentralName(index);
        z.ReportError(name, "", "0", msgBeyondLimits);
        Tell(EntryOutcome::BeyondLimits, msgBeyondLimits, name);
        return true;
    }
    const zip::LocalEntry local = zip::ReadLocalHeader(archive_, z.CurrentEntry.LocalOffset);
    std::memcpy(z.LocalHeader, local.Header, sizeof z.LocalHeader);
    if (local.Outcome.Status == zip::ReadStatus::SystemError) RaiseIfFailed(local.Outcome);
    if (local.Outcome.Status == zip::ReadStatus::BadSignature) {
        // Named by the directory: the owner must hear which entry was lost.
        const std::string name = ComposeCentralName(index);
        z.ReportError(name, "", "0", msgInconsistentLocalHeader);
        Tell(EntryOutcome::MalformedHeader, msgInconsistentLocalHeader, name);
        return true;
    }
    RaiseIfFailed(local.Outcome);
    const LocalHeaderView header = local.View();
    const std::uint16_t localFlags = header.Flags();
    const std::uint32_t dosDateTime = header.DosDateTime();
    const std::uint32_t fileDate = zip::FileDate(dosDateTime, selected_[index].Central.View().DosDateTime());
    const std::uint32_t localCrc = header.Crc();
    // With a data descriptor (flag bit 3) the local header carries no CRC: the
    // central directory's is the one to compare with.
    const std::uint32_t expectedCrc = (localFlags & 0x08) ? selected_[index].CentralCrc : localCrc;

    z.ScanPos = zip::Clamp32(local.DataPosition - header.ExtraLength());
    StoredName localName;
    RaiseIfFailed(ReadLocalStoredName(archive_, local, selected_[index].Central.View(), localName));
    z.ComposeOutputName(localName);

    ++z.RecNum;
    bool extract = true;
    if (!z.TestOnly && z.OnFileExists && TZipCommon::OutputFileExists(z.OutputName))
        z.OnFileExists(&z, z.OutputName, z.ZipDateToDateTime(fileDate), extract);
    if (extract && z.OnBegin) z.OnBegin(&z, z.OutputName, z.RecNum, extract);
    if (!extract) {
        --z.RecNum;
        SkipRefusedEntry();
        Tell(EntryOutcome::SkippedByOwner, 0);
        return true;
    }

    bool decoded = false;
    bool closeFailed = false;
    bool endRun = false;
    EntryOutcome outcome = EntryOutcome::Extracted;
    std::int32_t messageId = 0;
    auto endStep = [&] {
        const bool crcPass = EndStep(decoded && !closeFailed, expectedCrc);
        if (outcome == EntryOutcome::Extracted && !crcPass)
            outcome = decoded && !closeFailed ? EntryOutcome::CrcMismatch : EntryOutcome::WriteFailed;
        if (outcome == EntryOutcome::CrcMismatch && !z.OnEnd) messageId = msgCrcCheckFailed;
        Tell(outcome, messageId);
    };
    try {
        z.ScanPos = zip::Clamp32(static_cast<std::int64_t>(z.ScanPos) + header.ExtraLength());
        CheckIo(archive_.Seek(z.ScanPos));
        bool passwordOk = true;
        if (localFlags & 1) passwordOk = FindPassword(localFlags, localCrc, dosDateTime);
        if (passwordOk && !FindDecoder(z.CurrentEntry.Method)) {
            // Nothing could be written: no file is made, and one of that name
            // stays as it was.
            outcome = EntryOutcome::UnsupportedMethod;
            messageId = msgUnsupportedMethod;
            if (z.OnError) z.OnError(&z, z.OutputName, "", "0", msgUnsupportedMethod);
        } else if (passwordOk) {
            try {
                if (z.TestOnly) {
                    decoded = true;
                    outcome = DecodeEntry();
                } else if (z.OpenForWrite(output_, z.OutputName)) {
                    decoded = true;
                    std::exception_ptr failure;
                    try {
                        outcome = DecodeEntry();
                    } catch (...) {
                        failure = std::current_exception();
                    }
                    if (Shared().SetDateCopy == sdOrigDate) output_.SetDosDateTime(fileDate);
                    // A file whose closing failed may not hold what was written to it,
                    // so its verdict cannot be a pass whatever the CRC says.
                    if (int error = output_.Close()) {
                        closeFailed = true;
                        CheckIo(error);
                    }
                    platform::SetAttributes(z.OutputName, z.CurrentEntry.ExternalAttr);
                    if (failure) std::rethrow_exception(failure);
                } else {
                    outcome = EntryOutcome::WriteFailed;
                }
            } catch (...) {
                // The entry is abandoned; a partly written file stays as it is.
                output_.Close();
                if (outcome == EntryOutcome::Extracted) outcome = EntryOutcome::WriteFailed;
            }
        } else {
            outcome = EntryOutcome::WrongPassword;
            if (z.OnGetPassword) {
                z.ReportError(z.OutputName, "", "0", msgPasswordFailed);
                messageId = msgPasswordFailed;
                endRun = true;
            }
        }
    } catch (...) {
        // The archive could not be read where the entry is.
        if (outcome == EntryOutcome::Extracted) outcome = EntryOutcome::DamagedData;
        endStep();
        throw;
    }
    endStep();
    return !endRun;
}

EntryOutcome ZipRun::DecodeEntry() {
    TUnZIP& z = z_;
    if (z.CurrentEntry.Flags & 1) z.CurrentEntry.PackedSize -= kEncryptionHeaderSize;
    io_.Progress.ByFile = z.ProgressMode == byFile;
    io_.Progress.NotifyPercent = z.NotifyPercent;
    io_.BeginEntry(DecodeParams{z.CurrentEntry.Method, z.CurrentEntry.Flags, z.CurrentEntry.PackedSize,
                                z.CurrentEntry.UnpackedSize});
    const DecodeFailure failure = io_.RunDecoder();
    // The decoder's own failures are told at once, as they happen; a failure of
    // the file layer carries no message of ours.
    if (failure > 0 && z.OnError) z.OnError(&z, z.OutputName, "", "0", failure);
    EntryOutcome outcome = OutcomeOfFailure(failure);
    try {
        io_.FinishEntry();
    } catch (const DecodeError& e) {
        z.RaiseError(z.OutputName, "", "0", e.Failure);
    }
    return outcome;
}
bool ZipRun::FindPassword(std::uint16_t localFlags, std::uint32_t crc, std::uint32_t dosDateTime) {
    TUnZIP& z = z_;
    std::uint8_t work[24] = {};
    std::size_t got = 0;
    CheckIo(archive_.Read(work + 12, 12, got));
    // Every attempt decrypts the same twelve bytes: the second half stays as read.
    auto fits = [&](const std::string& password) {
        return CheckPassword(io_.Keys, work, kEncryptionHeaderSize, localFlags, crc, dosDateTime, password);
    };
    bool ok = fits(currentPassword_);
    for (std::size_t i = 0; !ok && i < z.Passwords().size(); ++i) {
        currentPassword_ = z.Passwords()[i];
        ok = fits(currentPassword_);
    }
    for (int asked = 0; !ok && z.OnGetPassword && asked < 3; ++asked) {
        std::string password = currentPassword_;
        bool tryAgain = true;
        z.OnGetPassword(&z, z.OutputName, password, tryAgain);
        if (!tryAgain) break;
        currentPassword_ = password;
        if (fits(password)) {
            z.Passwords().insert(z.Passwords().begin(), password);
            ok = true;
            break;
        }
        currentPassword_.clear();
        z.ReportError(z.OutputName, "", "0", msgInvalidPassword);
    }
    return ok;
}

// The run's count started from the packed bytes of every selected entry. An
// entry the owner refused is done with as far as the run goes: without
// counting it, a run that keeps some existing files (a reinstallation) would
// never report its end.
void ZipRun::SkipRefusedEntry() {
    TUnZIP& z = z_;
    const bool encrypted = (z.CurrentEntry.Flags & 1) != 0;
    const std::int32_t packed = WrappingSub(z.CurrentEntry.PackedSize, encrypted ? kEncryptionHeaderSize : 0);
    z.ArchiveLeft = WrappingSub(z.ArchiveLeft, packed);
    if (z.ProgressMode == byArchive && z.ArchiveLeft <= 0) io_.CallProgressTarget(100);
}

bool ZipRun::EndStep(bool decoded, std::uint32_t expectedCrc) {
    TUnZIP& z = z_;
    bool crcPass = decoded && (io_.CrcRegister ^ 0xFFFFFFFFu) == expectedCrc;
    if (z.OnEnd)
        z.OnEnd(&z, z.OutputName, crcPass);
    else if (decoded && !crcPass)
        z.ReportError(z.OutputName, "", "0", msgCrcCheckFailed);
    return crcPass;
}

} // namespace

bool TUnZIP::FindEndOfCentralDir(platform::File& archive) {
    const std::int32_t n = ArchiveSize >= 32768 ? 32768 : ArchiveSize - 1;
    std::int64_t position = 0;
    if (n >= 22) {
        const zip::EndRecordSearch search = zip::FindEndRecord(archive, ArchiveSize - n, n);
        RaiseIfFailed(search.Outcome);
        if (search.Found) position = search.Position;
    }
    if (position == 0) {
        // The search never looks at the first byte; an archive with no entries
        // is nothing but its end record (and comment) there.
        RaiseIfFailed(zip::ReadAt(archive, 0, EndOfCentralDir, sizeof EndOfCentralDir));
        const EndRecordView end{EndOfCentralDir};
        if (end.Signature() != kEndRecordSignature || end.EntryCount() != 0 ||
            ArchiveSize != static_cast<std::int32_t>(kEndRecordSize) + Le16(EndOfCentralDir + 20))
            return false;
    }
    endRecordPosition_ = position;
    RaiseIfFailed(zip::ReadAt(archive, position, EndOfCentralDir, sizeof EndOfCentralDir));
    return true;
}

zip::DirectoryLocation TUnZIP::LocateDirectory(platform::File& archive) const {
    return zip::LocateDirectory(archive, endRecordPosition_, EndOfCentralDir, OffsetBase());
}

std::int32_t TUnZIP::OffsetBase() const {
    return Shared().SfxOffset > 0 && ArchiveStart == Shared().SfxOffset + 1 ? Shared().SfxOffset : 0;
}

void TUnZIP::ExtractArchive(platform::File& archive, platform::File& output) {
    RecNum = 0;
    ComposeOutputName("");
    NotifyPercent = static_cast<std::uint8_t>(5 * (ProgressNotify + 1));
    DiscardOutput = TestOnly;
    struct ResetDiscard {
        bool& flag;
        ~ResetDiscard() { flag = false; }
    } resetDiscard{DiscardOutput};

    try {
        if (ArchiveFile().empty()) RaiseError(ArchiveFile(), "", "0", msgInvalidFileName);
        if (!IsZipKind(ArcType())) RaiseError(ArchiveFile(), "", "0", msgUnsupportedArchiveType);
        if (!OpenForRead(archive, ArchiveFile())) RaiseError(ArchiveFile(), "", "0", msgErrorOpeningFile);

        FileList.Init();
        struct FileListDone {
            TkelFileList& list;
            ~FileListDone() { list.Done(); }
        } fileListDone{FileList};

        if (OnElapsedTime) Timer.Start();
        auto closingSteps = [&] {
            if (OnElapsedTime) {
                Timer.Stop();
                OnElapsedTime(this, Timer.Elapsed);
            }
            archive.Close();
            if (OnDeactivate) OnDeactivate(this);
        };

        try {
            if (!FindEndOfCentralDir(archive)) RaiseError(ArchiveFile(), "", "0", msgBadFileHeader);
            ZipRun run(*this, archive, output, OffsetBase());
            DirectoryEntries = 0;
            const zip::DirectoryLocation where = LocateDirectory(archive);
            RaiseIfFailed(where.Outcome);
            // A directory beyond what the run's 32-bit positions can reach (a
            // Zip64 archive over 2 GB) is refused whole, never read in part.
            if (where.BeyondRun(OffsetBase())) RaiseError(ArchiveFile(), "", "0", msgBeyondLimits);
            const std::int64_t dirStart = where.Start;
            DirStart = zip::Clamp32(dirStart);
            ScanEnd = ArchiveSize;
            ScanPos = DirStart;
            if (OnActivate) OnActivate(this);
            RequestCancel(false);
            run.WalkDirectory(dirStart, where.EntryCount);
            run.ExtractEntries();
        } catch (...) {
            closingSteps();
            throw;
        }
        closingSteps();
    } catch (...) {
        // Reported where it arose, or an owner's handler failing: the run is over.
    }
}

} // namespace mx::archive
