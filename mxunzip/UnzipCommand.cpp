#include "mxunzip/UnzipCommand.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <iomanip>
#include <thread>
#include <vector>

#include "archive/Messages.h"
#include "archive/UnZIP.h"
#include "mxunzip/ArchiveFiles.h"
#include "mxunzip/DisplayNames.h"
#include "mxunzip/EntryReasons.h"
#include "mxunzip/FsPaths.h"
#include "mxunzip/Listing.h"
#include "mxunzip/ParallelExtract.h"
#include "mxunzip/Prompts.h"
#include "mxunzip/Selection.h"
#include "mxunzip/SystemReasons.h"
#include "platform/Exception.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/HostPaths.h"
#include "platform/PasswordText.h"

namespace mx::unzip {

using namespace mx::archive;

namespace {

// Whether a file that detection knows as no ZIP kind ends as a ZIP archive
// does: one behind a script or a stub of its own is read all the same.
bool EndsAsZip(TUnZIP& z) {
    platform::File file;
    if (!z.OpenForRead(file, z.ArchiveFile())) return false;
    bool found = false;
    try {
        found = z.FindEndOfCentralDir(file);
    } catch (const Exception&) {
    }
    file.Close();
    return found;
}

int DefaultJobs() {
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp<unsigned>(cores, 1, static_cast<unsigned>(kMaxJobs)));
}

// The status one failed entry gives the run.
int StatusOf(EntryOutcome outcome, const EntryTraits& traits) {
    switch (outcome) {
    case EntryOutcome::Extracted:
    case EntryOutcome::SkippedByOwner: return kAllWell;
    case EntryOutcome::WrongPassword:
        return traits.UnreadableAes() || traits.StrongEncryption() ? kUnsupported : kWrongPassword;
    case EntryOutcome::UnsupportedMethod:
    case EntryOutcome::BeyondLimits: return kUnsupported;
    case EntryOutcome::WriteFailed: return kWriteFailed;
    case EntryOutcome::Overlapping: return kRefusedAsBomb;
    case EntryOutcome::ArchiveUnreadable: return kArchiveUnreadable;
    default: return kEntryDamaged;
    }
}

std::string Plural(std::uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Names stored in capitals only come from systems that knew no small
// letters; -L writes them in small ones.
std::string LowerIfCapitalsOnly(const std::string& name) {
    if (std::any_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; })) return name;
    std::string lower = name;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// One archive of the command, from finding it to the summary.
class ArchiveCommand {
public:
    ArchiveCommand(const Options& options, Console& console, CommandSelection& selection, std::string archive)
        : options_(options), console_(console), selection_(selection), archive_(std::move(archive)),
          quiet_(options.quiet > 0 || options.mode == Mode::Pipe), silent_(options.quiet > 1),
          overwrite_(options.overwrite) {}

    int Run();

private:
    int Extract(TUnZIP& z);
    void Say(const std::string& where, const std::string& text) {
        EndLine();
        console_.err << "mxunzip: " << where << ": " << text << '\n';
    }
    void EndLine() {
        if (lineOpen_) console_.err << "\r\x1b[K" << std::flush;
        lineOpen_ = false;
    }
    void Raise(int status) { status_ = Gravest(status_, status); }
    std::string Shown(const std::string& programPath) const { return DisplayPath(programPath, here_); }
    void Outcome(const EntryReport& report);
    ReplaceAnswer Decide(const std::string& name, std::uint32_t entryDosDate,
                         const std::optional<platform::UtcTime>& modified);
    void TellRefused();
    std::optional<std::string> RenameClash(const std::string& name, const std::string& taken);
    void TellClash(const std::string& name, const std::string& own, const std::string& taken);
    // A new name typed after a prompt, as the program names files; nothing
    // when nobody answers.
    std::optional<std::string> AskNewName();
    std::optional<std::string> AskPassword(const std::string& name);
    void Progress(std::uint8_t percent);

