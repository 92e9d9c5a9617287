#include "mxunzip/ParallelExtract.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "archive/Messages.h"
#include "archive/SharedState.h"
#include "archive/decoders/MethodTable.h"
#include "mxunzip/EntryJob.h"
#include "mxunzip/EntrySelection.h"
#include "mxunzip/NameConflicts.h"
#include "mxunzip/WorkQueue.h"
#include "platform/File.h"
#include "platform/PathParts.h"

namespace mx::unzip {

using namespace mx::archive;

namespace {

// One entry from the moment it is taken until it has been told.
struct Slot {
    EntryLog log;
    std::string key;      // its output name as a conflict key; empty when it writes nothing
    bool barrier = false; // nothing may run beside it
    bool done = false;    // guarded by the run's lock
    std::int64_t packed = 0;
};

struct Task {
    EntryJob job;
    Slot* slot;
};
// Small entries go to a worker several at a time: one hand-off costs more
// than checking a small entry does.
using Batch = std::vector<Task>;
constexpr std::size_t kBatchEntries = 32;
constexpr std::int64_t kBatchBytes = 256 * 1024;
// A worker with nothing to do gets a smaller batch at once, when it holds
// enough work to pay for waking the worker: where this thread is the slower
// one, waking a worker for every few small entries costs more than it brings.
constexpr std::int64_t kEagerBytes = 64 * 1024;

class Run {
public:
    Run(TUnZIP& z, const ParallelSettings& settings, const EntryEvents& events, platform::File& archive)
        : z_(z), settings_(settings), events_(events), archive_(archive),
          window_(2 * static_cast<std::size_t>(settings.jobs) * kBatchEntries),
          queue_(2 * static_cast<std::size_t>(settings.jobs)) {}
    ~Run() { Stop(); }

    // Opens a handle of the archive for each worker; false when one cannot be had.
    bool OpenWorkers(int count);
    void Extract(const Selection& selection);

private:
    // False when the run ends after this entry (the archive could not be read).
    bool Prepare(const SelectedEntry& e, Slot& slot, std::optional<EntryJob>& job);
    bool FindPassword(std::uint16_t localFlags, std::uint32_t crc, std::uint32_t dosDateTime,
                      std::int64_t& dataPosition, bool& readFailed);
    std::string ComposeCentralName(const SelectedEntry& e);
    std::string TellName(const std::string& name) const { return name.empty() ? z_.OutputName : name; }

    // Tells the finished entries at the head, in order, until one is not done.
    void TellFinished();
    // Takes the first of pending_, which is done, off and tells it.
    void TellFirst();
    // Tells finished entries while waiting for ready() (checked under the
    // lock). Each wake of this thread costs both threads a switch, so while
    // the workers are busy it sleeps until worthWaking of them have finished
    // an entry (or all that are still running), not one at a time.
    template <typename Ready> void WaitUntil(Ready ready, int worthWaking = 1);
    bool ConflictsInFlight(const std::string& key, bool barrier) const;
    void Work(EntryDecoder& decoder);
    // Checking a small stored entry read along costs less than handing it
    // over: such a job runs on this thread.
    static bool RunsHere(const EntryJob& job) {
        return job.testOnly && job.inMemory && job.params.Method == 0 && (job.params.Flags & 1) == 0;
    }
    // Marks the slots done, under one hold of the lock, and wakes the caller
    // when it waits for as many.
    void Publish(std::vector<Slot*>& finished);
    // Hands the entries gathered so far to the workers.
    void Flush();
    void Stop();

