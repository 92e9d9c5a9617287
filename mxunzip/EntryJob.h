#pragma once
// The part of an entry that a worker thread does: the shared decode step on
// the worker's own archive handle, buffers and output file. Everything that
// depends on the entries before it is in the plan, so jobs run in any order;
// a job touches no component and no process-wide state.
#include <atomic>
#include <cstdint>
#include <functional>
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

// Where the bytes of a test run go besides the CRC: standard output for -p.
using PipeOutput = std::function<void(const std::uint8_t* data, std::size_t count)>;

// One worker's decoder: the component's bench, writing large entries behind.
class EntryDecoder {
public:
    // replaceWhole: files take their names only once they checked good.
    // pipe: where a test run's bytes go (may be empty).
    explicit EntryDecoder(bool replaceWhole, PipeOutput pipe = {})
        : sink_(std::move(pipe)), bench_(sink_, replaceWhole) {}

    // False when the archive cannot be opened for this worker.
    bool Open(const std::string& archivePath) { return bench_.Open(archivePath); }
    // Adds every byte decoded to counter (read by another thread for progress).
    void CountInto(std::atomic<std::uint64_t>& counter) { sink_.CountInto(counter); }

    // A failed write is the entry's failure, whatever its CRC says: the bytes
    // are not where they belong.
    archive::EntryResult Run(const EntryJob& job);

private:
    // Writes straight to the output file, or, for a large entry, hands the
    // bytes to the writer thread.
    class Output : public archive::EntryOutput {
    public:
        explicit Output(PipeOutput pipe) : pipe_(std::move(pipe)) {}
        void Begin(platform::File* target, const archive::EntryPlan& plan) override;
        bool Write(const std::uint8_t* data, std::int32_t& count) override;
        void Finish() override;
        bool Settle() override;
        // Whether a write failed where the decoder could not see it (the
        // writer thread's, after its last look), and the file layer's code of
        // the entry's failed write (0: none, or a short write).
        bool FailedUnseen() const { return failedUnseen_; }
        int SystemError() const { return systemError_; }
        void CountInto(std::atomic<std::uint64_t>& counter) { counted_ = &counter; }

    private:
        WriteBehind behind_;
        bool writingBehind_ = false;
        platform::File* target_ = nullptr;
        PipeOutput pipe_;
        bool failedUnseen_ = false;
        int systemError_ = 0;
        std::atomic<std::uint64_t>* counted_ = nullptr;
    };

    Output sink_;
    archive::EntryWorkbench bench_;
};

} // namespace mx::unzip
