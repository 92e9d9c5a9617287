/*
 * Collects journal lines in one process-wide list under a mutex so several threads can append at
 * once. TakeJournal hands back every line gathered so far and leaves the list empty, so each line
 * is returned once.
 */
#include "platform/Journal.h"

#include <mutex>
#include <utility>

namespace mx::platform {

namespace {
struct JournalStore {
    std::mutex lock;
    std::vector<std::string> lines;
};

JournalStore& Store() {
    static JournalStore store;
    return store;
}
} // namespace

void JournalAppend(std::string line) {
    std::lock_guard guard(Store().lock);
    Store().lines.push_back(std::move(line));
}

std::vector<std::string> TakeJournal() {
    std::lock_guard guard(Store().lock);
    return std::exchange(Store().lines, {});
}

} // namespace mx::platform
