#include "archive/EntryPipeline.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>

#include "archive/LinkTargets.h"
#include "archive/Messages.h"
#include "archive/OutputFiles.h"
#include "archive/decoders/DecoderIO.h"
#include "archive/decoders/MethodTable.h"
#include "archive/zip/TimeFields.h"
#include "platform/Exception.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/HostFiles.h"
#include "platform/Interrupts.h"
#include "platform/PathParts.h"
#include "platform/SystemErrors.h"

namespace mx::archive {

namespace {

// The bytes of an entry's packed data that are no input of its decoder.
std::int32_t FramingOf(const ArchiveEntry& entry) {
    return entry.IsAes() ? entry.Aes.HeaderLength() + kAesCodeSize : entry.Encrypted() ? kEncryptionHeaderSize : 0;
}

} // namespace

std::int64_t PackedToDecode(const ArchiveEntry& entry) {
    return static_cast<std::int64_t>(std::min(entry.PackedSize, zip::kLargest64)) - FramingOf(entry);
}

std::string EntryPlanner::CentralName(const ArchiveEntry& entry) {
    StoredName stored;
    if (!ReadCentralStoredName(archive_, entry.Central, stored).Ok()) return {};
    return questions_.OutputNameOf(stored);
}

PlannedEntry EntryPlanner::Plan(const ArchiveEntry& entry) {
    PlannedEntry p;
    auto fail = [&](EntryOutcome outcome, std::int32_t messageId) {
        p.End = PlanEnd::Failed;
        p.Outcome = outcome;
        p.MessageId = messageId;
        return p;
    };
    if (entry.NameDamaged) {
        p.Plan.OutputName = CentralName(entry);
        questions_.Tell(p.Plan.OutputName, msgDamagedName, true);
        return fail(EntryOutcome::BadName, msgDamagedName);
    }
    if (entry.Beyond && !large_) {
        p.Plan.OutputName = CentralName(entry);
        questions_.Tell(p.Plan.OutputName, msgBeyondLimits, true);
        return fail(EntryOutcome::BeyondLimits, msgBeyondLimits);
    }
    const std::int64_t localPosition = entry.RunPosition(large_);
    const zip::LocalEntry local = zip::ReadLocalHeader(archive_, localPosition);
    std::copy(std::begin(local.Header), std::end(local.Header), p.LocalHeader);
    if (local.Outcome.Status == zip::ReadStatus::BadSignature) {
        // Named by the directory: the owner must hear which entry was lost.
        p.Plan.OutputName = CentralName(entry);
        questions_.Tell(p.Plan.OutputName, msgInconsistentLocalHeader, true);
        return fail(EntryOutcome::MalformedHeader, msgInconsistentLocalHeader);
    }
    p.End = PlanEnd::Unreadable;
    p.Outcome = EntryOutcome::DamagedData;
    p.EndsRun = true;
    // A read that fails, or a name the archive ends inside, ends the run.
    if (!local.Outcome.Ok()) {
        p.Plan.OutputName = CentralName(entry);
        return p;
    }
    const LocalHeaderView header = local.View();
    p.DataStart = local.DataPosition;
    StoredName localName;
    if (!ReadLocalStoredName(archive_, local, entry.View(), localName).Ok()) {
        p.Plan.OutputName = CentralName(entry);
        return p;
    }
    p.End = PlanEnd::Decode;
    p.EndsRun = false;

    EntryPlan& plan = p.Plan;
    plan.OutputName = questions_.OutputNameOf(localName);
    const std::string& name = plan.OutputName;
    // Entries that share their data, or quote each other's headers, make a
    // small archive write without end: such an archive is refused where the
    // first entry reaches into another's span, as other extractors refuse it.
    const std::uint64_t span = std::min<std::uint64_t>(entry.PackedSize, large_ ? zip::kLargest64 : INT32_MAX);
    if (Overlaps(localPosition, local.DataPosition, local.DataPosition + static_cast<std::int64_t>(span))) {
        questions_.Tell(name, msgOverlappingEntries, true);
        fail(EntryOutcome::Overlapping, msgOverlappingEntries);
        p.EndsRun = true;
        return p;
    }
    // A name of nothing but dots (or empty) loses every part on its way to
    // the target: there is no file to write, and the folder is no answer.
    if (platform::FilePart(name).empty()) {
        questions_.Tell(name, msgNoFileName, true);
        return fail(EntryOutcome::BadName, msgNoFileName);
    }
    questions_.Named(name);
    plan.FileDate = zip::FileDate(header.DosDateTime(), entry.DosDateTime());
    if (landAsHost_) {
        // The local header's times first (it may carry the last access too),
        // as a run writes what the local header names.
        HostLanding& landing = plan.Landing;
        const zip::EntryTimes localTimes = zip::TimesOf(localName.Extra);
        landing.On = true;
        landing.Modified = localTimes.Modified ? localTimes.Modified : entry.Modified;
        if (localTimes.Modified) landing.Accessed = localTimes.Accessed;
        landing.UnixMode = StoredUnixMode(entry.MadeOn(), entry.ExternalAttr());
        landing.LinksAsFiles = linksAsFiles_;
    }
    if (!testOnly_ && questions_.ChecksExisting() && platform::FindFirstExists(name) &&
        !questions_.ReplaceExisting(name, plan.FileDate, plan.Landing.Modified)) {
        p.End = PlanEnd::Refused;
        p.Outcome = EntryOutcome::SkippedByOwner;
        return p;
    }
    if (!questions_.Begin(name)) {
        p.End = PlanEnd::Refused;
        p.Outcome = EntryOutcome::SkippedByOwner;
        return p;
    }
    p.Begun = true;

    // With a data descriptor (flag bit 3) the local header carries no CRC: the
    // central directory's is the one to compare with.
    plan.ExpectedCrc = (header.Flags() & 0x08) ? entry.Crc() : header.Crc();
    plan.DataPosition = local.DataPosition;
    if (archive_.Seek(plan.DataPosition) != 0) {
        p.End = PlanEnd::Unreadable;
        p.Outcome = EntryOutcome::DamagedData;
        p.EndsRun = true;
        return p;
    }
    if (entry.IsAes()) {
        if (!FindAesPassword(entry, p)) return p;
    } else if ((header.Flags() & 1) && !FindPassword(header, p)) {
        return p;
    }
    if (!FindDecoder(entry.DataMethod())) {
        // Nothing could be written: no file is made, and one of that name
        // stays as it was.
        questions_.Tell(name, msgUnsupportedMethod, false);
        return fail(EntryOutcome::UnsupportedMethod, msgUnsupportedMethod);
    }
    if (!testOnly_ && !questions_.Reachable(name)) return fail(EntryOutcome::WriteFailed, 0);

    // The directory's flags and sizes say what the decoder reads, the
    // encryption header not counted. A run that counts in 32 bits takes them
    // as the component's record holds them: classic sizes past 2 GB wrap.
    if (large_) {
        plan.Params = DecodeParams{entry.DataMethod(), entry.Flags(), PackedToDecode(entry),
                                   static_cast<std::int64_t>(std::min(entry.UnpackedSize, zip::kLargest64))};
    } else {
        const auto packed = static_cast<std::int32_t>(entry.PackedSize);
        plan.Params = DecodeParams{entry.DataMethod(), entry.Flags(), WrappingSub(packed, FramingOf(entry)),
                                   static_cast<std::int32_t>(entry.UnpackedSize)};
    }
    if (entry.IsAes()) {
        plan.TrailerLength = kAesCodeSize;
        plan.ChecksCrc = entry.Aes.ChecksCrc();
    }
    plan.Keys = keys_;
    if (!testOnly_) plan.TargetFolder = questions_.TargetFolder();
    plan.ExternalAttr = entry.ExternalAttr();
    plan.TestOnly = testOnly_;
    plan.SetDate = setDate_;
    return p;
}

bool EntryPlanner::Overlaps(std::int64_t start, std::int64_t dataStart, std::int64_t end) {
    // Only the header is held against the directory: a size that reaches
    // past the last entry is a lie the decoder meets on its own.
    if (start < directoryEnd_ && dataStart > directoryStart_) return true;
    auto crosses = [start, end](auto first, auto last) {
        // first: the first span that starts after start; the one before it
        // starts at or before start.
        auto after =
            std::upper_bound(first, last, start, [](std::int64_t v, const auto& span) { return v < span.first; });
        if (after != last && after->first < end) return true;
        return after != first && std::prev(after)->second > start;
    };
    if (crosses(inOrder_.begin(), inOrder_.end())) return true;
    auto after = outOfOrder_.upper_bound(start);
    if (after != outOfOrder_.end() && after->first < end) return true;
    if (after != outOfOrder_.begin() && std::prev(after)->second > start) return true;
    if (inOrder_.empty() || start >= inOrder_.back().second)
        inOrder_.emplace_back(start, end);
    else
        outOfOrder_.emplace(start, end);
    return false;
}

bool EntryPlanner::TryPasswords(PlannedEntry& p, const std::function<std::optional<bool>(const std::string&)>& fits) {
    const std::string& name = p.Plan.OutputName;
    // The password that fitted last is tried first, then the given ones in
    // order, then the user is asked.
    bool unavailable = false;
    auto tryOne = [&](const std::string& password) {
        const std::optional<bool> fit = fits(password);
        unavailable = !fit;
        return fit.value_or(false);
    };
    bool ok = tryOne(currentPassword_);
    for (std::size_t i = 0; !ok && !unavailable && i < passwords_.size(); ++i) {
        currentPassword_ = passwords_[i];
        ok = tryOne(currentPassword_);
    }
    const bool asking = questions_.CanAskPassword();
    for (int asked = 0; !ok && !unavailable && asking && asked < 3; ++asked) {
        std::string password = currentPassword_;
        if (!questions_.AskPassword(name, password)) break;
        for (const std::string& form : questions_.FormsOf(password)) {
            currentPassword_ = form;
            if ((ok = tryOne(form)) || unavailable) break;
        }
        if (ok) {
            passwords_.insert(passwords_.begin(), currentPassword_);
            break;
        }
        if (unavailable) break;
        currentPassword_.clear();
        questions_.Tell(name, msgInvalidPassword, true);
    }
    if (ok) return true;
    p.End = PlanEnd::Failed;
    if (unavailable) {
        // No password can help where the system cannot decrypt at all.
        questions_.Tell(name, msgCipherUnavailable, false);
        p.Outcome = EntryOutcome::UnsupportedMethod;
        p.MessageId = msgCipherUnavailable;
        return false;
    }
    p.Outcome = EntryOutcome::WrongPassword;
    if (asking) {
        // Someone was asked and could not open it: the run ends with it.
        questions_.Tell(name, msgPasswordFailed, true);
        p.MessageId = msgPasswordFailed;
        p.EndsRun = true;
    }
    return false;
}

bool EntryPlanner::FindPassword(const LocalHeaderView& header, PlannedEntry& p) {
    std::uint8_t work[24] = {};
    std::size_t got = 0;
    if (archive_.Read(work + 12, 12, got) != 0) {
        p.End = PlanEnd::Unreadable;
        p.Outcome = EntryOutcome::DamagedData;
        p.EndsRun = true;
        return false;
    }
    p.Plan.DataPosition += static_cast<std::int64_t>(got);
    // Every attempt decrypts the same twelve bytes: the second half stays as read.
    return TryPasswords(p, [&](const std::string& password) -> std::optional<bool> {
        return CheckPassword(keys_, work, kEncryptionHeaderSize, header.Flags(), header.Crc(), header.DosDateTime(),
                             password);
    });
}

bool EntryPlanner::FindAesPassword(const ArchiveEntry& entry, PlannedEntry& p) {
    // The salt and the password's check value lead the data.
    std::uint8_t header[16 + kAesCheckSize] = {};
    const std::size_t length = static_cast<std::size_t>(entry.Aes.HeaderLength());
    std::size_t got = 0;
    if (archive_.Read(header, length, got) != 0 || got != length) {
        p.End = PlanEnd::Unreadable;
        p.Outcome = EntryOutcome::DamagedData;
        p.EndsRun = true;
        return false;
    }
    p.Plan.DataPosition += static_cast<std::int64_t>(got);
    const std::uint8_t* check = header + entry.Aes.SaltLength();
    return TryPasswords(p, [&](const std::string& password) -> std::optional<bool> {
        switch (CheckAesPassword(password, entry.Aes, header, check, p.Plan.Aes)) {
        case AesCheck::Fits: return true;
        case AesCheck::WrongPassword: return false;
        case AesCheck::Unavailable: return std::nullopt;
        }
        return false;
    });
}

bool EntryOutput::Write(const std::uint8_t* data, std::int32_t& count) {
    if (target_ == nullptr) return true;
    return WriteWhole(*target_, data, count);
}

namespace {

// Whether an AES entry's data, the rest its decoder did not read included, is
// what the code stored after it covers.
bool AuthenticRest(DecoderIO& io, AesDecryption& aes, const EntryPlan& plan) {
    platform::File& archive = io.Archive();
    std::int64_t left = static_cast<std::int64_t>(plan.Params.PackedSize) - io.Fetched();
    if (archive.Seek(plan.DataPosition + io.Fetched()) != 0) return false;
    std::uint8_t buffer[4096];
    while (left > 0) {
        std::size_t got = 0;
        const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(left, sizeof buffer));
        if (archive.Read(buffer, want, got) != 0 || got == 0 || !aes.Authenticate(buffer, got)) return false;
        left -= static_cast<std::int64_t>(got);
    }
    std::uint8_t code[kAesCodeSize];
    std::size_t got = 0;
    return archive.Read(code, sizeof code, got) == 0 && got == sizeof code && aes.Authentic(code);
}

EntryOutcome RunDecoder(DecodeStation& s, const EntryPlan& plan, platform::File* output, const EntryTeller& tell,
                        EntryResult& result) {
    s.Sink.Begin(output, plan);
    DecoderIO& io = s.Io;
    CheckIo(io.Archive().Seek(plan.DataPosition));
    io.Keys = plan.Keys;
    AesDecryption aes;
    struct CipherInPlace {
        DecoderIO& io;
        ~CipherInPlace() { io.Cipher = nullptr; }
    } cipherInPlace{io};
    const bool isAes = plan.Aes.Strength != 0;
    if (isAes) {
        if (!aes.Start(plan.Aes)) {
            result.MessageId = msgCipherUnavailable;
            tell(plan.OutputName, msgCipherUnavailable);
            s.Sink.Finish();
            return EntryOutcome::UnsupportedMethod;
        }
        io.Cipher = &aes;
    }
    io.BeginEntry(plan.Params);
    const DecodeFailure failure = io.RunDecoder();
    // The decoder's own failures are told at once, as they happen; a failure
    // of the file layer carries no message of ours.
    if (failure > 0) {
        result.MessageId = failure;
        tell(plan.OutputName, failure);
    }
    try {
        io.FinishEntry();
        s.Sink.Finish();
    } catch (const DecodeError& e) {
        result.MessageId = e.Failure;
        tell(plan.OutputName, e.Failure);
        throw;
    }
    // Data that decoded may still not be what was stored, and data that did
    // not decode is best explained by its code: altered, or decrypted with a
    // password that only happened to pass the check.
    if (isAes && failure != failSystemError && failure != failCipherUnavailable && !AuthenticRest(io, aes, plan)) {
        result.MessageId = msgNotAuthentic;
        tell(plan.OutputName, msgNotAuthentic);
        return EntryOutcome::NotAuthentic;
    }
    return OutcomeOfFailure(failure);
}

bool CreateOutput(const DecodeStation& s, const std::string& name) {
    return s.CreateFirst ? CreateOutputFileFirst(s.Output, name) : CreateOutputFile(s.Output, name);
}

// Links this process made: a folder found free of links before one was made
// is looked at again.
std::atomic<std::uint64_t> gLinksMade{0};

// Whether the entry's file takes its owner's Unix permissions rather than the
// Windows attributes.
bool TakesUnixMode(const EntryPlan& plan) {
    return plan.Landing.On && plan.Landing.UnixMode && platform::HostKeepsUnixModes();
}

// Whether the entry is made a symbolic link: its data is the link's target.
// Only an entry that checks good before it takes its name can be one, as the
// whole target must be known before anything stands at the name.
bool MakesLink(const DecodeStation& s, const EntryPlan& plan) {
    return s.ReplaceWhole && TakesUnixMode(plan) && IsLinkMode(*plan.Landing.UnixMode) && platform::HostMakesLinks();
}

void DateOpenFile(platform::File& file, const EntryPlan& plan) {
    const HostLanding& landing = plan.Landing;
    if (landing.On && landing.Modified)
        file.SetUtcTimes(*landing.Modified, landing.Accessed ? &*landing.Accessed : nullptr);
    else
        file.SetDosDateTime(plan.FileDate);
}

// The message of a link that is not made.
std::int32_t RefusalOf(LinkVerdict verdict) {
    switch (verdict) {
    case LinkVerdict::Absolute: return msgLinkAbsolute;
    case LinkVerdict::Outside: return msgLinkOutside;
    default: return msgLinkUnusable;
    }
}

// The file an entry is written to: its own name, or, when the entry must
// check good before it takes that name, a temporary one beside it.
class OutputFile {
public:
    OutputFile(DecodeStation& s, const EntryPlan& plan) : s_(s), plan_(plan), link_(MakesLink(s, plan)) {}
    ~OutputFile() { Discard(); }

