#pragma once
// What all components of the process share. One run at a time is the rule: the
// decoders' output writer and the active component are one
// each for the whole process, and SfxOffset is what the last detection of an
// executable left.
#include <atomic>
#include <cstdint>
#include <functional>

#include "archive/ArcTypes.h"

namespace mx::archive {

class TUnBase;

struct SharedState {
    TUnBase* ActiveComponent = nullptr;
    TUnBase* WriteOutput = nullptr; // the instance whose writer the decoders call
    TSetDate SetDateCopy = sdOrigDate;
    std::int32_t SfxOffset = 0;
    // The one guard of "one run at a time": taken with an exchange, so a second
    // run, from a handler or from another thread, is refused and never shares
    // the first one's state.
    std::atomic<bool> RunInProgress{false};
};

SharedState& Shared();

} // namespace mx::archive
