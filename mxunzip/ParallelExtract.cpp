#include "mxunzip/ParallelExtract.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "archive/EntryPipeline.h"
#include "archive/EntrySelection.h"
#include "archive/Messages.h"
#include "archive/OutputNames.h"
#include "mxunzip/EntryJob.h"
#include "mxunzip/FolderStamps.h"
#include "mxunzip/NameConflicts.h"
#include "mxunzip/OutputPaths.h"
#include "mxunzip/WorkQueue.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/HostFiles.h"
#include "platform/HostNames.h"
#include "platform/PasswordText.h"
#include "platform/PathParts.h"

namespace mx::unzip {

using namespace mx::archive;

namespace {

// One entry from the moment it is taken until it has been told.
struct Slot {
    std::string begun;                 // the name the entry began under; empty when it did not
    bool refused = false;              // an existing file kept
    bool existed = false;              // a file stood at its name
    std::string renamed;               // the name the user gave instead, if any
    std::string clashWith;             // the stored name of the entry that took its name before
    std::string stored;                // its own stored name, where that matters
    bool clashRefused = false;         // left out for that, nobody asked
    std::optional<EntryReport> report; // how it ended; a decoded entry's from its result
    bool decoded = false;              // a worker ran its job
    EntryResult result;                // the worker's, when decoded
    std::string key;                   // its output name as a conflict key; empty when it writes nothing
    bool barrier = false;              // nothing may run beside it
    bool done = false;                 // guarded by the run's lock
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

// Plans entries as the component does, answering its questions by the
// options alone: nobody is asked anything.
class Run : EntryQuestions {
public:
    Run(TUnZIP& z, const ParallelSettings& settings, const EntryEvents& events, platform::File& archive,
        const std::function<std::string(const std::string&)>& nameOf)
        : z_(z), settings_(settings), events_(events), archive_(archive), nameOf_(nameOf),
          window_(2 * static_cast<std::size_t>(settings.jobs) * kBatchEntries),
          queue_(2 * static_cast<std::size_t>(settings.jobs)), inline_(false, settings.pipe),
          planner_(archive, *this, z.Passwords(), z.TestOnly, z.SetDateTo() == sdOrigDate) {
        if (events.progress) inline_.CountInto(decodedBytes_);
        if (settings.hostLanding) planner_.LandAsHost(settings.linksAsFiles);
        if (z.LargeEntries) planner_.AllowLargeEntries();
    }
    ~Run() { Stop(); }

    // Opens a handle of the archive for each worker; false when one cannot be had.
    bool OpenWorkers(int count);
    void Extract(const Selection& selection);
    void SetDirectory(std::int64_t start, std::int64_t end) { planner_.SetDirectory(start, end); }

private:
    // False when the run ends after this entry (the archive could not be read).
    bool Prepare(const ArchiveEntry& e, Slot& slot, std::optional<EntryJob>& job);

