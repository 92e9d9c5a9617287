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

#include "archive/ArchiveEntry.h"
#include "archive/ERaise.h"
#include "archive/EntryPipeline.h"
#include "archive/EntrySelection.h"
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
#include "platform/Interrupts.h"
#include "platform/SystemErrors.h"

namespace mx::archive {

namespace {

// The reader tells of a failed read as a value; inside a run it is the
// input/output error it always was.
void RaiseIfFailed(const zip::ReadOutcome& outcome) {
    if (outcome.Status == zip::ReadStatus::SystemError) throw EInOutError(outcome.SystemErrorCode);
    if (outcome.Status == zip::ReadStatus::CutShort) throw EInOutError(platform::kErrorHandleEof);
}

// The component's answers to planning: its documented events.
class ComponentQuestions : public EntryQuestions {
public:
    explicit ComponentQuestions(TUnZIP& z) : z_(z) {}
    std::string OutputNameOf(const StoredName& stored) override {
        z_.ComposeOutputName(stored);
        return z_.OutputName;
    }
    void Named(const std::string&) override { ++z_.RecNum; }
    bool ChecksExisting() const override { return static_cast<bool>(z_.OnFileExists); }
    bool ReplaceExisting(const std::string& name, std::uint32_t dosDateTime,
                         const std::optional<platform::UtcTime>&) override {
        bool accept = true;
        z_.OnFileExists(&z_, name, z_.ZipDateToDateTime(dosDateTime), accept);
        return accept;
    }
    bool Begin(const std::string& name) override {
        bool extract = true;
        if (z_.OnBegin) z_.OnBegin(&z_, name, z_.RecNum, extract);
        return extract;
    }
    bool CanAskPassword() const override { return static_cast<bool>(z_.OnGetPassword); }
    bool AskPassword(const std::string& name, std::string& password) override {
        bool tryAgain = true;
        z_.OnGetPassword(&z_, name, password, tryAgain);
        return tryAgain;
    }
    std::string TargetFolder() override { return z_.ExtractDir(); }
    bool Reachable(const std::string& name) override { return z_.DriveAccessible(name); }
    void Tell(const std::string& fn, std::int32_t code, bool namePart) override {
        if (namePart)
            z_.ReportError(fn, "", "0", code);
        else if (z_.OnError)
            z_.OnError(&z_, fn, "", "0", code);
    }

private:
    TUnZIP& z_;
};

// Everything a run knows beyond the component's published state.
class ZipRun {
public:
    ZipRun(TUnZIP& z, platform::File& archive, platform::File& output)
        : z_(z), archive_(archive), questions_(z), io_(z.Counters, archive, sink_),
          station_{
              io_, sink_, output, false, false, z.ReplaceFiles, z.ReplaceFiles ? &removal_ : nullptr, &checkedFolder_},
          planner_(archive, questions_, z.Passwords(), z.TestOnly, Shared().SetDateCopy == sdOrigDate) {
        io_.Progress.Report = [&z](std::uint8_t percent) { z.NotifyProgress(percent); };
        if (z.LargeEntries) planner_.AllowLargeEntries();
    }

    void WalkDirectory(const zip::DirectoryLocation& where);
    void ExtractEntries();

private:
    // Returns false when the run must end after this entry.
    bool ExtractEntry(std::size_t index);
    // The end step of an entry that began: OnEnd, or the CRC verdict told.
    void EndStep(const std::string& name, const EntryResult& result);
    void SkipRefusedEntry();
    void Report(EntryOutcome outcome, std::int32_t messageId, const std::string& name, std::int64_t count = 1,
                int systemError = 0);

