#pragma once
// Root of the component classes: the cancel flag, the run timer and the counters
// that the driver and the decoders share.
#include <cstdint>

#include "archive/Events.h"
#include "archive/KelTimer.h"
#include "archive/decoders/DecodeRun.h"

namespace mx::archive {

class TAwkMain {
public:
    TAwkMain();
    virtual ~TAwkMain();
    TAwkMain(const TAwkMain&) = delete;
    TAwkMain& operator=(const TAwkMain&) = delete;

    // The counters the decoders count down and watch; the names below are the
    // component's own view of them.
    RunCounters Counters;
    bool& CancelRequested = Counters.CancelRequested;
    TkelTimer Timer;
    std::uint8_t NotifyPercent = 0;                     // progress granularity in percent
    std::int32_t RecNum = 0;                            // entries begun in the current run
    std::int32_t& PackedLeft = Counters.PackedLeft;     // packed bytes of the current entry still to read
    std::int32_t& ProgressStep = Counters.ProgressStep; // packed bytes in one progress step

    // Set by the owner: lets the application process its pending window messages.
    TMessagePump ProcessMessages;

    // Sets the cancel flag, then yields to the owner's message loop.
    void RequestCancel(bool value);
    void PumpMessages() const;
};

} // namespace mx::archive
