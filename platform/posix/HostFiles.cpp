/*
 * Creates symbolic links and sets times and permission bits on host entries named by Windows
 * paths. Each path is resolved through ToHostPath, and a failing errno is turned into a Windows
 * error code. MakeLink and StampFolder first take any injected fault for their operation; DateLink
 * takes none. A link that is made is reported to NoteEntryAdded. The host also reports that it
 * keeps Unix modes and makes links.
 */
#include "platform/HostFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Faults.h"
#include "platform/HostPaths.h"
#include "platform/SystemErrors.h"
#include "platform/posix/ErrnoMapping.h"
#include "platform/posix/FolderNameCache.h"

namespace mx::platform {

bool HostKeepsUnixModes() { return true; }
bool HostMakesLinks() { return true; }

int MakeLink(const std::string& target, const std::string& path) {
    // An injected Create fault is returned before any host work, so no link is made.
    if (int fault = TakeFault(FaultOp::Create)) return fault;
    const std::string host = ToHostPath(path);
    // ToHostPath gives "" for a refused name or an unmapped drive, which is reported as path not
    // found.
    if (host.empty()) return kErrorPathNotFound;
    // The target goes to symlink as given, untranslated; only the link's own name is resolved to a
    // host path.
    if (symlink(target.c_str(), host.c_str()) != 0) return posix::WindowsErrorFromErrno(errno, host);
    posix::NoteEntryAdded(host);
    return 0;
}

namespace {
// Copies seconds and nanoseconds into a timespec without any range check.
timespec Moment(const UtcTime& time) {
    timespec moment{};
    moment.tv_sec = static_cast<time_t>(time.Seconds);
    moment.tv_nsec = static_cast<long>(time.Nanoseconds);
    return moment;
}
} // namespace

int DateLink(const std::string& path, const UtcTime& modified) {
    const std::string host = ToHostPath(path);
    if (host.empty()) return kErrorPathNotFound;
    // Slot 0 is the access time, left unchanged by UTIME_OMIT; slot 1 is the modification time.
    // AT_SYMLINK_NOFOLLOW dates the link itself, not its target.
    timespec times[2] = {{0, UTIME_OMIT}, Moment(modified)};
    if (utimensat(AT_FDCWD, host.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        return posix::WindowsErrorFromErrno(errno, host);
    return 0;
}

// Either pointer may be null to leave that attribute as it is; with both null the folder is only
// opened and closed.
int StampFolder(const std::string& path, const UtcTime* modified, const std::uint32_t* permissions) {
    if (int fault = TakeFault(FaultOp::SetAttributes)) return fault;
    const std::string host = ToHostPath(path);
    if (host.empty()) return kErrorPathNotFound;
    // Through a descriptor of the folder itself: a link put at the name meanwhile is
    // not followed (O_NOFOLLOW fails on it), and no name is looked up twice.
    const int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Saved because the lstat below may overwrite errno.
        const int error = errno;
        struct stat st {};
        // When the open failed because the name is a link, access denied is returned instead of
        // the mapped errno.
        if (lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return kErrorAccessDenied;
        return posix::WindowsErrorFromErrno(error, host);
    }
    int error = 0;
    timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
    if (modified != nullptr) times[1] = Moment(*modified);
    // The time is set before the mode, and a failing futimens skips fchmod. The mode is masked to
    // 0777, so 0104755 becomes 0755.
    if ((modified != nullptr && futimens(fd, times) != 0) ||
        (permissions != nullptr && fchmod(fd, static_cast<mode_t>(*permissions & 0777)) != 0))
        error = posix::WindowsErrorFromErrno(errno, host);
    // The close result does not change the error returned.
    close(fd);
    return error;
}

} // namespace mx::platform