    TUnZIP& z_;
    const ParallelSettings& settings_;
    const EntryEvents& events_;
    platform::File& archive_;
    std::size_t window_;
    WorkQueue<Batch> queue_;
    Batch batch_;
    std::int64_t batchBytes_ = 0;
    std::atomic<int> idle_{0}; // workers waiting for a batch
    std::vector<std::unique_ptr<EntryDecoder>> decoders_;
    EntryDecoder inline_; // for the jobs that run here; they read no archive
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable finished_;
    int wakeAfter_ = 0; // entries still to finish before the waiting caller is woken; 0: none is waiting
    std::deque<std::unique_ptr<Slot>> pending_; // changed by the calling thread only
    std::string currentPassword_;
    ZipKeys keys_;
    bool setDate_ = Shared().SetDateCopy == sdOrigDate;
    std::int64_t totalPacked_ = 0, toldPacked_ = 0;
    int toldPercent_ = -1;
};

bool Run::OpenWorkers(int count) {
    for (int i = 0; i < count; ++i) {
        decoders_.push_back(std::make_unique<EntryDecoder>());
        if (!decoders_.back()->Open(z_.ArchiveFile())) return false;
    }
    for (auto& decoder : decoders_)
        workers_.emplace_back([this, d = decoder.get()] { Work(*d); });
    return true;
}

void Run::Work(EntryDecoder& decoder) {
    for (;;) {
        ++idle_;
        std::optional<Batch> batch = queue_.Pop();
        --idle_;
        if (!batch) return;
        // Small entries are told done a batch at a time: the lock is shared
        // with the caller, and taking it per entry costs more than checking a
        // small entry. Before an entry that takes a while, those done are told.
        std::vector<Slot*> finished;
        for (Task& task : *batch) {
            if (task.job.params.PackedSize >= kEagerBytes) Publish(finished);
            decoder.Run(task.job, task.slot->log);
            finished.push_back(task.slot);
        }
        Publish(finished);
    }
}

void Run::Publish(std::vector<Slot*>& finished) {
    if (finished.empty()) return;
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Slot* slot : finished)
            slot->done = true;
        if (wakeAfter_ > 0) {
            wakeAfter_ = std::max(0, wakeAfter_ - static_cast<int>(finished.size()));
            wake = wakeAfter_ == 0;
        }
    }
    finished.clear();
    if (wake) finished_.notify_one();
}

void Run::Flush() {
    if (batch_.empty()) return;
    queue_.Push(std::move(batch_));
    batch_.clear();
    batchBytes_ = 0;
}

void Run::Stop() {
    queue_.Close();
    for (std::thread& t : workers_)
        if (t.joinable()) t.join();
}

void Run::TellFinished() {
    for (;;) {
        // Only this thread changes pending_; the workers change done, under the lock.
        std::size_t ready = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            while (ready < pending_.size() && pending_[ready]->done)
                ++ready;
        }
        if (ready == 0) return;
        for (; ready > 0; --ready)
            TellFirst();
    }
}

void Run::TellFirst() {
    const std::unique_ptr<Slot> slot = std::move(pending_.front());
    pending_.pop_front();
    slot->log.Replay(events_);
    toldPacked_ += slot->packed;
    if (events_.progress && totalPacked_ > 0) {
        const int percent = static_cast<int>(std::clamp<std::int64_t>(toldPacked_ * 100 / totalPacked_, 0, 100));
        if (percent / 5 > toldPercent_ / 5) {
            toldPercent_ = percent;
            events_.progress(static_cast<std::uint8_t>(percent / 5 * 5));
        }
    }
}

template <typename Ready> void Run::WaitUntil(Ready ready, int worthWaking) {
    for (;;) {
        TellFinished();
        std::unique_lock<std::mutex> lock(mutex_);
        if (ready()) return;
        if (!batch_.empty()) {
            // What is waited for may be among the entries not yet handed out.
            lock.unlock();
            Flush();
            continue;
        }
        if (!pending_.empty() && pending_.front()->done) continue;
        const int running = static_cast<int>(
            std::count_if(pending_.begin(), pending_.end(), [](const auto& slot) { return !slot->done; }));
        wakeAfter_ = std::clamp(worthWaking, 1, std::max(running, 1));
        finished_.wait(lock, [&] { return wakeAfter_ == 0; });
    }
}

bool Run::ConflictsInFlight(const std::string& key, bool barrier) const {
    for (const auto& slot : pending_) {
        if (slot->done || slot->key.empty()) continue;
        if (barrier || slot->barrier || NamesConflict(key, slot->key)) return true;
    }
    return false;
}

void Run::Extract(const Selection& selection) {
    totalPacked_ = selection.totalPacked;
    bool runEnds = false;
    for (const SelectedEntry& e : selection.entries) {
        // Once the window is full, room for a quarter of it is worth a wake.
        WaitUntil([&] { return pending_.size() < window_; }, static_cast<int>(window_ / 4));
        auto slot = std::make_unique<Slot>();
        std::optional<EntryJob> job;
        runEnds = !Prepare(e, *slot, job);
        slot->packed = e.packedSize;
        Slot* s = slot.get();
        if (job && RunsHere(*job)) {
            inline_.Run(*job, s->log);
            job.reset();
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            s->done = !job;
            pending_.push_back(std::move(slot));
        }
        if (job) {
            batchBytes_ += std::max<std::int64_t>(e.packedSize, 0);
            batch_.push_back(Task{std::move(*job), s});
            if (batch_.size() >= kBatchEntries || batchBytes_ >= kBatchBytes ||
                (idle_ > 0 && batchBytes_ >= kEagerBytes))
                Flush();
        }
        if (runEnds) break;
    }
    WaitUntil([&] { return pending_.empty(); }, static_cast<int>(window_ / 4));
    Stop();
    // Folders go last, as the component makes them, and not after a run cut short.
    if (runEnds || z_.TestOnly || !z_.UseStoredDirs) return;
    for (const StoredName& stored : selection.folders)
        z_.CreateStoredFolder(stored);
}

