#pragma once
// What a decoder shares with whoever runs it: the run state it counts down and
// watches, the entry it decodes, and the sink its output goes to. A decoder
// knows nothing else of its caller, so it can run on bytes in memory with no
// component at all.
#include <cstdint>
#include <functional>

namespace mx::archive {

// The counters of a run. The owner may read them in a progress report and may
// set CancelRequested there; the decoder sees the change at its next byte.
struct RunCounters {
    std::int32_t PackedLeft = 0;   // packed bytes of the current entry still to read
    std::int32_t ArchiveLeft = 0;  // packed bytes of the run still to read (wraps past 2 GB)
    std::int32_t ProgressStep = 0; // packed bytes in one progress step
    bool CancelRequested = false;
};

// How progress is reported, fixed for an entry when it starts.
struct ProgressPlan {
    bool ByFile = false;            // steps of the entry, else of the whole run
    std::uint8_t NotifyPercent = 0; // progress granularity in percent
    std::int32_t TotalPacked = 0;   // the run's packed bytes, for run-wide reports
    std::function<void(std::uint8_t)> Report;
};

// The entry in hand, as far as a decoder needs it.
struct DecodeParams {
    std::uint32_t Method = 0;
    std::uint16_t Flags = 0;     // bit 0: encrypted; bits 1 and 2: the Explode variant
    std::int32_t PackedSize = 0; // without the encryption header
    std::int32_t UnpackedSize = 0;
};

// Where decoded bytes go. Sets count to the bytes taken and tells whether all
// were; may raise the file layer's exception.
class OutputSink {
public:
    virtual ~OutputSink() = default;
    virtual bool Write(const std::uint8_t* data, std::int32_t& count) = 0;
};

// Takes every byte and keeps none: for runs that only check what they decode.
class DiscardSink : public OutputSink {
public:
    bool Write(const std::uint8_t*, std::int32_t&) override { return true; }
};

} // namespace mx::archive
