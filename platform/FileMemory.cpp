// The parts of File shared by both back ends: moving, and files that are bytes
// in memory.
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/Faults.h"
#include "platform/File.h"

namespace mx::platform {

File::File(File&& other) noexcept { MoveFrom(other); }

// Self-assignment is skipped, because closing first would close the very handle MoveFrom is about
// to take.
File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Close();
        MoveFrom(other);
    }
    return *this;
}

void File::MoveFrom(File& other) noexcept {
    // The source is left closed, with no read-ahead and no memory bytes, so its destructor finds
    // nothing to do; position_ and aheadStart_ are only copied, since they count only alongside a
    // handle or a read-ahead.
    handle_ = std::exchange(other.handle_, kClosed);
    position_ = other.position_;
    aheadStart_ = other.aheadStart_;
    aheadSize_ = std::exchange(other.aheadSize_, 0);
    ahead_ = std::move(other.ahead_);
    memory_ = std::exchange(other.memory_, nullptr);
    memorySize_ = std::exchange(other.memorySize_, 0);
}

int File::OpenMemory(const void* data, std::size_t size) {
    Close();
    // Counted like a system open, so the test seams' count of open files includes memory files.
    handle_ = kInMemory;
    CountFileOpened();
    memory_ = static_cast<const char*>(data);
    memorySize_ = size;
    position_ = 0;
    // Read-ahead left from an earlier file is dropped, so no read returns its bytes.
    aheadSize_ = 0;
    return 0;
}

int File::ReadMemory(void* buffer, std::size_t count, std::size_t& got) {
    const auto size = static_cast<std::int64_t>(memorySize_);
    // A read stops at the end: with 10 bytes at position 8, asking for 5 gives 2; at or past the
    // end it gives 0, which is not an error.
    got = position_ >= size ? 0 : std::min(count, static_cast<std::size_t>(size - position_));
    if (got > 0) std::memcpy(buffer, memory_ + position_, got);
    position_ += static_cast<std::int64_t>(got);
    return 0;
}

} // namespace mx::platform