    // False when no file can be had; reason then says why, where we know.
    bool Create(std::int32_t& reason) {
        if (!s_.ReplaceWhole) return CreateOutput(s_, plan_.OutputName);
        const std::string folder = platform::FileDir(plan_.OutputName);
        const std::uint64_t linksMade = gLinksMade.load(std::memory_order_acquire);
        if (s_.Checked == nullptr || s_.Checked->Folder != folder || s_.Checked->LinksMade != linksMade) {
            if (platform::LinkOnTheWay(plan_.TargetFolder, folder)) {
                reason = msgLinkOnTheWay;
                return false;
            }
            if (s_.Checked != nullptr) *s_.Checked = CheckedFolder{folder, linksMade};
        }
        temporary_ = CreateTemporaryBeside(s_.Output, plan_.OutputName, s_.Removal);
        return !temporary_.empty();
    }
    const std::string& Name() const { return temporary_.empty() ? plan_.OutputName : temporary_; }
    // Whether the file written is a link's target, to be made a link.
    bool ForLink() const { return link_; }
    // Gives a good file its name; false when that fails (the file is gone),
    // with the reason where it is ours.
    bool PutInPlace(EntryResult& r) {
        if (temporary_.empty()) return true;
        if (link_) return PutLinkInPlace(r);
        const bool placed = archive::PutInPlace(temporary_, plan_.OutputName) == 0;
        if (placed) Forget();
        return placed;
    }
    // A file that did not check good leaves nothing behind.
    void Discard() {
        if (temporary_.empty()) return;
        s_.Output.Close();
        platform::RemoveFile(temporary_);
        Forget();
    }

private:
    void Forget() {
        temporary_.clear();
        if (s_.Removal != nullptr) s_.Removal->Let();
    }
    // The folders between the target folder and the link.
    std::size_t Depth() const {
        const std::string& name = plan_.OutputName;
        const std::size_t below = name.compare(0, plan_.TargetFolder.size(), plan_.TargetFolder) == 0
                                      ? plan_.TargetFolder.size()
                                      : name.size();
        return static_cast<std::size_t>(
            std::count(name.begin() + static_cast<std::ptrdiff_t>(below), name.end(), '\\'));
    }
    // The written file holds the link's target: a link to it takes the
    // name, or, where the run refuses the target, the file does (when asked
    // to) or nothing does.
    bool PutLinkInPlace(EntryResult& r) {
        std::string target;
        const bool read = ReadTarget(target);
        const LinkVerdict verdict = read ? JudgeLinkTarget(target, Depth()) : LinkVerdict::Unusable;
        if (verdict != LinkVerdict::Inside) {
            if (plan_.Landing.LinksAsFiles) {
                link_ = false;
                return PutInPlace(r);
            }
            r.MessageId = RefusalOf(verdict);
            Discard();
            return false;
        }
        Discard();
        const std::string made = MakeTemporaryLinkBeside(target, plan_.OutputName, s_.Removal);
        if (made.empty()) return false;
        if (const int error = platform::RenameOver(made, plan_.OutputName)) {
            platform::RemoveFile(made);
            if (s_.Removal != nullptr) s_.Removal->Let();
            // A folder at the name is not replaced by a link (nor by a file).
            r.SystemError = platform::FolderExists(plan_.OutputName) ? platform::kErrorAlreadyExists : error;
            return false;
        }
        if (s_.Removal != nullptr) s_.Removal->Let();
        gLinksMade.fetch_add(1, std::memory_order_release);
        // Dated as a file would be, from the time field or else the DOS date.
        platform::UtcTime when;
        if (plan_.SetDate && (plan_.Landing.Modified ? (when = *plan_.Landing.Modified, true)
                                                     : platform::UtcTimeOfLocalDos(plan_.FileDate, when)))
            platform::DateLink(plan_.OutputName, when);
        r.LinkTarget = target;
        return true;
    }
    // What the closed temporary file holds; false when it holds more than any
    // link can say, or cannot be read.
    bool ReadTarget(std::string& target) {
        platform::File file;
        if (file.OpenRead(temporary_) != 0) return false;
        target.resize(kLongestLinkTarget + 1);
        std::size_t got = 0;
        const bool read = file.Read(target.data(), target.size(), got) == 0;
        target.resize(got);
        return read && got <= kLongestLinkTarget;
    }
    DecodeStation& s_;
    const EntryPlan& plan_;
    bool link_;
    std::string temporary_;
};

} // namespace

