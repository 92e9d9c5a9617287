#pragma once
// A file opened through the system, addressed by a Windows path. Every operation
// returns 0 or the system's error code, so callers decide whether a failure is an
// input/output error (CheckIo) or just the end of a probe.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace mx::platform {

class File {
public:
    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;

    // Opens an existing file for reading only.
    int OpenRead(const std::string& path);
    // Creates the file anew (an existing one is emptied) for reading and writing.
    int Create(const std::string& path);
    bool IsOpen() const noexcept { return handle_ != kClosed; }

    int Seek(std::int64_t position);
    // Reads up to count bytes; fewer at the end of the file is not an error.
    int Read(void* buffer, std::size_t count, std::size_t& got);
    int Write(const void* buffer, std::size_t count, std::size_t& written);
    int Size(std::int64_t& size);
    // Sets the last-write time from an MS-DOS date (high half) and time (low half)
    // taken as local time.
    int SetDosDateTime(std::uint32_t dosDateTime);
    // Closes the file; closing a closed file does nothing and succeeds.
    int Close();

private:
    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t handle_ = kClosed;
    // The POSIX back end reads at a position of its own and keeps a read-ahead
    // block, so that the many small reads of a ZIP directory and of the local
    // headers cost one system call per block instead of two per read.
    std::int64_t position_ = 0;
    std::int64_t aheadStart_ = 0;
    std::size_t aheadSize_ = 0;
    std::unique_ptr<char[]> ahead_;
};

} // namespace mx::platform
