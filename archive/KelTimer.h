#pragma once
// The run timer, on the system's millisecond tick count.
#include <cstdint>

namespace mx::archive {

class TkelTimer {
public:
    std::uint32_t StartTick = 0;
    std::uint32_t StopTick = 0;
    float Elapsed = 0.0f; // seconds

    void Start();
    void Stop();
};

} // namespace mx::archive
