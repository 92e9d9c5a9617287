#pragma once
// How a front end runs the decode step on threads of its own: one bench per
// thread, holding what the step needs beside the plan (an archive handle of
// its own, the decoders' buffers and counters, an output file), fixed in
// size and used for one entry after another. The bench reaches no component
// and no process-wide state, so benches run side by side; the caller's
// EntryOutput decides how bytes reach the file.
#include <memory>
#include <string>

#include "archive/EntryPipeline.h"

namespace mx::archive {

class EntryWorkbench {
public:
    // replaceWhole: see DecodeStation::ReplaceWhole.
    EntryWorkbench(EntryOutput& sink, bool replaceWhole);
    ~EntryWorkbench();
    EntryWorkbench(const EntryWorkbench&) = delete;
    EntryWorkbench& operator=(const EntryWorkbench&) = delete;

    // False when the archive cannot be opened for this bench.
    bool Open(const std::string& archivePath);
    // Runs the decode step for plan. packed: the entry's packed bytes, read
    // along by the caller (the plan's DataPosition then counts from their
    // start), or nullptr to read them from the archive. What the decoders
    // tell is the result's reason.
    EntryResult Run(const EntryPlan& plan, const std::string* packed);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// What an EntryOutput raises when the file took fewer bytes than it was given.
[[noreturn]] void RaiseShortWrite();

} // namespace mx::archive