    TUnZIP& z_;
    platform::File& archive_;
    ComponentQuestions questions_;
    platform::RemovalSlot removal_;
    CheckedFolder checkedFolder_; // the last folder found free of links
    EntryOutput sink_;
    DecoderIO io_;
    DecodeStation station_;
    EntryPlanner planner_;
    Selection selection_; // its files beside the file list, in its order
    // With LargeEntries, the packed bytes of the run and of the entries done
    // so far in 64 bits, for run-wide percentages past what the 32-bit
    // counts hold.
    std::int64_t widePacked_ = 0;
    std::int64_t wideDone_ = 0;
};

void ZipRun::WalkDirectory(const zip::DirectoryLocation& where) {
    TUnZIP& z = z_;
    selection_ = SelectEntries(z, archive_, where, [&z, this](const ArchiveEntry& e) {
        if (z.LargeEntries) widePacked_ = zip::AddSizes(widePacked_, PackedToDecode(e));
        const auto packed = static_cast<std::int32_t>(e.Beyond ? 0 : e.PackedSize);
        const auto unpacked = static_cast<std::int32_t>(e.Beyond ? 0 : e.UnpackedSize);
        // Totals wrap as 32-bit values would; a hostile directory must not
        // make the arithmetic itself misbehave.
        z.FileList.TotalPacked =
            WrappingSub(WrappingAdd(z.FileList.TotalPacked, packed), e.Encrypted() ? kEncryptionHeaderSize : 0);
        z.FileList.TotalUnpacked = WrappingAdd(z.FileList.TotalUnpacked, unpacked);
        TEntryRecord record{e.Flags(), e.Method(), e.Beyond ? -1 : static_cast<std::int32_t>(e.LocalPosition),
                            packed,    unpacked,   e.ExternalAttr()};
        z.FileList.Add(record);
    });
    const DirectoryRead& read = selection_.Read;
    planner_.SetDirectory(where.Start, read.Position);
    if (read.Walked > 0) std::memcpy(z.CentralHeader, read.LastHeader, sizeof z.CentralHeader);
    z.ScanPos = zip::Clamp32(read.Position);
    z.DirectoryEntries = static_cast<std::int64_t>(read.Walked);
    // A directory that holds fewer headers than its end record counts must
    // not pass for a whole archive: the entries found are still extracted.
    if (read.Missing != 0 && !z.CancelRequested) {
        z.ReportError(z.ArchiveFile(), "", "0", msgDirectoryIncomplete);
        Report(EntryOutcome::MissingEntries, msgDirectoryIncomplete, z.ArchiveFile(),
               static_cast<std::int64_t>(read.Missing));
    }
    z.ArchiveLeft = z.FileList.TotalPacked;
    io_.Progress.TotalPacked = z.FileList.TotalPacked;
    // An empty run keeps 0: there is nothing to tell a percentage of.
    io_.Progress.WideTotal = widePacked_;
}

void ZipRun::ExtractEntries() {
    for (std::size_t i = 0; i < static_cast<std::size_t>(z_.FileList.Count); ++i) {
        if (z_.CancelRequested) break;
        if (!ExtractEntry(i)) return;
    }
    if (z_.CancelRequested || z_.TestOnly || !z_.UseStoredDirs) return;
    // Made last, so a folder the entries already made costs one look-up, and an
    // empty folder of the archive is not lost.
    for (const ArchiveEntry& folder : selection_.Folders)
        z_.CreateStoredFolder(folder.Name);
}

void ZipRun::Report(EntryOutcome outcome, std::int32_t messageId, const std::string& name, std::int64_t count,
                    int systemError) {
    if (z_.OnOutcome) z_.OnOutcome(EntryReport{outcome, name, messageId, count, systemError});
}

bool ZipRun::ExtractEntry(std::size_t index) {
    TUnZIP& z = z_;
    z.CurrentEntry = (*z.FileList.Items)[index];
    io_.Progress.WideBefore = wideDone_;
    if (z.LargeEntries) wideDone_ = zip::AddSizes(wideDone_, PackedToDecode(selection_.Files[index]));
    const PlannedEntry p = planner_.Plan(selection_.Files[index]);
    if (!selection_.Files[index].Beyond || z.LargeEntries)
        std::memcpy(z.LocalHeader, p.LocalHeader, sizeof z.LocalHeader);
    if (p.DataStart != 0) z.ScanPos = zip::Clamp32(p.DataStart);
    const std::string& name = p.Plan.OutputName;
    switch (p.End) {
    case PlanEnd::Refused:
        --z.RecNum;
        SkipRefusedEntry();
        Report(EntryOutcome::SkippedByOwner, 0, name);
        return true;
    case PlanEnd::Failed:
    case PlanEnd::Unreadable:
        // Nothing was decoded: an entry that began ends failing, with no CRC
        // message; one the archive could not be read for ends the run, and
        // is counted as failed whether it began or not.
        if (p.Begun) EndStep(name, EntryResult{});
        Report(p.Outcome, p.MessageId, name);
        return !p.EndsRun;
    case PlanEnd::Decode: break;
    }
    // As the record holds it: past 2 GB it wraps (LargeEntries only).
    z.CurrentEntry.PackedSize = static_cast<std::int32_t>(p.Plan.Params.PackedSize);
    io_.Progress.ByFile = z.ProgressMode == byFile;
    io_.Progress.NotifyPercent = z.NotifyPercent;
    const EntryResult result = DecodeEntry(station_, p.Plan, [&z](const std::string& fn, std::int32_t code) {
        if (z.OnError) z.OnError(&z, fn, "", "0", code);
    });
    EndStep(name, result);
    Report(result.Outcome, result.MessageId, name, 1, result.SystemError);
    return true;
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
    const bool runRead = widePacked_ > 0 ? wideDone_ >= widePacked_ : z.ArchiveLeft <= 0;
    if (z.ProgressMode == byArchive && runRead) io_.CallProgressTarget(100);
}

void ZipRun::EndStep(const std::string& name, const EntryResult& result) {
    TUnZIP& z = z_;
    if (z.OnEnd)
        z.OnEnd(&z, name, result.CrcPass);
    else if (result.Checked && !result.CrcPass && result.Outcome != EntryOutcome::NotAuthentic)
        z.ReportError(name, "", "0", msgCrcCheckFailed);
}

} // namespace

bool TUnZIP::FindEndOfCentralDir(platform::File& archive) {
    // A comment holds at most 65535 bytes, and the search never looks at its
    // first byte.
    const std::int32_t reach = FindArchiveAnywhere ? 65535 + static_cast<std::int32_t>(kEndRecordSize) + 1 : 32768;
    // The whole file's size: ArchiveSize but for an archive past 2 GB (LargeEntries).
    const std::int64_t size = ArchiveBytes;
    const auto n = static_cast<std::int32_t>(size >= reach ? reach : size - 1);
    std::int64_t position = 0;
    prefixShift_ = 0;
    if (n >= 22) {
        const zip::EndRecordSearch search = FindArchiveAnywhere
                                                ? zip::FindArchiveEnd(archive, size - n, n, size, StoredOffsetBase())
                                                : zip::FindEndRecord(archive, size - n, n);
        RaiseIfFailed(search.Outcome);
        if (search.Found) position = search.Position;
    }
    if (position == 0) {
        // The search never looks at the first byte; an archive with no entries
        // is nothing but its end record (and comment) there.
        RaiseIfFailed(zip::ReadAt(archive, 0, EndOfCentralDir, sizeof EndOfCentralDir));
        const EndRecordView end{EndOfCentralDir};
        if (end.Signature() != kEndRecordSignature || end.EntryCount() != 0 ||
            size != static_cast<std::int64_t>(kEndRecordSize) + Le16(EndOfCentralDir + 20))
            return false;
    }
    endRecordPosition_ = position;
    RaiseIfFailed(zip::ReadAt(archive, position, EndOfCentralDir, sizeof EndOfCentralDir));
    if (FindArchiveAnywhere) {
        const zip::DirectoryLocation stored =
            zip::LocateDirectory(archive, endRecordPosition_, EndOfCentralDir, StoredOffsetBase());
        RaiseIfFailed(stored.Outcome);
        prefixShift_ = zip::PrefixShift(archive, stored);
    }
    return true;
}

zip::DirectoryLocation TUnZIP::LocateDirectory(platform::File& archive) const {
    return zip::LocateDirectory(archive, endRecordPosition_, EndOfCentralDir, OffsetBase());
}

std::int32_t TUnZIP::StoredOffsetBase() const {
    return Shared().SfxOffset > 0 && ArchiveStart == Shared().SfxOffset + 1 ? Shared().SfxOffset : 0;
}

std::int64_t TUnZIP::OffsetBase() const {
    const std::int64_t base = StoredOffsetBase() + prefixShift_;
    return LargeEntries ? base : zip::Clamp32(base);
}

bool TUnZIP::SplitArchive() const {
    // The number of this part, and of the part where the directory starts.
    return FindArchiveAnywhere && (Le16(EndOfCentralDir + 4) != 0 || Le16(EndOfCentralDir + 6) != 0);
}

bool TUnZIP::ReadsAsZip() const {
    return IsZipKind(ArcType()) || (FindArchiveAnywhere && ArcType() != atNA && ArcType() != atFileOpenErr);
}

void TUnZIP::ExtractArchive(platform::File& archive, platform::File& output) {
    RecNum = 0;
    ComposeOutputName("");
    NotifyPercent = static_cast<std::uint8_t>(5 * (ProgressNotify + 1));
    // The archive cannot be read at all: the owner hears why, and a front end
    // that follows outcomes hears it as the run's one outcome.
    auto refuse = [this](std::int32_t code) {
        try {
            RaiseError(ArchiveFile(), "", "0", code);
        } catch (...) {
            if (OnOutcome) OnOutcome(EntryReport{EntryOutcome::ArchiveUnreadable, ArchiveFile(), code, 0});
            throw;
        }
    };

    try {
        if (ArchiveFile().empty()) refuse(msgInvalidFileName);
        if (!ReadsAsZip()) refuse(msgUnsupportedArchiveType);
        if (!OpenForRead(archive, ArchiveFile())) refuse(msgErrorOpeningFile);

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
            // The system failing to read the archive here is no message of
            // the component's, but a front end must not take it for success.
            auto readFailed = [this] {
                if (OnOutcome) OnOutcome(EntryReport{EntryOutcome::ArchiveUnreadable, ArchiveFile(), 0, 0});
            };
            bool found = false;
            try {
                found = FindEndOfCentralDir(archive);
            } catch (const EInOutError&) {
                readFailed();
                throw;
            }
            if (!found) refuse(msgBadFileHeader);
            if (SplitArchive()) refuse(msgSplitArchive);
            ZipRun run(*this, archive, output);
            DirectoryEntries = 0;
            const zip::DirectoryLocation where = LocateDirectory(archive);
            if (!where.Outcome.Ok()) readFailed();
            RaiseIfFailed(where.Outcome);
            // A directory beyond what the run's 32-bit positions can reach (a
            // Zip64 archive over 2 GB) is refused whole, never read in part.
            if (!LargeEntries && where.BeyondRun(OffsetBase())) refuse(msgBeyondLimits);
            const std::int64_t dirStart = where.Start;
            DirStart = zip::Clamp32(dirStart);
            ScanEnd = ArchiveSize;
            ScanPos = DirStart;
            if (OnActivate) OnActivate(this);
            RequestCancel(false);
            run.WalkDirectory(where);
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
