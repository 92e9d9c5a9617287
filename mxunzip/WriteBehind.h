#pragma once
// Writes a large entry's output on a thread of its own, so that decoding the
// next bytes overlaps writing the last ones: the decoding thread copies what
// it produces into one of a few fixed blocks and hands each full block over;
// it waits only when every block is still being written. The memory is fixed
// (kBlocks blocks of kBlockSize), taken when the first large entry comes.
//
// A failure of the file is seen by the decoding thread at its next Write or at
// Finish, as a failed write is seen at once when it writes itself: an error of
// the file layer raises as CheckIo does, a short write makes Write return
// false (and Finish raise DecodeError). After a failure nothing more of the
// entry is written.
#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace mx::platform {
class File;
}

namespace mx::unzip {

class WriteBehind {
public:
    static constexpr std::size_t kBlockSize = 256 * 1024;
    static constexpr int kBlocks = 4;

    WriteBehind() = default;
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;
    ~WriteBehind();

    // Starts an entry written to target, which stays the writer's until Settle.
    void Begin(platform::File& target);
    // Takes count bytes; false (count 0) after a short write, raises after an
    // error of the file layer.
    bool Write(const std::uint8_t* data, std::int32_t& count);
    // Hands over what is left and waits until all of it is written; raises
    // what failed.
    void Finish();
    // Waits until the writer has let go of the file, dropping what was not yet
    // handed over; safe on every path, also after Finish raised.
    void Settle();
    // Whether some write of this entry failed.
    bool Failed() const;
    // The file layer's code of the failed write; 0 for none, or a short write.
    int Error() const;

private:
    struct Block {
        std::unique_ptr<std::uint8_t[]> data;
        std::size_t size = 0;
    };

    void Work();
    // Queues the block being filled and takes the next free one.
    void HandOver(bool waitForFree);
    void RaiseFailure() const;

    std::array<Block, kBlocks> blocks_;
    int filling_ = 0; // the decoding thread's block
    platform::File* target_ = nullptr;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int head_ = 0;   // the oldest block handed over
    int queued_ = 0; // blocks handed over and not yet written
    bool stop_ = false;
    int error_ = 0;           // the file layer's error, 0 when none
    bool shortWrite_ = false; // a write took fewer bytes than it was given
    std::thread thread_;
};

} // namespace mx::unzip
