#include "mxunzip/UnzipCommand.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <thread>
#include <vector>

#include "archive/Messages.h"
#include "archive/UnZIP.h"
#include "archive/ZipListing.h"
#include "mxunzip/ParallelExtract.h"
#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "platform/HostPaths.h"

namespace mx::unzip {

using namespace mx::archive;

namespace {

std::string MethodName(std::uint16_t method) {
    switch (method) {
    case 0: return "Stored";
    case 1: return "Shrunk";
    case 2:
    case 3:
    case 4:
    case 5: return "Reduce" + std::to_string(method - 1);
    case 6: return "Implode";
    case 8: return "Deflate";
    default: return "M" + std::to_string(method);
    }
}

std::string DosDateText(std::uint32_t dos) {
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u", (dos >> 25) + 1980, (dos >> 21) & 0x0F,
                  (dos >> 16) & 0x1F, (dos >> 11) & 0x1F, (dos >> 5) & 0x3F);
    return text;
}

// Why an entry failed, where the component gave no message of its own.
std::string OutcomeText(EntryOutcome outcome) {
    switch (outcome) {
    case EntryOutcome::CrcMismatch: return MessageText(msgCrcCheckFailed);
    case EntryOutcome::WrongPassword: return "no password given fits";
    case EntryOutcome::UnsupportedMethod: return MessageText(msgUnsupportedMethod);
    case EntryOutcome::DamagedData: return MessageText(msgBadBlock);
    case EntryOutcome::WriteFailed: return "cannot create or write the file";
    case EntryOutcome::MalformedHeader: return MessageText(msgInconsistentLocalHeader);
    case EntryOutcome::BeyondLimits: return MessageText(msgBeyondLimits);
    case EntryOutcome::ArchiveUnreadable: return "the archive could not be read";
    default: return "failed";
    }
}

int DefaultJobs() {
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp<unsigned>(cores, 1, static_cast<unsigned>(kMaxJobs)));
}

// Lists as -t tests: an archive is named as the user gave it, and a directory
// that holds fewer entries than its end record counts is told and ends with
// -t's status (nothing read at all: the archive cannot be read).
int List(TUnZIP& z, const std::string& archiveName, Console& console) {
    const ZipListing listing = ListZipEntries(z);
    if (listing.Failure != 0) {
        console.err << "mxunzip: " << archiveName << ": " << MessageText(listing.Failure) << '\n';
        return kArchiveUnreadable;
    }
    const bool incomplete = listing.Read.Missing != 0;
    if (incomplete) console.err << "mxunzip: " << archiveName << ": " << MessageText(msgDirectoryIncomplete) << '\n';
    if (incomplete && listing.Read.Walked == 0) return kArchiveUnreadable;
    const std::vector<ListedEntry>& entries = listing.Entries;
    std::ostream& out = console.out;
    out << "    Length     Packed  Method    Date       Time   Name\n";
    out << "----------  ---------  --------  ---------- -----  ----\n";
    std::uint64_t totalLength = 0, totalPacked = 0;
    for (const ListedEntry& listed : entries) {
        const ArchiveEntry& e = listed.Entry;
        out << std::setw(10) << e.UnpackedSize << "  " << std::setw(9) << e.PackedSize << "  " << std::left
            << std::setw(8) << MethodName(e.Method()) << std::right << "  " << DosDateText(e.DosDateTime()) << "  "
            << (e.Encrypted() ? "*" : "") << listed.Name << '\n';
        totalLength += e.UnpackedSize;
        totalPacked += e.PackedSize;
    }
    out << "----------  ---------\n";
    out << std::setw(10) << totalLength << "  " << std::setw(9) << totalPacked << "  " << entries.size()
        << (entries.size() == 1 ? " entry" : " entries") << "  (* encrypted)\n";
    return incomplete ? kSomeEntryFailed : kAllWell;
}

} // namespace

