#pragma once
// A file opened through the system, addressed by a Windows path. Every operation
// returns 0 or the system's error code, so callers decide whether a failure is an
// input/output error (CheckIo) or just the end of a probe.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/UtcTime.h"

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
    // Creates a file that must not exist yet (kErrorFileExists otherwise), for
    // reading and writing; a link at the name is never followed.
    int CreateNew(const std::string& path);
    // Opens bytes the caller keeps alive as a read-only file: benchmarks and
    // fuzzing measure the decoders this way rather than the system's file cache.
    // Writing to it or setting its time is refused as on a read-only handle.
    int OpenMemory(const void* data, std::size_t size);
    bool IsOpen() const noexcept { return handle_ != kClosed; }

    int Seek(std::int64_t position);
    // Reads up to count bytes; fewer at the end of the file is not an error.
    int Read(void* buffer, std::size_t count, std::size_t& got);
    int Write(const void* buffer, std::size_t count, std::size_t& written);
    int Size(std::int64_t& size);
    // Sets the last-write time from an MS-DOS date (high half) and time (low half)
    // taken as local time.
    int SetDosDateTime(std::uint32_t dosDateTime);
    // Sets the last-write time, and the last-access time where accessed is
    // given, to moments as they are (no time zone is involved).
    int SetUtcTimes(const UtcTime& modified, const UtcTime* accessed = nullptr);
    // Gives the file these Unix permission bits (at most 0777) where the host
    // keeps them (HostKeepsUnixModes); elsewhere nothing happens.
    int SetUnixPermissions(std::uint32_t permissions);
    // Sets the attributes of this open file, whose name is path, as
    // platform::SetAttributes would: a back end that can reach the file
    // through its handle looks up no path.
    int SetAttributes(const std::string& path, std::uint32_t attributes);
    // Closes the file; closing a closed file does nothing and succeeds.
    int Close();

private:
    static constexpr std::intptr_t kClosed = -1;
    static constexpr std::intptr_t kInMemory = -2;
    std::intptr_t handle_ = kClosed;
    bool InMemory() const noexcept { return handle_ == kInMemory; }
    int ReadMemory(void* buffer, std::size_t count, std::size_t& got);
    void MoveFrom(File& other) noexcept;
    // The POSIX back end's create, with how the name may already be taken.
    int CreateWith(const std::string& path, int how);
    // The POSIX back end reads at a position of its own and keeps a read-ahead
    // block, so that the many small reads of a ZIP directory and of the local
    // headers cost one system call per block instead of two per read.
    std::int64_t position_ = 0;
    std::int64_t aheadStart_ = 0;
    std::size_t aheadSize_ = 0;
    std::unique_ptr<char[]> ahead_;
    // The bytes of a file opened with OpenMemory (position_ is its position).
    const char* memory_ = nullptr;
    std::size_t memorySize_ = 0;
};

} // namespace mx::platform