    // --- the planner's questions ---
    // The component's naming rule, as a pure function of the name and the
    // run's rules: the component's OutputName stays its own.
    std::string OutputNameOf(const StoredName& stored) override {
        const std::string decoded = DecodeStoredText(stored);
        naming_ = decoded;
        return HostOutputName(nameOf_ ? nameOf_(decoded) : decoded, stored.MadeOn, z_.ResolvedExtractDir(),
                              z_.UseStoredDirs);
    }
    void Named(const std::string& name) override;
    bool ChecksExisting() const override { return settings_.checkExisting || settings_.onlyExisting; }
    bool ReplaceExisting(const std::string& name, std::uint32_t dosDateTime,
                         const std::optional<platform::UtcTime>& modified) override;
    bool Begin(const std::string& name) override {
        // Freshening makes no file that is not there yet.
        if (settings_.onlyExisting && !planning_->existed) return false;
        if (!ResolveClash(name)) return false;
        planning_->begun = name;
        return true;
    }
    // Where the entry's name is one an entry of another stored name took
    // before in this run (the host's rules made them one), it never replaces
    // that file: it is renamed where someone chooses so, else left out.
    // False when it is left out.
    bool ResolveClash(const std::string& name);
    // Notes that the entry being planned writes to name.
    void Claim(const std::string& name);
    bool CanAskPassword() const override { return static_cast<bool>(events_.password); }
    bool AskPassword(const std::string& name, std::string& password) override;
    std::vector<std::string> FormsOf(const std::string& password) override { return platform::PasswordForms(password); }
    std::string TargetFolder() override { return z_.ResolvedExtractDir(); }
    bool Reachable(const std::string& name) override { return z_.DriveAccessible(name); }
    // A message's reason is the entry's report, told in its turn.
    void Tell(const std::string&, std::int32_t, bool) override {}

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
    bool RunsHere(const EntryJob& job) const {
        return job.plan.TestOnly && job.inMemory && job.plan.Params.Method == 0 && (job.plan.Params.Flags & 1) == 0 &&
               !settings_.pipe;
    }
    // Before someone is asked, every entry before has been told.
    void TellAllBefore() {
        if (settings_.interactive) WaitUntil([&] { return pending_.empty(); });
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
    const std::function<std::string(const std::string&)>& nameOf_;
    std::size_t window_;
    WorkQueue<Batch> queue_;
    Batch batch_;
    std::int64_t batchBytes_ = 0;
    std::atomic<int> idle_{0}; // workers waiting for a batch
    std::vector<std::unique_ptr<EntryDecoder>> decoders_;
    EntryDecoder inline_; // for the jobs that run here: tests only, reading no archive
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable finished_;
    int wakeAfter_ = 0; // entries still to finish before the waiting caller is woken; 0: none is waiting
    std::deque<std::unique_ptr<Slot>> pending_; // changed by the calling thread only
    EntryPlanner planner_;
    Slot* planning_ = nullptr; // the slot of the entry being planned
    std::string naming_;       // the stored name of the entry being planned, as decoded
    // The output names written to so far (as the host tells names apart),
    // each with the stored name that took it first.
    std::unordered_map<std::string, std::string> claimed_;
    std::int64_t totalPacked_ = 0, toldPacked_ = 0;
    int toldPercent_ = -1;
    // Bytes the decoders gave so far, of the selected entries' unpacked
    // total: progress within an entry, which may take a while alone.
    std::atomic<std::uint64_t> decodedBytes_{0};
    std::uint64_t totalUnpacked_ = 0;
    // Tells the progress, in steps of 5%, where it moved on.
    void TellProgress();
    // The packed bytes an entry counts for in the progress: none for one the
    // run refuses whole.
    std::int64_t PackedOf(const ArchiveEntry& e) const {
        return e.Beyond && !z_.LargeEntries ? 0 : static_cast<std::int64_t>(std::min(e.PackedSize, zip::kLargest64));
    }
    // Makes the folder entries' folders, once every file is written, and
    // gives them their dates and modes.
    void MakeFolders(const std::vector<ArchiveEntry>& entries);
};

bool Run::OpenWorkers(int count) {
    for (int i = 0; i < count; ++i) {
        decoders_.push_back(std::make_unique<EntryDecoder>(z_.ReplaceFiles, settings_.pipe));
        if (events_.progress) decoders_.back()->CountInto(decodedBytes_);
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
            if (task.job.plan.Params.PackedSize >= kEagerBytes) Publish(finished);
            task.slot->result = decoder.Run(task.job);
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
    if (slot->clashRefused && events_.clashed) events_.clashed(slot->report->Name, slot->stored, slot->clashWith);
    if (slot->refused && events_.refused) events_.refused(slot->report->Name);
    if (!slot->begun.empty() && events_.begin) events_.begin(slot->begun);
    if (slot->decoded)
        slot->report =
            EntryReport{slot->result.Outcome,   slot->begun, slot->result.MessageId, 1, slot->result.SystemError,
                        slot->result.LinkTarget};
    if (slot->report && events_.outcome) events_.outcome(*slot->report);
    toldPacked_ = zip::AddSizes(toldPacked_, slot->packed);
    TellProgress();
}

void Run::TellProgress() {
    if (!events_.progress) return;
    int percent = totalPacked_ > 0
                      ? static_cast<int>(std::clamp(
                            static_cast<double>(toldPacked_) * 100 / static_cast<double>(totalPacked_), 0.0, 100.0))
                      : 0;
    if (totalUnpacked_ > 0)
        percent =
            std::max(percent, static_cast<int>(std::min<std::uint64_t>(decodedBytes_ * 100 / totalUnpacked_, 100)));
    if (percent / 5 > toldPercent_ / 5) {
        toldPercent_ = percent;
        events_.progress(static_cast<std::uint8_t>(percent / 5 * 5));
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
        if (!events_.progress) {
            finished_.wait(lock, [&] { return wakeAfter_ == 0; });
            continue;
        }
        // A large entry may keep every worker busy for seconds: the progress
        // moves on meanwhile.
        while (!finished_.wait_for(lock, std::chrono::milliseconds(200), [&] { return wakeAfter_ == 0; })) {
            lock.unlock();
            TellProgress();
            lock.lock();
        }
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
    for (const ArchiveEntry& e : selection.Files) {
        totalPacked_ = zip::AddSizes(totalPacked_, PackedOf(e));
        totalUnpacked_ = std::min(totalUnpacked_ + std::min(e.UnpackedSize, zip::kLargest64), zip::kLargest64);
    }
    bool runEnds = false;
    for (const ArchiveEntry& e : selection.Files) {
        // Once the window is full, room for a quarter of it is worth a wake.
        WaitUntil([&] { return pending_.size() < window_; }, static_cast<int>(window_ / 4));
        auto slot = std::make_unique<Slot>();
        std::optional<EntryJob> job;
        runEnds = !Prepare(e, *slot, job);
        slot->packed = PackedOf(e);
        Slot* s = slot.get();
        s->decoded = job.has_value();
        if (job && RunsHere(*job)) {
            s->result = inline_.Run(*job);
            job.reset();
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            s->done = !job;
            pending_.push_back(std::move(slot));
        }
        if (job) {
            batchBytes_ += std::max<std::int64_t>(s->packed, 0);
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
    if (!settings_.hostLanding) {
        for (const ArchiveEntry& folder : selection.Folders)
            z_.CreateStoredFolder(folder.Name);
        return;
    }
    MakeFolders(selection.Folders);
}

void Run::MakeFolders(const std::vector<ArchiveEntry>& entries) {
    std::vector<FolderEntry> folders;
    for (const ArchiveEntry& entry : entries) {
        std::string path = planner_.CentralName(entry);
        while (path.size() > 1 && path.back() == '\\')
            path.pop_back();
        // The target itself, or a name that left nothing of itself.
        if (path.size() <= z_.ResolvedExtractDir().size()) continue;
        if (platform::LinkOnTheWay(z_.ResolvedExtractDir(), path)) {
            if (events_.outcome) events_.outcome(EntryReport{EntryOutcome::WriteFailed, path, msgLinkOnTheWay});
            continue;
        }
        if (!MakeFolder(path)) continue;
        folders.push_back(FolderEntry{path, entry});
    }
    StampFolders(folders, z_.SetDateTo() == sdOrigDate);
}

bool Run::ReplaceExisting(const std::string& name, std::uint32_t dosDateTime,
                          const std::optional<platform::UtcTime>& modified) {
    planning_->existed = true;
    // The file there is an earlier entry's: it is not the user's to replace.
    if (!planning_->clashWith.empty()) return ResolveClash(name);
    ReplaceAnswer answer;
    if (events_.replace) {
        TellAllBefore();
        answer = events_.replace(name, dosDateTime, modified);
    }
    if (!answer.replace) planning_->refused = true;
    planning_->renamed = answer.newName;
    return answer.replace;
}

bool Run::AskPassword(const std::string& name, std::string& password) {
    TellAllBefore();
    std::optional<std::string> answer = events_.password(name);
    if (!answer) return false;
    password = *answer;
    return true;
}

bool Run::ResolveClash(const std::string& name) {
    if (planning_->clashWith.empty()) return true;
    std::optional<std::string> renamed;
    if (events_.clash) {
        TellAllBefore();
        renamed = events_.clash(name, planning_->clashWith);
        if (!renamed) planning_->refused = true;
    } else {
        planning_->clashRefused = true;
    }
    if (!renamed) return false;
    planning_->renamed = *renamed;
    planning_->clashWith.clear();
    return true;
}

void Run::Claim(const std::string& name) {
    const auto [taken, fresh] = claimed_.try_emplace(platform::HostNameKey(name), naming_);
    // The same stored name again is an update of its entry: the rules for an
    // existing file decide, as for any file.
    if (!fresh && taken->second != naming_) {
        planning_->clashWith = taken->second;
        planning_->stored = naming_;
    }
}

void Run::Named(const std::string& name) {
    planning_->existed = false;
    if (z_.TestOnly) return;
    Claim(name);
    // Whether the file exists, and what is made beside it, must not depend on
    // entries before it that are still being written.
    planning_->key = ConflictKey(name);
    planning_->barrier = NeedsBarrier(name);
    WaitUntil([&] { return !ConflictsInFlight(planning_->key, planning_->barrier); });
}

bool Run::Prepare(const ArchiveEntry& e, Slot& slot, std::optional<EntryJob>& job) {
    planning_ = &slot;
    PlannedEntry p = planner_.Plan(e);
    // A password that nobody could give skips its entry only: the entries
    // after it may have another, or none.
    if (p.Outcome == EntryOutcome::WrongPassword) p.EndsRun = false;
    if (!slot.renamed.empty() && p.End == PlanEnd::Decode) {
        // Everything before was told when the user was asked: nothing in
        // flight can reach the new name.
        p.Plan.OutputName = slot.renamed;
        slot.begun = slot.renamed;
        Claim(slot.renamed);
        slot.key = ConflictKey(slot.renamed);
        slot.barrier = NeedsBarrier(slot.renamed);
    }
    slot.report = EntryReport{p.Outcome, p.Plan.OutputName, p.MessageId};
    switch (p.End) {
    case PlanEnd::Refused:
    case PlanEnd::Failed:
    case PlanEnd::Unreadable: return !p.EndsRun;
    case PlanEnd::Decode: break;
    }
    EntryJob j;
    j.plan = std::move(p.Plan);
    // With what the decode step reads after the data (an AES entry's code).
    const std::int64_t packed = j.plan.Params.PackedSize < 0 ? -1 : j.plan.Params.PackedSize + j.plan.TrailerLength;
    if (packed >= 0 && packed < kReadAlongLimit) {
        // Read here, through the block the local header came from, as the
        // decoder would read it: what the file holds of it, up to its size.
        j.packedBytes.resize(static_cast<std::size_t>(packed));
        std::size_t got = 0;
        if (archive_.Seek(j.plan.DataPosition) == 0 &&
            archive_.Read(j.packedBytes.data(), j.packedBytes.size(), got) == 0) {
            j.packedBytes.resize(got);
            j.inMemory = true;
            j.plan.DataPosition = 0;
        }
    }
    job = std::move(j);
    return true;
}

} // namespace

ParallelStart ExtractInParallel(TUnZIP& z, const ParallelSettings& settings, const EntryEvents& events,
                                const std::function<std::string(const std::string&)>& nameOf) {
    // Where the run could not begin, the component tells why.
    if (z.ArchiveFile().empty() || !z.ReadsAsZip()) return ParallelStart::Declined;
    platform::File archive;
    if (!z.OpenForRead(archive, z.ArchiveFile())) return ParallelStart::Declined;
    try {
        // What the component refuses, it tells.
        if (!z.FindEndOfCentralDir(archive) || z.SplitArchive()) return ParallelStart::Declined;
    } catch (...) {
        return ParallelStart::Declined;
    }
    const zip::DirectoryLocation where = z.LocateDirectory(archive);
    if (!where.Outcome.Ok() || (!z.LargeEntries && where.BeyondRun(z.OffsetBase()))) return ParallelStart::Declined;

    const Selection selection = SelectEntries(z, archive, where);
    const int workers =
        static_cast<int>(std::clamp<std::size_t>(selection.Files.size(), 1, static_cast<std::size_t>(settings.jobs)));
    Run run(z, settings, events, archive, nameOf);
    if (!run.OpenWorkers(workers)) return ParallelStart::Declined;
    run.SetDirectory(where.Start, selection.Read.Position);

    z.DirectoryEntries = static_cast<std::int64_t>(selection.Read.Walked);
    try {
        // A directory that holds fewer headers than its end record counts
        // must not pass for a whole archive; the entries found still go.
        if (selection.Read.Missing != 0 && events.outcome)
            events.outcome(EntryReport{EntryOutcome::MissingEntries, z.ArchiveFile(), msgDirectoryIncomplete,
                                       static_cast<std::int64_t>(selection.Read.Missing)});
        run.Extract(selection);
    } catch (...) {
        // As in the component, nothing raised inside a run reaches the caller;
        // the workers are stopped and joined on the way out.
    }
    return ParallelStart::Ran;
}

} // namespace mx::unzip
