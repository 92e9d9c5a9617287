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
    // Packed bytes of the current entry still to read, up to 2^31 - 1: an
    // entry larger than that keeps the rest in its DecoderIO until they fit.
    std::int32_t PackedLeft = 0;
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
    // Where the run counts past 32 bits (large entries), its packed bytes and
    // those of the entries before this one: run-wide percentages come from
    // them, as TotalPacked and ArchiveLeft wrap past 2 GB. 0: they do not.
    std::int64_t WideTotal = 0;
    std::int64_t WideBefore = 0;
};

// The entry in hand, as far as a decoder needs it.
struct DecodeParams {
    std::uint32_t Method = 0;
    std::uint16_t Flags = 0;     // bit 0: encrypted; bits 1 and 2: the Explode variant
    std::int64_t PackedSize = 0; // without the encryption header
    // Negative where a run that counts in 32 bits wrapped a classic size past
    // 2 GB: the declared size is then that count taken as unsigned.
    std::int64_t UnpackedSize = 0;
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
