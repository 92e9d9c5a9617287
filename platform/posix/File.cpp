/*
 * POSIX back end of File. It opens a Windows path translated to a host path and keeps its own
 * position, so each read and write is a pread or pwrite at that offset and Seek only stores it.
 * Reads under 4096 bytes are served from a 64 KiB read-ahead block, which any write discards.
 * Created files are reported to the folder name cache so later case-folded lookups find them.
 * Failures come back as Windows error codes, and TakeFault is consulted first in the listed
 * operations.
 */
#include "platform/File.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/Faults.h"
#include "platform/HostPaths.h"
#include "platform/SystemErrors.h"
#include "platform/posix/Attributes.h"
#include "platform/posix/ErrnoMapping.h"
#include "platform/posix/FolderNameCache.h"

namespace mx::platform {

namespace {
// With no path at hand, ENOENT maps as if the parent existed, giving file not found.
int ErrorFromErrno() { return posix::WindowsErrorFromErrno(errno, {}); }
// Archives and files past 4 GB are read and written at their positions.
static_assert(sizeof(off_t) == 8, "file positions must be 64-bit");
} // namespace

File::~File() { Close(); }

namespace {
// Reads smaller than this go through the read-ahead block.
constexpr std::size_t kSmallRead = 4096;
constexpr std::size_t kAheadSize = 65536;
} // namespace

int File::OpenRead(const std::string& path) {
    Close();
    std::string host = ToHostPath(path);
    if (host.empty()) return kErrorPathNotFound;
    int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return posix::WindowsErrorFromErrno(errno, host);
    struct stat st {};
    // A directory opens for reading here; it is closed again and refused with access denied.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        return kErrorAccessDenied;
    }
    handle_ = fd;
    CountFileOpened();
    position_ = 0;
    // Emptying the read-ahead block keeps a small read from serving bytes that belong to the file
    // opened before.
    aheadSize_ = 0;
    return 0;
}

int File::Create(const std::string& path) { return CreateWith(path, O_TRUNC); }

// A link at the name is never followed: the name must be free.
int File::CreateNew(const std::string& path) { return CreateWith(path, O_EXCL | O_NOFOLLOW); }

int File::CreateWith(const std::string& path, int how) {
    Close();
    if (int fault = TakeFault(FaultOp::Create)) return fault;
    std::string host = ToHostPath(path);
    if (host.empty()) return kErrorPathNotFound;
    // Mode 0666 is narrowed by the process umask; with O_TRUNC an existing file is kept and
    // emptied, and noting its name again leaves the cached listing unchanged.
    int fd = open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | how, 0666);
    if (fd < 0) return posix::WindowsErrorFromErrno(errno, host);
    posix::NoteEntryAdded(host);
    handle_ = fd;
    CountFileOpened();
    position_ = 0;
    aheadSize_ = 0;
    return 0;
}

int File::Seek(std::int64_t position) {
    if (!IsOpen()) return kErrorInvalidHandle;
    // Seeking past the end is allowed: a read there gets nothing, and a write there extends the
    // file.
    if (position < 0) return kErrorNegativeSeek;
    position_ = position;
    return 0;
}

