#pragma once
// What all components of the process share. One run at a time is the rule: the
// decoders' output writer and the active component are one
// each for the whole process, and SfxOffset is what the last detection of an
// executable left.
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
    bool RunInProgress = false;
};

SharedState& Shared();

} // namespace mx::archive