std::string Run::ComposeCentralName(const SelectedEntry& e) {
    StoredName stored;
    if (!ReadCentralStoredName(archive_, e.central, stored).Ok()) return {};
    z_.ComposeOutputName(stored);
    return z_.OutputName;
}

// The component's steps for an entry up to its decoding (ZipDriver.cpp), with
// what they tell, where the owner sets no OnEnd and asks for no password.
bool Run::Prepare(const SelectedEntry& e, Slot& slot, std::optional<EntryJob>& job) {
    EntryLog& log = slot.log;
    if (e.beyondLimits) {
        const std::string name = ComposeCentralName(e);
        log.Error(platform::FilePart(name), msgBeyondLimits);
        log.Outcome(EntryOutcome::BeyondLimits, TellName(name), msgBeyondLimits);
        return true;
    }
    const zip::LocalEntry local = zip::ReadLocalHeader(archive_, e.localOffset);
    if (local.Outcome.Status == zip::ReadStatus::BadSignature) {
        const std::string name = ComposeCentralName(e);
        log.Error(platform::FilePart(name), msgInconsistentLocalHeader);
        log.Outcome(EntryOutcome::MalformedHeader, TellName(name), msgInconsistentLocalHeader);
        return true;
    }
    // A read that fails, or a name the archive ends inside, ends the run.
    if (!local.Outcome.Ok()) return false;
    const LocalHeaderView header = local.View();
    const std::uint16_t localFlags = header.Flags();
    const std::uint32_t dosDateTime = header.DosDateTime();
    const std::uint32_t localCrc = header.Crc();
    const std::uint32_t expectedCrc = (localFlags & 0x08) ? e.centralCrc : localCrc;
    std::int32_t scanPos = zip::Clamp32(local.DataPosition - header.ExtraLength());
    StoredName localName;
    if (!ReadLocalStoredName(archive_, local, e.central.View(), localName).Ok()) return false;
    z_.ComposeOutputName(localName);
    const std::string name = z_.OutputName;

    if (!z_.TestOnly) {
        // Whether the file exists, and what is made beside it, must not depend
        // on entries before it that are still being written.
        slot.key = ConflictKey(name);
        slot.barrier = NeedsBarrier(name);
        WaitUntil([&] { return !ConflictsInFlight(slot.key, slot.barrier); });
    }
    if (!z_.TestOnly && settings_.refuseExisting && TZipCommon::OutputFileExists(name)) {
        log.Refused(name);
        log.Outcome(EntryOutcome::SkippedByOwner, name);
        return true;
    }
    log.Begin(name);

    scanPos = zip::Clamp32(static_cast<std::int64_t>(scanPos) + header.ExtraLength());
    std::int64_t dataPosition = scanPos;
    bool passwordOk = true;
    if (archive_.Seek(scanPos) != 0) {
        log.Outcome(EntryOutcome::DamagedData, name);
        return false;
    }
    if (localFlags & 1) {
        bool readFailed = false;
        passwordOk = FindPassword(localFlags, localCrc, dosDateTime, dataPosition, readFailed);
        if (readFailed) {
            log.Outcome(EntryOutcome::DamagedData, name);
            return false;
        }
    }
    if (!passwordOk) {
        log.Outcome(EntryOutcome::WrongPassword, name);
        return true;
    }
    if (!FindDecoder(e.method)) {
        // Nothing could be written: no file is made.
        log.Error(name, msgUnsupportedMethod);
        log.Outcome(EntryOutcome::UnsupportedMethod, name, msgUnsupportedMethod);
        return true;
    }
    if (!z_.TestOnly && !z_.DriveAccessible(name)) {
        log.Outcome(EntryOutcome::WriteFailed, name);
        return true;
    }
    EntryJob j;
    j.outputName = name;
    j.dataPosition = dataPosition;
    // The directory's flags say whether the data is decrypted, as in the component.
    j.params =
        DecodeParams{e.method, e.flags, e.packedSize - ((e.flags & 1) ? kEncryptionHeaderSize : 0), e.unpackedSize};
    j.keys = keys_;
    j.expectedCrc = expectedCrc;
    j.dosDateTime = zip::FileDate(dosDateTime, e.central.View().DosDateTime());
    j.externalAttr = e.externalAttr;
    j.testOnly = z_.TestOnly;
    j.setDate = setDate_;
    if (j.params.PackedSize >= 0 && j.params.PackedSize < kReadAlongLimit) {
        // Read here, through the block the local header came from, as the
        // decoder would read it: what the file holds of it, up to its size.
        j.packedBytes.resize(static_cast<std::size_t>(j.params.PackedSize));
        std::size_t got = 0;
        if (archive_.Seek(dataPosition) == 0 && archive_.Read(j.packedBytes.data(), j.packedBytes.size(), got) == 0) {
            j.packedBytes.resize(got);
            j.inMemory = true;
        }
    }
    job = std::move(j);
    return true;
}

