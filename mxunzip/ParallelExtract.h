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
#include <string>

#include "archive/EntryOutcome.h"
#include "archive/UnZIP.h"

namespace mx::unzip {

// The front end's side of a parallel run, called on the thread that runs it,
// for each entry in archive order.
struct EntryEvents {
    std::function<void(const std::string& fn)> begin;   // as OnBegin
    std::function<void(const std::string& fn)> refused; // as OnFileExists, which declined
    std::function<void(const archive::EntryReport& report)> outcome;
    std::function<void(std::uint8_t percent)> progress; // may be empty
};

struct ParallelSettings {
    int jobs = 2;
    // An existing file is not replaced (and the front end hears of it).
    bool refuseExisting = false;
    // Someone could be asked for a password: encrypted entries then go the
    // component's way, on one thread.
    bool declineEncrypted = false;
};

enum class ParallelStart {
    Ran,      // the run took place; the events told everything
    Declined, // nothing was done or told: run the component instead
};

// z: set up as for a run (archive, FileSpec, ExtractDir, Passwords, TestOnly);
// the call uses it on this thread only, to compose names and read settings,
// and sets its DirectoryEntries. The run is declined where it could not even
// begin (the component then tells why) or where it would need an answer.
ParallelStart ExtractInParallel(archive::TUnZIP& z, const ParallelSettings& settings, const EntryEvents& events);

} // namespace mx::unzip
