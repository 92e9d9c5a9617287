/*
 * Runs file writes on a worker thread, overlapping the decoding thread's copying: the two share a
 * ring of kBlocks blocks under one mutex. The decoding thread fills the block at filling_, which
 * is always (head_ + queued_) % kBlocks, and HandOver queues it. Work writes the block at head_
 * and advances head_. A writer's order is Begin, then Write calls, then Finish, then Settle; the
 * worker thread and the block memory are made at the first Begin and kept for later entries.
 */
#include "mxunzip/WriteBehind.h"

#include <algorithm>
#include <cstring>

#include "archive/EntryWorkbench.h"
#include "platform/Exception.h"
#include "platform/File.h"

namespace mx::unzip {

WriteBehind::~WriteBehind() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    // Work returns only once queued_ is zero, so blocks already handed over are still written or
    // dropped before the join.
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void WriteBehind::Begin(platform::File& target) {
    if (!thread_.joinable()) {
        for (Block& b : blocks_)
            b.data = std::make_unique<std::uint8_t[]>(kBlockSize);
        thread_ = std::thread([this] { Work(); });
    }
    std::lock_guard<std::mutex> lock(mutex_);
    target_ = &target;
    error_ = 0;
    shortWrite_ = false;
    // The next free slot after those still queued: head_ 3 with 2 queued gives (3 + 2) % 4 = 1.
    filling_ = (head_ + queued_) % kBlocks;
    blocks_[filling_].size = 0;
}

bool WriteBehind::Failed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_ != 0 || shortWrite_;
}

int WriteBehind::Error() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

void WriteBehind::RaiseFailure() const {
    // Called with the failure already seen; error_ no longer changes.
    CheckIo(error_);
}

bool WriteBehind::Write(const std::uint8_t* data, std::int32_t& count) {
    if (Failed()) {
        RaiseFailure();
        count = 0;
        return false;
    }
    // A zero or negative count copies nothing and still returns true.
    std::size_t left = count > 0 ? static_cast<std::size_t>(count) : 0;
    while (left > 0) {
        Block& b = blocks_[filling_];
        const std::size_t take = std::min(left, kBlockSize - b.size);
        std::memcpy(b.data.get() + b.size, data, take);
        b.size += take;
        data += take;
        left -= take;
        // A full block goes to the worker at once; HandOver blocks here while all four are queued.
        if (b.size == kBlockSize) HandOver(true);
    }
    return true;
}

void WriteBehind::HandOver(bool waitForFree) {
    std::unique_lock<std::mutex> lock(mutex_);
    ++queued_;
    changed_.notify_all();
    if (!waitForFree) return;
    changed_.wait(lock, [&] { return queued_ < kBlocks; });
    filling_ = (head_ + queued_) % kBlocks;
    blocks_[filling_].size = 0;
}

void WriteBehind::Finish() {
    // No free block is needed: the wait below empties the whole ring.
    if (blocks_[filling_].size > 0) HandOver(false);
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return queued_ == 0; });
    filling_ = head_;
    blocks_[filling_].size = 0;
    if (error_ != 0) CheckIo(error_);
    if (shortWrite_) archive::RaiseShortWrite();
}

void WriteBehind::Settle() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return queued_ == 0; });
    filling_ = head_;
    blocks_[filling_].size = 0;
    target_ = nullptr;
}

void WriteBehind::Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stop_ || queued_ > 0; });
        if (queued_ == 0) return;
        Block& b = blocks_[head_];
        platform::File* target = target_;
        // After a failure the rest of the entry is dropped, not written.
        const bool write = error_ == 0 && !shortWrite_ && target != nullptr;
        // Writing without the lock is possible because the decoding thread fills only its own
        // block, and with queued_ below kBlocks that is never a queued one.
        lock.unlock();
        int error = 0;
        bool cut = false;
        if (write) {
            std::size_t written = 0;
            error = target->Write(b.data.get(), b.size, written);
            cut = error == 0 && written != b.size;
        }
        lock.lock();
        if (error != 0) error_ = error;
        if (cut) shortWrite_ = true;
        head_ = (head_ + 1) % kBlocks;
        --queued_;
        changed_.notify_all();
    }
}

} // namespace mx::unzip