    const Options& options_;
    Console& console_;
    CommandSelection& selection_;
    const std::string archive_; // host path
    const bool quiet_;          // no line per entry, no summary
    const bool silent_;         // no warnings either
    const std::string here_ = DisplayBase();
    Overwrite overwrite_; // as the user last chose it
    int status_ = kAllWell;
    bool testing_ = false;
    std::deque<EntryTraits> traits_; // of the selected files not yet told, in archive order
    // How each refused entry is told, in the order the refusals were decided.
    enum class Refusal { Quiet, Unasked };
    std::deque<Refusal> refusals_;
    std::uint64_t succeeded_ = 0, failed_ = 0, skipped_ = 0, wrongPassword_ = 0;
    std::string lastAsked_;
    std::string current_; // the output name of the entry told last, as the program names it
    bool lineOpen_ = false;
    bool missing_ = false; // the directory held fewer entries than it said
};

int ArchiveCommand::Run() {
    if (const std::string why = WhyNoArchiveFile(archive_); !why.empty()) {
        Say(archive_, "cannot open the archive: " + why);
        return kArchiveNotFound;
    }
    TUnZIP z;
    // Self-extractors may carry long comments or padding after the end record:
    // search the whole tail the component allows.
    z.SetZipCmntBufSize(32767);
    z.FindArchiveAnywhere = true;
    // Disk images and backups are past 4 GB: sizes and positions count in 64
    // bits here, where no 32-bit field of the wizard's is in the way.
    z.LargeEntries = true;
    try {
        z.SetArchiveFile(platform::FromHostPath(archive_));
    } catch (const Exception& e) {
        // Recognising the archive reads it; a failure there (a read or close
        // the system refuses) leaves nothing to run.
        Say(archive_, "cannot read the archive: " + e.Message());
        return kArchiveUnreadable;
    }
    // An archive that starts as one (a local header first) has nothing before
    // it; the others are looked at once more, for the warning.
    const bool endFound = z.ArcType() != atZip && EndsAsZip(z);
    if (!z.ReadsAsZip() || (!IsZipKind(z.ArcType()) && !endFound)) {
        // Detection takes a file it cannot open for one of no known kind.
        if (const std::string why = WhyNotOpened(archive_); !why.empty()) {
            Say(archive_, "cannot open the archive: " + why);
            return kArchiveNotFound;
        }
        Say(archive_, "not a ZIP archive (it has no end of central directory record: another kind of file, or a "
                      "ZIP archive cut short)");
        return kArchiveNotFound;
    }
    if (!quiet_ && options_.mode != Mode::NamesOnly) console_.out << "Archive:  " << archive_ << '\n';
    if (endFound && z.PrefixBytes() != 0) {
        // As unzip does: the archive is read, but it was not made whole.
        Say(archive_, "warning: " + std::to_string(z.PrefixBytes()) +
                          " bytes before the archive that its offsets do not count (reading it all the same)");
        Raise(kWarning);
    }
    // Damaged names match no pattern, but a run that takes every entry must
    // account for them.
    const bool everyEntry = options_.fileSpecs.empty();
    z.ChooseEntry = [&](const ArchiveEntry& e) {
        const bool taken = (e.NameDamaged && everyEntry) || (!e.Name.empty() && selection_.Chooses(e.Name));
        if (taken && !e.Folder)
            traits_.push_back(EntryTraits{e.DataMethod(), e.Flags(), e.Crc(), e.Method() == kAesMethod, e.IsAes()});
        return taken;
    };
    switch (options_.mode) {
    case Mode::List:
    case Mode::ListVerbose:
    case Mode::NamesOnly: Raise(ListArchive(z, options_.mode, archive_, console_)); break;
    default: Raise(Extract(z));
    }
    if (!silent_) {
        for (const std::string& pattern : selection_.UnmatchedIncludes()) {
            console_.err << "mxunzip: caution: no entry of " << archive_ << " matches " << pattern << '\n';
            // A second archive typed after the first is a pattern, as in unzip.
            if (WhyNoArchiveFile(pattern).empty())
                console_.err << "mxunzip: (" << pattern
                             << " is a file: to do several archives, quote a wildcard: mxunzip '*.zip')\n";
        }
        for (const std::string& pattern : selection_.UnmatchedExcludes())
            console_.err << "mxunzip: caution: no entry of " << archive_ << " matches excluded " << pattern << '\n';
    }
    // An exclusion that named nothing changes nothing: a caution only, as in unzip.
    if (!selection_.UnmatchedIncludes().empty()) Raise(kNothingMatched);
    return status_;
}

void ArchiveCommand::Outcome(const EntryReport& report) {
    switch (report.Outcome) {
    case EntryOutcome::MissingEntries:
        // Each entry the directory could not give counts as failed. The
        // count is the directory's unsigned one in a signed field: read
        // back as unsigned, it is whole whatever the end record claimed.
        failed_ += static_cast<std::uint64_t>(report.Count);
        missing_ = true;
        Say(archive_, MessageText(report.MessageId));
        Raise(kEntryDamaged);
        return;
    case EntryOutcome::ArchiveUnreadable:
        if (report.MessageId == msgBadFileHeader) {
            // It starts as a ZIP archive does, but has no end record.
            Say(archive_, "not a whole ZIP archive: no end of central directory record (cut short?)");
            Raise(kArchiveNotFound);
            return;
        }
        Say(archive_, report.MessageId != 0 ? MessageText(report.MessageId) : "the archive could not be read");
        Raise(report.MessageId == msgSplitArchive ? kUnsupported : kArchiveUnreadable);
        return;
    default: break;
    }
    EntryTraits traits;
    if (!traits_.empty()) {
        traits = traits_.front();
        traits_.pop_front();
    }
    switch (report.Outcome) {
    case EntryOutcome::Extracted:
        ++succeeded_;
        if (!quiet_) {
            const std::string name = Shown(report.Name);
            EndLine();
            if (testing_)
                console_.out << "    testing: " << name << "   OK\n";
            else if (!report.LinkTarget.empty())
                console_.out << "     linking: " << name << " -> " << Printable(report.LinkTarget) << '\n';
            else
                console_.out << std::setw(12) << ExtractVerb(traits.method) + ":" << ' ' << name << '\n';
            if (lineOpen_ || console_.progressBar) console_.out << std::flush;
        }
        return;
    case EntryOutcome::SkippedByOwner: return;
    default: break;
    }
    const std::string name = Shown(report.Name);
    switch (report.Outcome) {
    case EntryOutcome::Overlapping:
        // Nothing of the archive can be trusted: the run ends there.
        Say(archive_ + ": " + name, MessageText(report.MessageId));
        Raise(kRefusedAsBomb);
        return;
    case EntryOutcome::WrongPassword:
        if (!traits.UnreadableAes() && !traits.StrongEncryption()) ++wrongPassword_;
        [[fallthrough]];
    default:
        ++failed_;
        int systemError = report.SystemError;
        if (report.Outcome == EntryOutcome::WriteFailed && systemError == 0 && report.MessageId == 0 && !testing_)
            systemError = WhyNoFile(report.Name);
        Say(name, FailureReason(report, traits, systemError));
        // A wrong password weighs once the run is over, by what else went well.
        if (report.Outcome != EntryOutcome::WrongPassword || traits.UnreadableAes() || traits.StrongEncryption())
            Raise(StatusOf(report.Outcome, traits));
    }
}

ReplaceAnswer ArchiveCommand::Decide(const std::string& fileName, std::uint32_t entryDosDate,
                                     const std::optional<platform::UtcTime>& modified) {
    std::string name = fileName;
    for (bool renamed = false;; renamed = true) {
        auto answer = [&](bool replace) { return ReplaceAnswer{replace, renamed && replace ? name : std::string()}; };
        // Freshening and updating keep a file that is as new as its entry.
        if (options_.refresh != Refresh::All && !EntryIsNewer(entryDosDate, modified, name)) {
            refusals_.push_back(Refusal::Quiet);
            return answer(false);
        }
        if (overwrite_ == Overwrite::Always) return answer(true);
        if (overwrite_ == Overwrite::Never) {
            refusals_.push_back(Refusal::Quiet);
            return answer(false);
        }
        if (!console_.ask) {
            refusals_.push_back(Refusal::Unasked);
            return answer(false);
        }
        EndLine();
        std::optional<ReplaceChoice> choice;
        while (!choice) {
            const auto typed = console_.ask("replace " + Shown(name) + "? " + kReplaceChoices, false);
            if (!typed) {
                // Nobody answers any more: keep this file and every other.
                overwrite_ = Overwrite::Never;
                choice = ReplaceChoice::None;
            } else {
                choice = ParseReplaceAnswer(*typed);
            }
        }
        switch (*choice) {
        case ReplaceChoice::All: overwrite_ = Overwrite::Always; [[fallthrough]];
        case ReplaceChoice::Yes: return answer(true);
        case ReplaceChoice::None: overwrite_ = Overwrite::Never; [[fallthrough]];
        case ReplaceChoice::No: refusals_.push_back(Refusal::Quiet); return answer(false);
        case ReplaceChoice::Rename: break;
        }
        const std::optional<std::string> typed = AskNewName();
        if (!typed) {
            refusals_.push_back(Refusal::Quiet);
            return answer(false);
        }
        name = *typed;
        if (!platform::FindFirstExists(name)) return ReplaceAnswer{true, name};
    }
}

std::optional<std::string> ArchiveCommand::AskNewName() {
    std::optional<std::string> typed;
    do {
        typed = console_.ask("new name: ", false);
    } while (typed && typed->empty());
    if (!typed) return std::nullopt;
    // Typed as the prompt shows names: relative to the current folder.
    return platform::FromHostPath(FsText(std::filesystem::absolute(FsPath(*typed)).lexically_normal()));
}

std::optional<std::string> ArchiveCommand::RenameClash(const std::string& name, const std::string& taken) {
    EndLine();
    // Replacing is no answer: the file there is the archive's own too.
    for (;;) {
        const auto typed = console_.ask(
            Shown(name) + " is where " + Printable(taken) + " of this archive was extracted: [r]ename, [n]o: ", false);
        const char answer = typed && !typed->empty() ? (*typed)[0] : '\0';
        if (!typed || answer == 'n' || answer == 'N') break;
        if (answer != 'r' && answer != 'R') continue;
        for (;;) {
            const std::optional<std::string> renamed = AskNewName();
            if (!renamed) break;
            if (!platform::FindFirstExists(*renamed)) return renamed;
            console_.err << "mxunzip: " << Shown(*renamed) << " exists: another name, please\n";
        }
        break;
    }
    refusals_.push_back(Refusal::Quiet);
    return std::nullopt;
}

void ArchiveCommand::TellClash(const std::string& name, const std::string& own, const std::string& taken) {
    // Left out, not replaced: the entry is counted with those that failed.
    ++failed_;
    if (!silent_)
        Say(Shown(name), Printable(own) + " not extracted: " + Printable(taken) +
                             ", an earlier entry of this archive, was extracted under the same name");
    Raise(kWarning);
}

void ArchiveCommand::TellRefused() {
    ++skipped_;
    if (refusals_.empty()) return;
    const Refusal refusal = refusals_.front();
    refusals_.pop_front();
    if (refusal == Refusal::Unasked) {
        if (!silent_)
            Say(Shown(current_), "exists, not replaced (nobody to ask: use -o to replace, -n to keep quietly)");
        Raise(kWarning);
    }
}

std::optional<std::string> ArchiveCommand::AskPassword(const std::string& name) {
    // Every entry before was told: this one's traits are first.
    if (!traits_.empty() && (traits_.front().UnreadableAes() || traits_.front().StrongEncryption()))
        return std::nullopt;
    EndLine();
    if (name == lastAsked_) console_.err << "mxunzip: " << Shown(name) << ": incorrect password\n";
    lastAsked_ = name;
    auto answer = console_.ask("[" + archive_ + "] " + Shown(name) + " password: ", true);
    if (!answer || answer->empty()) return std::nullopt;
    return answer;
}

void ArchiveCommand::Progress(std::uint8_t percent) {
    const int filled = percent / 5;
    console_.err << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
                 << std::string(static_cast<std::size_t>(20 - filled), ' ') << "] " << std::setw(3)
                 << static_cast<int>(percent) << "% " << Shown(current_).substr(0, 40) << "\x1b[K" << std::flush;
    lineOpen_ = true;
}

int ArchiveCommand::Extract(TUnZIP& z) {
    const bool pipe = options_.mode == Mode::Pipe;
    testing_ = options_.mode == Mode::Test;
    const std::string target =
        options_.targetFolder.empty()
            ? platform::CurrentFolder()
            // Relative to where the user stands: the component would take a
            // folder without a drive as one at the root of the current drive.
            : platform::FromHostPath(FsText(std::filesystem::absolute(FsPath(options_.targetFolder))));
    z.SetExtractDir(target);
    // A password is tried in the bytes each kind of system stores it in.
    TStringList passwords;
    for (const std::string& typed : options_.passwords)
        for (const std::string& form : platform::PasswordForms(typed))
            passwords.push_back(form);
    z.SetPasswords(passwords);
    z.TestOnly = testing_ || pipe;
    z.UseStoredDirs = !options_.junkPaths;
    // A file takes its name only once it checked good: an existing file, or a
    // link at its name, is replaced and never written through.
    z.ReplaceFiles = true;
    z.ProgressMode = byArchive;
    z.ProgressNotify = Five;

    const bool showProgress = console_.progressBar && !quiet_;
    const bool checkExisting =
        !z.TestOnly && (options_.overwrite != Overwrite::Always || options_.refresh != Refresh::All);
    // Names become what the user reads only where they are shown.
    auto onBegin = [&](const std::string& fn) { current_ = fn; };
    auto onOutcome = [&](const EntryReport& report) { Outcome(report); };

    int jobs = options_.jobs > 0 ? options_.jobs : DefaultJobs();
    if (pipe) jobs = 1; // the bytes go out in archive order
    // Every run goes through the workers, on one thread too: only they ask
    // as unzip asks, send bytes on, rename, and keep the system's reason for
    // a failed write. The component runs where they decline (it then tells
    // why the archive cannot be read).
    ParallelStart start = ParallelStart::Declined;
    {
        EntryEvents events;
        events.begin = onBegin;
        events.refused = [&](const std::string& fn) {
            current_ = fn;
            TellRefused();
        };
        events.outcome = onOutcome;
        if (showProgress) events.progress = [&](std::uint8_t percent) { Progress(percent); };
        events.replace = [&](const std::string& fn, std::uint32_t date, const std::optional<platform::UtcTime>& when) {
            return Decide(fn, date, when);
        };
        if (console_.ask) events.password = [&](const std::string& fn) { return AskPassword(fn); };
        // With -o or -n the user chose before any question: nobody is asked.
        if (console_.ask && options_.overwrite == Overwrite::Ask)
            events.clash = [&](const std::string& fn, const std::string& taken) { return RenameClash(fn, taken); };
        events.clashed = [&](const std::string& fn, const std::string& own, const std::string& taken) {
            TellClash(fn, own, taken);
        };
        ParallelSettings settings;
        settings.jobs = jobs;
        settings.checkExisting = checkExisting;
        settings.onlyExisting = options_.refresh == Refresh::Freshen && !z.TestOnly;
        settings.interactive = static_cast<bool>(console_.ask);
        settings.hostLanding = true;
        settings.linksAsFiles = options_.linksAsFiles;
        if (pipe)
            settings.pipe = [&](const std::uint8_t* data, std::size_t count) {
                console_.out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(count));
            };
        std::function<std::string(const std::string&)> nameOf;
        if (options_.lowerCase) nameOf = LowerIfCapitalsOnly;
        start = ExtractInParallel(z, settings, events, nameOf);
        // What its look at the directory kept is heard again by the component.
        if (start == ParallelStart::Declined) traits_.clear();
    }
    if (start == ParallelStart::Declined) {
        // Entries and the archive are told through their outcomes; the
        // component asks nothing here (nobody to ask).
        z.OnBegin = [&](TZipCommon*, const std::string& fn, std::int32_t, bool&) { onBegin(fn); };
        z.OnOutcome = [&](const EntryReport& report) {
            if (report.Outcome == EntryOutcome::SkippedByOwner) TellRefused();
            onOutcome(report);
        };
        if (checkExisting)
            z.OnFileExists = [&](TZipCommon*, const std::string& fn, TDateTime, bool& accept) {
                current_ = fn;
                accept = Decide(fn, 0, std::nullopt).replace;
            };
        if (showProgress) z.OnProgress = [&](TZipCommon*, std::uint8_t percent) { Progress(percent); };
        z.ExtractFiles();
    }
    EndLine();
    if (wrongPassword_ > 0) Raise(succeeded_ > 0 ? kWarning : kWrongPassword);
    // Nothing at all could be read of a directory that says it holds entries.
    if (missing_ && z.DirectoryEntries == 0) Raise(kArchiveUnreadable);
    // Nothing of such an archive can be trusted, a count of it neither.
    if (quiet_ || status_ == kArchiveUnreadable || status_ == kRefusedAsBomb) return status_;
    if (z.DirectoryEntries == 0 && failed_ == 0 && status_ == kAllWell)
        console_.out << "mxunzip: " << archive_ << ": the archive is empty, nothing to do\n";
    if (testing_)
        console_.out << Plural(succeeded_, "entry", "entries") << " tested OK, " << failed_ << " failed\n";
    else
        console_.out << Plural(succeeded_, "file", "files") << " extracted, " << failed_ << " failed, " << skipped_
                     << " skipped\n";
    return status_;
}

} // namespace

int RunUnzipCommand(const Options& options, Console& console) {
    const ArchiveNames archives = FindArchives(options.archive);
    if (archives.paths.empty()) {
        console.err << "mxunzip: " << archives.missing << '\n';
        return kArchiveNotFound;
    }
    CommandSelection selection(options.fileSpecs, options.excludes, HostPatternRules(options.ignoreCase));
    int status = kAllWell;
    for (std::size_t i = 0; i < archives.paths.size(); ++i) {
        if (i > 0 && options.quiet == 0 && options.mode != Mode::Pipe) console.out << '\n';
        selection.Restart();
        status = Gravest(status, ArchiveCommand(options, console, selection, archives.paths[i]).Run());
    }
    return status;
}

} // namespace mx::unzip