int RunUnzipCommand(const Options& options, Console& console) {
    TUnZIP z;
    // Self-extractors may carry long comments or padding after the end record:
    // search the whole tail the component allows.
    z.SetZipCmntBufSize(32767);
    try {
        z.SetArchiveFile(platform::FromHostPath(options.archive));
    } catch (const Exception& e) {
        // Recognising the archive reads it; a failure there (a read or close
        // the system refuses) leaves nothing to run.
        console.err << "mxunzip: " << options.archive << ": " << e.Message() << '\n';
        return kArchiveUnreadable;
    }
    TStringList specs(options.fileSpecs.begin(), options.fileSpecs.end());
    // Every entry, unless the user names some: the component's "*.*" (the
    // wizard's) passes over names ending in ".", which would then vanish
    // uncounted. "*" matches every name.
    if (specs.empty()) specs.push_back("*");
    z.SetFileSpec(specs);
    if (options.mode == Mode::List) return List(z, options.archive, console);

    std::string target = options.targetFolder.empty()
                             ? platform::CurrentFolder()
                             // Relative to where the user stands: the component would take a
                             // folder without a drive as one at the root of the current drive.
                             : platform::FromHostPath(std::filesystem::absolute(options.targetFolder).string());
    z.SetExtractDir(target);
    z.SetPasswords(TStringList(options.passwords.begin(), options.passwords.end()));
    z.TestOnly = options.mode == Mode::Test;
    // A file takes its name only once it checked good: an existing file, or a
    // link at its name, is replaced and never written through.
    z.ReplaceFiles = true;
    z.ProgressMode = byArchive;
    z.ProgressNotify = Five;

    // An end record may claim up to 2^64 - 1 entries, and each the directory
    // could not give counts as failed: 64 bits hold every count, and the sum
    // too, as the other failures are of entries the directory gave.
    std::uint64_t failed = 0, succeeded = 0, skipped = 0;
    bool unreadable = false;
    bool overlapping = false; // refused as a zip bomb
    bool missing = false;     // entries the directory should hold could not be read
    std::string current;
    bool lineOpen = false; // a progress line waits to be finished
    auto endLine = [&] {
        if (lineOpen) console.err << '\n';
        lineOpen = false;
    };
    auto shortName = [&](const std::string& fn) {
        return fn.rfind(z.ExtractDir(), 0) == 0 ? fn.substr(z.ExtractDir().size()) : fn;
    };
    auto say = [&](const std::string& where, const std::string& text) {
        endLine();
        console.err << "mxunzip: " << where << ": " << text << '\n';
    };

    auto onBegin = [&](const std::string& fn) { current = shortName(fn); };
    // Each entry's outcome, once, with its reason: what is printed and counted.
    auto onOutcome = [&](const EntryReport& report) {
        const std::string reason = report.MessageId != 0 ? MessageText(report.MessageId) : OutcomeText(report.Outcome);
        switch (report.Outcome) {
        case EntryOutcome::Extracted: ++succeeded; return;
        case EntryOutcome::SkippedByOwner: return;
        case EntryOutcome::ArchiveUnreadable:
        case EntryOutcome::Overlapping:
            // Nothing of the archive can be trusted: the run ends as one over
            // an archive that cannot be read.
            unreadable = true;
            overlapping = overlapping || report.Outcome == EntryOutcome::Overlapping;
            say(report.Outcome == EntryOutcome::Overlapping ? options.archive + ": " + shortName(report.Name)
                                                            : options.archive,
                reason);
            return;
        case EntryOutcome::MissingEntries:
            // Each entry the directory could not give counts as failed. The
            // count is the directory's unsigned one in a signed field: read
            // back as unsigned, it is whole whatever the end record claimed.
            failed += static_cast<std::uint64_t>(report.Count);
            missing = true;
            say(options.archive, reason);
            return;
        default: ++failed; say(shortName(report.Name), reason);
        }
    };
    // Whether an existing file is replaced.
    auto onExists = [&](const std::string& fn) {
        if (options.overwrite == Overwrite::Never) {
            ++skipped;
            return false;
        }
        endLine();
        auto answer = console.ask ? console.ask("replace " + shortName(fn) + "? [y]es, [n]o: ", false) : std::nullopt;
        bool accept = answer && !answer->empty() && (answer->front() == 'y' || answer->front() == 'Y');
        if (!answer) console.err << "mxunzip: " << shortName(fn) << ": exists, not replaced (use -o or -n)\n";
        if (!accept) ++skipped;
        return accept;
    };
    auto onProgress = [&](std::uint8_t percent) {
        int filled = percent / 5;
        console.err << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
                    << std::string(static_cast<std::size_t>(20 - filled), ' ') << "] " << std::setw(3)
                    << static_cast<int>(percent) << "% " << current.substr(0, 40) << "\x1b[K" << std::flush;
        lineOpen = true;
    };
    const bool showProgress = console.progressBar && !options.quiet;

    const int jobs = options.jobs > 0 ? options.jobs : DefaultJobs();
    // Questions on a terminal about existing files need the entries one at a time.
    const bool parallel = jobs > 1 && !(console.ask && options.overwrite == Overwrite::Ask);
    ParallelStart start = ParallelStart::Declined;
    if (parallel) {
        EntryEvents events{onBegin, [&](const std::string& fn) { onExists(fn); }, onOutcome, {}};
        if (showProgress) events.progress = onProgress;
        ParallelSettings settings{jobs, options.overwrite != Overwrite::Always, console.ask != nullptr};
        start = ExtractInParallel(z, settings, events);
    }
    if (start == ParallelStart::Declined) {
        // Entries and the archive are told through their outcomes; the one
        // message that is no outcome answers a password typed at the prompt.
        z.OnError = [&](TZipCommon*, const std::string&, const std::string&, const std::string&, std::int32_t code) {
            if (code == msgInvalidPassword) say(current, MessageText(code));
        };
        z.OnBegin = [&](TZipCommon*, const std::string& fn, std::int32_t, bool&) { onBegin(fn); };
        z.OnOutcome = onOutcome;
        // With -o nobody needs to hear of existing files, and the component then
        // does not look for them.
        if (options.overwrite != Overwrite::Always)
            z.OnFileExists = [&](TZipCommon*, const std::string& fn, TDateTime, bool& accept) {
                accept = onExists(fn);
            };
        if (console.ask) {
            z.OnGetPassword = [&](TZipCommon*, const std::string& fn, std::string& password, bool& tryAgain) {
                endLine();
                auto answer = console.ask("password for " + shortName(fn) + ": ", true);
                if (!answer || answer->empty()) {
                    tryAgain = false;
                    return;
                }
                password = *answer;
            };
        }
        if (showProgress) z.OnProgress = [&](TZipCommon*, std::uint8_t percent) { onProgress(percent); };
        z.ExtractFiles();
    }
    endLine();
    // Nothing at all could be read of a directory that says it holds entries.
    if (missing && z.DirectoryEntries == 0) unreadable = true;
    if (overlapping) return kRefusedAsBomb;
    if (unreadable) return kArchiveUnreadable;
    if (!options.quiet && z.DirectoryEntries == 0 && failed == 0)
        console.out << "mxunzip: " << options.archive << ": the archive is empty, nothing to do\n";
    if (!options.quiet) {
        if (z.TestOnly)
            console.out << succeeded << " entries tested OK, " << failed << " failed\n";
        else
            console.out << succeeded << " files extracted, " << failed << " failed, " << skipped << " skipped\n";
    }
    return failed > 0 ? kSomeEntryFailed : kAllWell;
}

} // namespace mx::unzip
