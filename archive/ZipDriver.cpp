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
#include <memory>

#include "archive/Decryption.h"
#include "archive/ERaise.h"
#include "archive/Messages.h"
#include "archive/SharedState.h"
#include "archive/UnZIP.h"
#include "archive/ZipRecords.h"
#include "archive/decoders/DecoderIO.h"
#include "platform/Exception.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/SystemErrors.h"

namespace mx::archive {

namespace {

// Some archivers of old wrote this in place of the local header's signature.
constexpr std::uint32_t kLocalSignatureAlt = 0x50000000;

// Reads up to count bytes at position, zero-filling what the file does not
// hold. A failure of the file layer is an input/output error.
std::size_t ReadBlockAt(platform::File& file, std::int64_t position, void* buffer, std::size_t count) {
    std::memset(buffer, 0, count);
    if (position < 0) return 0;
    CheckIo(file.Seek(position));
    std::size_t got = 0;
    CheckIo(file.Read(buffer, count, got));
    return got;
}

std::int32_t Clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(v > 0x7FFFFFFF ? 0x7FFFFFFF : (v < -0x7FFFFFFF ? -0x7FFFFFFF : v));
}

// Everything a run knows beyond the component's published state.
class ZipRun {
public:
    ZipRun(TUnZIP& z, platform::File& archive, platform::File& output)
        : z_(z), archive_(archive), output_(output), io_(std::make_unique<DecoderIO>(z, archive, output)) {}

    void WalkDirectory();
    void ExtractEntries();

private:
    // Returns false when the run must end after this entry.
    bool ExtractEntry(std::size_t index);
    bool FindPassword(std::uint16_t localFlags, std::uint32_t crc, std::uint32_t dosDateTime);
    void EndStep(bool decoded, std::uint32_t expectedCrc);
    void SkipRefusedEntry();

    TUnZIP& z_;
    platform::File& archive_;
    platform::File& output_;
    std::unique_ptr<DecoderIO> io_;
    std::string currentPassword_;
    std::vector<std::uint32_t> centralCrcs_; // beside the file list, in its order
    std::int64_t offsetBase_ = 0;