bool Run::FindPassword(std::uint16_t localFlags, std::uint32_t crc, std::uint32_t dosDateTime,
                       std::int64_t& dataPosition, bool& readFailed) {
    std::uint8_t work[24] = {};
    std::size_t got = 0;
    if (archive_.Read(work + 12, 12, got) != 0) {
        readFailed = true;
        return false;
    }
    dataPosition += static_cast<std::int64_t>(got);
    // The password that fitted last is tried first, then the given ones in order.
    auto fits = [&](const std::string& password) {
        return CheckPassword(keys_, work, kEncryptionHeaderSize, localFlags, crc, dosDateTime, password);
    };
    bool ok = fits(currentPassword_);
    for (std::size_t i = 0; !ok && i < z_.Passwords().size(); ++i) {
        currentPassword_ = z_.Passwords()[i];
        ok = fits(currentPassword_);
    }
    return ok;
}

} // namespace

ParallelStart ExtractInParallel(TUnZIP& z, const ParallelSettings& settings, const EntryEvents& events) {
    // Where the run could not begin, the component tells why.
    if (z.ArchiveFile().empty() || !IsZipKind(z.ArcType())) return ParallelStart::Declined;
    platform::File archive;
    if (!z.OpenForRead(archive, z.ArchiveFile())) return ParallelStart::Declined;
    try {
        if (!z.FindEndOfCentralDir(archive)) return ParallelStart::Declined;
    } catch (...) {
        return ParallelStart::Declined;
    }
    const zip::DirectoryLocation where = z.LocateDirectory(archive);
    if (!where.Outcome.Ok() || where.BeyondRun(z.OffsetBase())) return ParallelStart::Declined;

    const Selection selection = SelectEntries(z, archive, where.Start, where.EntryCount);
    if (settings.declineEncrypted && std::any_of(selection.entries.begin(), selection.entries.end(),
                                                 [](const SelectedEntry& e) { return (e.flags & 1) != 0; }))
        return ParallelStart::Declined;
    // Checking one entry leaves a second thread nothing to share (only
    // writing overlaps within an entry).
    if (z.TestOnly && selection.entries.size() <= 1) return ParallelStart::Declined;
    const int workers =
        static_cast<int>(std::clamp<std::size_t>(selection.entries.size(), 1, static_cast<std::size_t>(settings.jobs)));
    Run run(z, settings, events, archive);
    if (!run.OpenWorkers(workers)) return ParallelStart::Declined;

    z.DirectoryEntries = selection.walked;
    z.ComposeOutputName("");
    try {
        if (selection.missing != 0) {
            // A directory that holds fewer headers than its end record counts
            // must not pass for a whole archive; the entries found still go.
            EntryLog log;
            log.Error(platform::FilePart(z.ArchiveFile()), msgDirectoryIncomplete);
            log.Outcome(EntryOutcome::MissingEntries, z.ArchiveFile(), msgDirectoryIncomplete,
                        static_cast<std::int64_t>(selection.missing));
            log.Replay(events);
        }
        run.Extract(selection);
    } catch (...) {
        // As in the component, nothing raised inside a run reaches the caller;
        // the workers are stopped and joined on the way out.
    }
    return ParallelStart::Ran;
}

} // namespace mx::unzip
