#include "archive/KelTimer.h"

#include "platform/SystemInfo.h"

namespace mx::archive {

void TkelTimer::Start() {
    Elapsed = 0.0f;
    StartTick = platform::TickCount();
}

void TkelTimer::Stop() {
    StopTick = platform::TickCount();
    // The difference taken as signed keeps a tick-count wrap between the two
    // readings from turning into a huge elapsed time.
    Elapsed = static_cast<float>(static_cast<std::int32_t>(StopTick - StartTick) / 1000.0);
}

} // namespace mx::archive