    friend class mx::archive::TUnZIP;
};

void ZipRun::WalkDirectory() {
    TUnZIP& z = z_;
    const TStringList& specs = z.FileSpec();
    const bool scanAll = z.FileSpecHasWildcards(specs);
    std::int64_t scanPos = z.ScanPos;
    while (scanPos < z.ScanEnd) {
        const CentralHeaderView h{z.CentralHeader};
        if (h.Signature() != kCentralHeaderSignature || z.CancelRequested) break;
        if (h.IsFolderOrLabel()) {
            scanPos += h.NameLength();
        } else {
            // The whole stored length is read, so names of 256 bytes and more are
            // kept whole and the walk stays in step with the directory.
            std::int32_t position = Clamp32(scanPos);
            std::string name = TZipCommon::ReadStoredName(archive_, position, h.NameLength());
            scanPos = position;
            if (!name.empty() && z.MatchesFileSpec(TZipCommon::ConvertStoredName(name))) {
                const std::uint16_t flags = h.Flags();
                const auto packed = static_cast<std::int32_t>(h.PackedSize());
                const auto unpacked = static_cast<std::int32_t>(h.UnpackedSize());
                // Totals wrap as 32-bit values would; a hostile directory must not
                // make the arithmetic itself misbehave.
                z.FileList.TotalPacked =
                    static_cast<std::int32_t>(static_cast<std::uint32_t>(z.FileList.TotalPacked) +
                                              static_cast<std::uint32_t>(packed) - ((flags & 1) ? 12u : 0u));
                z.FileList.TotalUnpacked = static_cast<std::int32_t>(
                    static_cast<std::uint32_t>(z.FileList.TotalUnpacked) + static_cast<std::uint32_t>(unpacked));
                TEntryRecord record{
                    flags,
                    h.Method(),
                    static_cast<std::int32_t>(h.LocalOffset() + static_cast<std::uint32_t>(offsetBase_)),
                    packed,
                    unpacked,
                    h.ExternalAttr()};
                z.FileList.Add(record);
                centralCrcs_.push_back(h.Crc());
                if (!scanAll) break;
            }
        }
        scanPos += h.ExtraLength() + h.CommentLength();
        z.ScanPos = Clamp32(scanPos);
        scanPos += static_cast<std::int64_t>(ReadBlockAt(archive_, scanPos, z.CentralHeader, 46));
        z.ScanPos = Clamp32(scanPos);
    }
    z.ScanPos = Clamp32(scanPos);
    z.ArchiveLeft = z.FileList.TotalPacked;
}

void ZipRun::ExtractEntries() {
    for (std::size_t i = 0; i < static_cast<std::size_t>(z_.FileList.Count); ++i) {
        if (z_.CancelRequested) break;
        if (!ExtractEntry(i)) break;
    }
}

bool ZipRun::ExtractEntry(std::size_t index) {
    TUnZIP& z = z_;
    z.CurrentEntry = (*z.FileList.Items)[index];
    const std::int64_t localOffset = z.CurrentEntry.LocalOffset;
    bool readable = localOffset >= 0 && ReadBlockAt(archive_, localOffset, z.LocalHeader, 30) == 30;
    const LocalHeaderView local{z.LocalHeader};
    if (!readable || (local.Signature() != kLocalHeaderSignature && local.Signature() != kLocalSignatureAlt)) {
        z.ReportError("", "", "0", msgInconsistentLocalHeader);
        return true;
    }
    const std::uint16_t localFlags = local.Flags();
    const std::uint32_t dosDateTime = local.DosDateTime();
    const std::uint32_t localCrc = local.Crc();
    // With a data descriptor (flag bit 3) the local header carries no CRC: the
    // central directory's is the one to compare with.
    const std::uint32_t expectedCrc = (localFlags & 0x08) ? centralCrcs_[index] : localCrc;

    std::int32_t position = Clamp32(localOffset + 30);
    std::string localName = TZipCommon::ReadStoredName(archive_, position, local.NameLength());
    z.ScanPos = position;
    z.ComposeOutputName(localName);

    ++z.RecNum;
    bool extract = true;
    if (!z.TestOnly && z.OnFileExists && TZipCommon::OutputFileExists(z.OutputName))
        z.OnFileExists(&z, z.OutputName, z.ZipDateToDateTime(dosDateTime), extract);
    if (extract && z.OnBegin) z.OnBegin(&z, z.OutputName, z.RecNum, extract);
    if (!extract) {
        --z.RecNum;
        SkipRefusedEntry();
        return true;
    }

    bool decoded = false;
    bool closeFailed = false;
    bool endRun = false;
    try {
        z.ScanPos = Clamp32(static_cast<std::int64_t>(z.ScanPos) + local.ExtraLength());
        CheckIo(archive_.Seek(z.ScanPos));
        bool passwordOk = true;
        if (localFlags & 1) passwordOk = FindPassword(localFlags, localCrc, dosDateTime);
        if (passwordOk) {
            try {
                if (z.TestOnly) {
                    decoded = true;
                    UnpackEntry(*io_);
                } else if (z.OpenForWrite(output_, z.OutputName)) {
                    decoded = true;
                    std::exception_ptr failure;
                    try {
                        UnpackEntry(*io_);
                    } catch (...) {
                        failure = std::current_exception();
                    }
                    if (Shared().SetDateCopy == sdOrigDate) output_.SetDosDateTime(dosDateTime);
                    // A file whose closing failed may not hold what was written to it,
                    // so its verdict cannot be a pass whatever the CRC says.
                    if (int error = output_.Close()) {
                        closeFailed = true;
                        CheckIo(error);
                    }
                    platform::SetAttributes(z.OutputName, z.CurrentEntry.ExternalAttr);
                    if (failure) std::rethrow_exception(failure);
                }
            } catch (...) {
                // The entry is abandoned; a partly written file stays as it is.
                output_.Close();
            }
        } else if (z.OnGetPassword) {
            z.ReportError(z.OutputName, "", "0", msgPasswordFailed);
            endRun = true;
        }
    } catch (...) {
        EndStep(decoded && !closeFailed, expectedCrc);
        throw;
    }
    EndStep(decoded && !closeFailed, expectedCrc);
    return !endRun;
}

bool ZipRun::FindPassword(std::uint16_t localFlags, std::uint32_t crc, std::uint32_t dosDateTime) {
    TUnZIP& z = z_;
    std::uint8_t work[24] = {};
    std::size_t got = 0;
    CheckIo(archive_.Read(work + 12, 12, got));
    // Every attempt decrypts the same twelve bytes: the second half stays as read.
    auto fits = [&](const std::string& password) {
        return CheckPassword(io_->Keys, work, kEncryptionHeaderSize, localFlags, crc, dosDateTime, password);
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
    if (z.ProgressMode == byArchive && z.ArchiveLeft <= 0) io_->CallProgressTarget(100);
}

void ZipRun::EndStep(bool decoded, std::uint32_t expectedCrc) {
    TUnZIP& z = z_;
    bool crcPass = decoded && (io_->CrcRegister ^ 0xFFFFFFFFu) == expectedCrc;
    if (z.OnEnd)
        z.OnEnd(&z, z.OutputName, crcPass);
    else if (decoded && !crcPass)
        z.ReportError(z.OutputName, "", "0", msgCrcCheckFailed);
}

} // namespace

bool TUnZIP::FindEndOfCentralDir(platform::File& archive) {
    const std::int32_t n = ArchiveSize >= 32768 ? 32768 : ArchiveSize - 1;
    if (n < 22) return false;
    std::vector<std::uint8_t> tail(static_cast<std::size_t>(n) + 2);
    ReadBlockAt(archive, ArchiveSize - n, tail.data(), static_cast<std::size_t>(n));
    for (std::int32_t i = n - 21; i >= 1; --i) {
        if (Le32(&tail[static_cast<std::size_t>(i)]) != kEndRecordSignature) continue;
        ReadBlockAt(archive, static_cast<std::int64_t>(ArchiveSize) - n + i, EndOfCentralDir, 22);
        return true;
    }
    return false;
}

std::int32_t TUnZIP::OffsetBase() const {
    return Shared().SfxOffset > 0 && ArchiveStart == Shared().SfxOffset + 1 ? Shared().SfxOffset : 0;
}

void TUnZIP::ExtractArchive(platform::File& archive, platform::File& output) {
    RecNum = 0;
    ComposeOutputName("");
    Shared().ProgressTarget = [this](std::uint8_t percent) { NotifyProgress(percent); };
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
            ZipRun run(*this, archive, output);
            run.offsetBase_ = Shared().SfxOffset > 0 && ArchiveStart == Shared().SfxOffset + 1 ? Shared().SfxOffset : 0;
            const std::int64_t dirStart =
                static_cast<std::int64_t>(EndRecordView{EndOfCentralDir}.DirectoryOffset()) + run.offsetBase_;
            DirStart = Clamp32(dirStart);
            ScanEnd = ArchiveSize;
            ScanPos = Clamp32(dirStart + static_cast<std::int64_t>(ReadBlockAt(archive, dirStart, CentralHeader, 46)));
            if (OnActivate) OnActivate(this);
            RequestCancel(false);
            run.WalkDirectory();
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
