#include "platform/File.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/Faults.h"
#include "platform/HostPaths.h"
#include "platform/SystemErrors.h"
#include "platform/posix/ErrnoMapping.h"
#include "platform/posix/FolderNameCache.h"

namespace mx::platform {

namespace {
int ErrorFromErrno() { return posix::WindowsErrorFromErrno(errno, {}); }
} // namespace

File::~File() { Close(); }

File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, kClosed)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Close();
        handle_ = std::exchange(other.handle_, kClosed);
    }
    return *this;
}

int File::OpenRead(const std::string& path) {
    Close();
    std::string host = ToHostPath(path);
    if (host.empty()) return kErrorPathNotFound;
    int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return posix::WindowsErrorFromErrno(errno, host);
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        return kErrorAccessDenied;
    }
    handle_ = fd;
    return 0;
}

int File::Create(const std::string& path) {
    Close();
    if (int fault = TakeFault(FaultOp::Create)) return fault;
    std::string host = ToHostPath(path);
    if (host.empty()) return kErrorPathNotFound;
    int fd = open(host.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return posix::WindowsErrorFromErrno(errno, host);
    posix::NoteEntryAdded(host);
    handle_ = fd;
    return 0;
}

int File::Seek(std::int64_t position) {
    if (!IsOpen()) return kErrorInvalidHandle;
    if (position < 0) return kErrorNegativeSeek;
    if (lseek(static_cast<int>(handle_), position, SEEK_SET) < 0) return ErrorFromErrno();
    return 0;
}

int File::Read(void* buffer, std::size_t count, std::size_t& got) {
    got = 0;
    if (!IsOpen()) return kErrorInvalidHandle;
    if (int fault = TakeFault(FaultOp::Read)) return fault;
    auto* out = static_cast<char*>(buffer);
    while (got < count) {
        ssize_t n = read(static_cast<int>(handle_), out + got, count - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return ErrorFromErrno();
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return 0;
}

int File::Write(const void* buffer, std::size_t count, std::size_t& written) {
    written = 0;
    if (!IsOpen()) return kErrorInvalidHandle;
    if (int fault = TakeFault(FaultOp::Write)) return fault;
    auto* in = static_cast<const char*>(buffer);
    while (written < count) {
        ssize_t n = write(static_cast<int>(handle_), in + written, count - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return ErrorFromErrno();
        }
        if (n == 0) break;
        written += static_cast<std::size_t>(n);
    }
    return 0;
}

int File::Size(std::int64_t& size) {
    if (!IsOpen()) return kErrorInvalidHandle;
    struct stat st {};
    if (fstat(static_cast<int>(handle_), &st) != 0) return ErrorFromErrno();
    size = st.st_size;
    return 0;
}

int File::SetDosDateTime(std::uint32_t dosDateTime) {
    if (!IsOpen()) return kErrorInvalidHandle;
    std::tm local{};
    local.tm_sec = static_cast<int>((dosDateTime & 0x1F) * 2);
    local.tm_min = static_cast<int>((dosDateTime >> 5) & 0x3F);
    local.tm_hour = static_cast<int>((dosDateTime >> 11) & 0x1F);
    local.tm_mday = static_cast<int>((dosDateTime >> 16) & 0x1F);
    local.tm_mon = static_cast<int>((dosDateTime >> 21) & 0x0F) - 1;
    local.tm_year = static_cast<int>((dosDateTime >> 25) & 0x7F) + 80;
    local.tm_isdst = -1;
    // Windows refuses a date whose fields are out of range; mktime would roll them over.
    if (local.tm_mday < 1 || local.tm_mon < 0 || local.tm_mon > 11 || local.tm_hour > 23 || local.tm_min > 59 ||
        local.tm_sec > 59)
        return kErrorInvalidParameter;
    std::time_t when = std::mktime(&local);
    if (when == static_cast<std::time_t>(-1)) return kErrorInvalidParameter;
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = when;
    times[1].tv_nsec = 0;
    if (futimens(static_cast<int>(handle_), times) != 0) return ErrorFromErrno();
    return 0;
}

int File::Close() {
    if (!IsOpen()) return 0;
    int fd = static_cast<int>(std::exchange(handle_, kClosed));
    int fault = TakeFault(FaultOp::Close);
    if (close(fd) != 0) return ErrorFromErrno();
    if (fault) return fault;
    return 0;
}

} // namespace mx::platform
