#pragma once
// Extraction and testing with entries decoded on several threads, printing
// what a run of the component on one thread prints.
//
// The thread that calls selects the entries as the component does, then
// plans each in archive order with the component's planner (local header,
// output name, existing-file rule, password: the steps whose answers depend
// on the entries before) and hands the plan to a worker, which runs the
// component's decode step (decode, check, write, date, close). Each entry's messages are
// kept until every entry before it has been told, so the user hears them in
// archive order. At most 2 x jobs entries are in flight; an entry whose name
// could reach a file or folder of one still in flight waits for it first.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "archive/EntryOutcome.h"
#include "archive/UnZIP.h"
#include "mxunzip/EntryJob.h"
#include "platform/UtcTime.h"

namespace mx::unzip {

// What the front end answers when a file stands at an entry's name.
struct ReplaceAnswer {
    bool replace = false;
    std::string newName; // where set: the entry is written there instead (replacing what stands there)
};

// The front end's side of a parallel run, called on the thread that runs it.
// begin, refused and outcome are told for each entry in archive order;
// replace and password are asked while the entry is planned (once every
// entry before it has been told, where the settings say someone is asked).
struct EntryEvents {
    std::function<void(const std::string& fn)> begin;   // as OnBegin
    std::function<void(const std::string& fn)> refused; // an existing file kept
    std::function<void(const archive::EntryReport& report)> outcome;
    std::function<void(std::uint8_t percent)> progress; // may be empty
    // Whether to replace the file at fn; empty: never. modified: the entry's
    // time as a moment, where a time field gives one.
    std::function<ReplaceAnswer(const std::string& fn, std::uint32_t entryDosDate,
                                const std::optional<platform::UtcTime>& modified)>
        replace;
    // fn is the name an entry of other stored name (taken) was extracted
    // under in this run: the new name to write it under; nothing: it is
    // left out (refused as the user chose). Empty: nobody is asked.
    std::function<std::optional<std::string>(const std::string& fn, const std::string& taken)> clash;
    // The entry (stored as own) was left out for that, with nobody asked.
    std::function<void(const std::string& fn, const std::string& own, const std::string& taken)> clashed;
    // A password to try for fn; nothing: stop asking. Empty: nobody is asked.
    std::function<std::optional<std::string>(const std::string& fn)> password;
};

struct ParallelSettings {
    int jobs = 2;
    // Existing files are looked for (and replace asked about them).
    bool checkExisting = false;
    // Only entries whose file exists are written (freshen).
    bool onlyExisting = false;
    // replace and password ask someone: the entries before are told first.
    bool interactive = false;
    // Where a test run's bytes go, in archive order (the run then uses one
    // worker); empty: nowhere.
    PipeOutput pipe;
    // Files land as their owners' systems described them, where the host
    // keeps it: Unix modes, symbolic links, the time fields, folders dated
    // (archive/HostLanding.h). Off: as the component lands them.
    bool hostLanding = false;
    // A link the run refuses is written as a file of its target's text.
    bool linksAsFiles = false;
};

enum class ParallelStart {
    Ran,      // the run took place; the events told everything
    Declined, // nothing was done or told: run the component instead
};

// z: set up as for a run (archive, FileSpec or ChooseEntry, ExtractDir,
// Passwords, TestOnly, UseStoredDirs); the call uses it on this thread only,
// to compose names and read settings, and sets its DirectoryEntries. The run
// is declined where it could not even begin (the component then tells why).
// Names are placed below the target by mxunzip's own rule (OutputPaths.h);
// nameOf, where set, turns each decoded stored name first (-L).
ParallelStart ExtractInParallel(archive::TUnZIP& z, const ParallelSettings& settings, const EntryEvents& events,
                                const std::function<std::string(const std::string&)>& nameOf = {});

} // namespace mx::unzip
