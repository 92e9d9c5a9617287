#pragma once
// The part of an entry that a worker thread does: the shared decode step on
// the worker's own archive handle, buffers and output file. Everything that
// depends on the entries before it is in the plan, so jobs run in any order;
// a job touches no component and no process-wide state.
#include <cstdint>
#include <string>

#include "archive/EntryWorkbench.h"
#include "mxunzip/WriteBehind.h"

namespace mx::unzip {

struct EntryJob {
    archive::EntryPlan plan; // its DataPosition is 0 for packed bytes read along
    // A small entry's packed bytes, read by the calling thread with the local
    // header (one read for many entries) instead of by the worker.
    bool inMemory = false;
    std::string packedBytes;
};

// Entries with fewer packed bytes than this are read with their local header.
inline constexpr std::int32_t kReadAlongLimit = 4096;
// Entries of at least this size (as the directory gives it) are written by a
// thread of their own while the worker decodes on.
inline constexpr std::int32_t kWriteBehindFrom = 1024 * 1024;

// One worker's decoder: the component's bench, writing large entries behind.
class EntryDecoder {
public:
    // replaceWhole: files take their names only once they checked good.
    explicit EntryDecoder(bool replaceWhole) : bench_(sink_, replaceWhole) {}

    // False when the archive cannot be opened for this worker.
    bool Open(const std::string& archivePath) { return bench_.Open(archivePath); }

    archive::EntryResult Run(const EntryJob& job) {
        return bench_.Run(job.plan, job.inMemory ? &job.packedBytes : nullptr);
    }

private:
    // Writes straight to the output file, or, for a large entry, hands the
    // bytes to the writer thread.
    class Output : public archive::EntryOutput {
    public:
        void Begin(platform::File* target, const archive::EntryPlan& plan) override;
        bool Write(const std::uint8_t* data, std::int32_t& count) override;
        void Finish() override;
        bool Settle() override;

    private:
        WriteBehind behind_;
        bool writingBehind_ = false;
    };

    Output sink_;
    archive::EntryWorkbench bench_;
};

} // namespace mx::unzip
