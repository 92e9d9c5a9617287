/*
 * Keeps a fixed table of slots that the interrupt handler walks without locks, removing each file
 * marked held. RemovalSlot claims a free slot by atomic compare-exchange, marks a file with Hold,
 * clears it with Let, and frees the slot when destroyed.
 */
#include "platform/Interrupts.h"

#include <atomic>
#include <cstring>

namespace mx::platform {

namespace {

constexpr int kSlots = 264; // every decoding thread mxunzip may run, and the caller
constexpr std::size_t kLongestName = 4096;

struct Slot {
    std::atomic<bool> taken{false};
    std::atomic<bool> holding{false};
    char name[kLongestName];
};

Slot gSlots[kSlots];

} // namespace

RemovalSlot::RemovalSlot() {
    for (int i = 0; i < kSlots; ++i) {
        bool free = false;
        if (gSlots[i].taken.compare_exchange_strong(free, true)) {
            index_ = i;
            return;
        }
    }
}

RemovalSlot::~RemovalSlot() {
    if (index_ < 0) return;
    Let();
    gSlots[index_].taken.store(false);
}

void RemovalSlot::Hold(const std::string& path) {
    if (index_ < 0) return;
    Slot& slot = gSlots[index_];
    // The flag is cleared before the name is overwritten and set again only after the copy, so the
    // handler never reads a half-written name; an empty or too-long name leaves nothing held.
    slot.holding.store(false, std::memory_order_release);
    const std::string name = interrupts::RemovalName(path);
    if (name.empty() || name.size() >= kLongestName) return;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.holding.store(true, std::memory_order_release);
}

void RemovalSlot::Let() {
    if (index_ >= 0) gSlots[index_].holding.store(false, std::memory_order_release);
}

void interrupts::RemoveHeldFiles() {
    for (Slot& slot : gSlots)
        if (slot.holding.load(std::memory_order_acquire)) interrupts::RemoveNow(slot.name);
}

} // namespace mx::platform