EntryResult DecodeEntry(DecodeStation& s, const EntryPlan& plan, const EntryTeller& tell) {
    EntryResult r;
    bool decoded = false;
    bool closeFailed = false;
    bool writeFailed = false;
    OutputFile file(s, plan);
    try {
        if (plan.TestOnly) {
            decoded = true;
            r.Outcome = RunDecoder(s, plan, nullptr, tell, r);
        } else if (file.Create(r.MessageId)) {
            decoded = true;
            std::exception_ptr failure;
            try {
                r.Outcome = RunDecoder(s, plan, &s.Output, tell, r);
            } catch (...) {
                failure = std::current_exception();
            }
            // The file is this thread's alone again; a block some other means
            // could not write is missing from the file as from a check of it.
            writeFailed = !s.Sink.Settle();
            // A link's target is dated and marked as the link, not as a file:
            // a file it becomes is a new one.
            if (plan.SetDate && !file.ForLink()) DateOpenFile(s.Output, plan);
            // Unix permissions go through the open file whatever the station
            // says: no back end reaches them by name.
            if (TakesUnixMode(plan)) {
                if (!file.ForLink()) s.Output.SetUnixPermissions(PermissionBits(*plan.Landing.UnixMode));
            } else if (s.AttributesBeforeClose) {
                s.Output.SetAttributes(file.Name(), plan.ExternalAttr);
            }
            // A file whose closing failed may not hold what was written to it,
            // so its verdict cannot be a pass whatever the CRC says.
            if (int error = s.Output.Close()) {
                closeFailed = true;
                CheckIo(error);
            }
            if (!s.AttributesBeforeClose && !TakesUnixMode(plan))
                platform::SetAttributes(file.Name(), plan.ExternalAttr);
            if (failure) std::rethrow_exception(failure);
        } else {
            r.Outcome = EntryOutcome::WriteFailed;
        }
    } catch (...) {
        // The entry is abandoned; a file written in place stays as far as it
        // got, and is never reported as good.
        try {
            throw;
        } catch (const EInOutError& e) {
            r.SystemError = e.ErrorCode();
        } catch (...) {
        }
        s.Sink.Settle();
        s.Output.Close();
        if (r.Outcome == EntryOutcome::Extracted) r.Outcome = EntryOutcome::WriteFailed;
    }
    r.Checked = decoded && !closeFailed;
    // AE-2 stores no CRC: its authentication code, checked in decoding,
    // stands for it.
    r.CrcPass = r.Checked && !writeFailed &&
                (plan.ChecksCrc
                     ? r.Outcome != EntryOutcome::NotAuthentic && (s.Io.CrcRegister ^ 0xFFFFFFFFu) == plan.ExpectedCrc
                     : r.Outcome == EntryOutcome::Extracted);
    if (r.Outcome == EntryOutcome::Extracted && !r.CrcPass)
        r.Outcome = r.Checked ? EntryOutcome::CrcMismatch : EntryOutcome::WriteFailed;
    if (r.Outcome == EntryOutcome::CrcMismatch) r.MessageId = msgCrcCheckFailed;
    if (r.Outcome == EntryOutcome::Extracted && !file.PutInPlace(r)) {
        r.Outcome = EntryOutcome::WriteFailed;
        r.CrcPass = false;
    }
    return r;
}

} // namespace mx::archive
