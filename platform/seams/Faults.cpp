#include "platform/Faults.h"

#include <array>
#include <atomic>
#include <mutex>

namespace mx::platform {

namespace {
struct Plan {
    int callsBefore = 0; // calls that still succeed before the first failure
    int failures = 0;    // 0: nothing planned
    int errorCode = 0;
};
std::array<Plan, static_cast<std::size_t>(FaultOp::kCount)>& Plans() {
    static std::array<Plan, static_cast<std::size_t>(FaultOp::kCount)> plans{};
    return plans;
}
// Files are opened, written and closed on several threads when entries are
// written in parallel.
std::mutex& PlansLock() {
    static std::mutex lock;
    return lock;
}
} // namespace

void PlanFault(FaultOp op, int nth, int errorCode, int times) {
    std::lock_guard<std::mutex> hold(PlansLock());
    Plans()[static_cast<std::size_t>(op)] = {nth - 1, times, errorCode};
}

void ClearFaults() {
    std::lock_guard<std::mutex> hold(PlansLock());
    Plans() = {};
}

int TakeFault(FaultOp op) {
    std::lock_guard<std::mutex> hold(PlansLock());
    Plan& plan = Plans()[static_cast<std::size_t>(op)];
    if (plan.failures == 0) return 0;
    if (plan.callsBefore > 0) {
        --plan.callsBefore;
        return 0;
    }
    --plan.failures;
    return plan.errorCode;
}

namespace {
std::atomic<int> openFiles{0};
}

int OpenFileCount() { return openFiles; }
void CountFileOpened() { ++openFiles; }
void CountFileClosed() { --openFiles; }

} // namespace mx::platform