int File::Read(void* buffer, std::size_t count, std::size_t& got) {
    got = 0;
    if (!IsOpen()) return kErrorInvalidHandle;
    if (int fault = TakeFault(FaultOp::Read)) return fault;
    if (InMemory()) return ReadMemory(buffer, count, got);
    auto* out = static_cast<char*>(buffer);
    const int fd = static_cast<int>(handle_);
    if (count < kSmallRead) {
        // Example: for a block at 1000 holding 65536 bytes, a read of 100 at 66400 is inside
        // (66500 ≤ 66536); a read at 66500 is not, so the block is refilled from 66500.
        bool inside = position_ >= aheadStart_ && position_ + static_cast<std::int64_t>(count) <=
                                                      aheadStart_ + static_cast<std::int64_t>(aheadSize_);
        if (!inside) {
            if (!ahead_) ahead_ = std::make_unique<char[]>(kAheadSize);
            aheadStart_ = position_;
            aheadSize_ = 0;
            // The block fills until it is full or the file ends; an interrupted pread is retried,
            // and any other error empties the block so stale bytes are never served.
            while (aheadSize_ < kAheadSize) {
                ssize_t n = pread(fd, ahead_.get() + aheadSize_, kAheadSize - aheadSize_,
                                  aheadStart_ + static_cast<off_t>(aheadSize_));
                if (n < 0) {
                    if (errno == EINTR) continue;
                    aheadSize_ = 0;
                    return ErrorFromErrno();
                }
                if (n == 0) break;
                aheadSize_ += static_cast<std::size_t>(n);
            }
        }
        std::size_t offset = static_cast<std::size_t>(position_ - aheadStart_);
        // Near the end of the file the block can hold fewer bytes than were asked for, so got
        // comes out short, or 0 at or past the end, with no error.
        got = std::min(count, aheadSize_ - offset);
        std::memcpy(out, ahead_.get() + offset, got);
        position_ += static_cast<std::int64_t>(got);
        return 0;
    }
    // Larger reads skip the block and loop until count bytes have been read or the file ends; a
    // short got with result 0 means end of file.
    while (got < count) {
        ssize_t n = pread(fd, out + got, count - got, position_);
        if (n < 0) {
            if (errno == EINTR) continue;
            return ErrorFromErrno();
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
        position_ += n;
    }
    return 0;
}

int File::Write(const void* buffer, std::size_t count, std::size_t& written) {
    written = 0;
    if (!IsOpen()) return kErrorInvalidHandle;
    if (int fault = TakeFault(FaultOp::Write)) return fault;
    // An in-memory file cannot be written.
    if (InMemory()) return kErrorAccessDenied;
    aheadSize_ = 0; // what was read ahead may be overwritten
    auto* in = static_cast<const char*>(buffer);
    while (written < count) {
        ssize_t n = pwrite(static_cast<int>(handle_), in + written, count - written, position_);
        if (n < 0) {
            if (errno == EINTR) continue;
            return ErrorFromErrno();
        }
        // pwrite returning 0 ends the loop with written below count and no error, so callers must
        // compare the two.
        if (n == 0) break;
        written += static_cast<std::size_t>(n);
        position_ += n;
    }
    return 0;
}

int File::Size(std::int64_t& size) {
    if (!IsOpen()) return kErrorInvalidHandle;
    if (InMemory()) {
        size = static_cast<std::int64_t>(memorySize_);
        return 0;
    }
    struct stat st {};
    if (fstat(static_cast<int>(handle_), &st) != 0) return ErrorFromErrno();
    size = st.st_size;
    return 0;
}

int File::SetDosDateTime(std::uint32_t dosDateTime) {
    if (!IsOpen()) return kErrorInvalidHandle;
    if (InMemory()) return kErrorAccessDenied;
    UtcTime when;
    if (!UtcTimeOfLocalDos(dosDateTime, when)) return kErrorInvalidParameter;
    // Only the modification time changes; the access time is left as it is.
    return SetUtcTimes(when);
}

int File::SetUtcTimes(const UtcTime& modified, const UtcTime* accessed) {
    if (!IsOpen()) return kErrorInvalidHandle;
    if (InMemory()) return kErrorAccessDenied;
    timespec times[2];
    times[0].tv_sec = accessed != nullptr ? static_cast<time_t>(accessed->Seconds) : 0;
    // futimens takes the access time first and the modification time second; UTIME_OMIT leaves the
    // access time alone when none is given, and its tv_sec is then ignored.
    times[0].tv_nsec = accessed != nullptr ? static_cast<long>(accessed->Nanoseconds) : UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(modified.Seconds);
    times[1].tv_nsec = static_cast<long>(modified.Nanoseconds);
    if (futimens(static_cast<int>(handle_), times) != 0) return ErrorFromErrno();
    return 0;
}

int File::SetUnixPermissions(std::uint32_t permissions) {
    if (int fault = TakeFault(FaultOp::SetAttributes)) return fault;
    if (!IsOpen()) return kErrorInvalidHandle;
    if (InMemory()) return kErrorAccessDenied;
    // Only the nine permission bits are applied, so setuid, setgid and sticky bits in permissions
    // are dropped; TakeFault runs before the open check here.
    if (fchmod(static_cast<int>(handle_), static_cast<mode_t>(permissions & 0777)) != 0) return ErrorFromErrno();
    return 0;
}

int File::SetAttributes(const std::string& /*path*/, std::uint32_t attributes) {
    if (int fault = TakeFault(FaultOp::SetAttributes)) return fault;
    if (!IsOpen()) return kErrorInvalidHandle;
    if (InMemory()) return kErrorAccessDenied;
    const int fd = static_cast<int>(handle_);
    struct stat st {};
    if (fstat(fd, &st) != 0) return ErrorFromErrno();
    const mode_t mode = posix::ModeForAttributes(st.st_mode, attributes);
    // The path is unused and the open descriptor is changed; fchmod is skipped when nothing would
    // change, as when clearing read-only on a file already at 0644.
    if (mode != (st.st_mode & 07777) && fchmod(fd, mode) != 0) return ErrorFromErrno();
    return 0;
}

int File::Close() {
    if (!IsOpen()) return 0;
    // The handle is marked closed before close runs, so a failed close still leaves the object
    // closed and a second Close returns 0; a close error is returned ahead of TakeFault's value.
    int fd = static_cast<int>(std::exchange(handle_, kClosed));
    CountFileClosed();
    int fault = TakeFault(FaultOp::Close);
    if (fd != kInMemory && close(fd) != 0) return ErrorFromErrno();
    if (fault) return fault;
    return 0;
}

} // namespace mx::platform
