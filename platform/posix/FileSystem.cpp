/*
 * POSIX side of the file-system calls. Each Windows path is translated or resolved to a host path,
 * errno failures come back as Windows codes, and the entries created, renamed or removed here are
 * reported to the folder name cache. The current folder is kept as a Windows path under a lock,
 * because names are resolved on several threads, and is taken from the host's working folder on
 * first use. Attributes rest on the owner's write right: a directory is a folder, and anything
 * else is an archive.
 */
#include "platform/FileSystem.h"

#include "platform/Faults.h"

#include <cerrno>
#include <climits>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/HostPaths.h"
#include "platform/SystemErrors.h"
#include "platform/posix/Attributes.h"
#include "platform/posix/ErrnoMapping.h"
#include "platform/posix/FolderNameCache.h"
#include "platform/posix/PosixState.h"

namespace mx::platform {

namespace {

// Empty means not yet known.
std::string& CurrentFolderStorage() {
    static std::string folder;
    return folder;
}

// Names are resolved on several threads when entries are written in parallel.
std::mutex& CurrentFolderLock() {
    static std::mutex lock;
    return lock;
}

int Fail(const std::string& host) { return posix::WindowsErrorFromErrno(errno, host); }

} // namespace

namespace posix {

std::string CurrentWindowsFolder() {
    std::lock_guard<std::mutex> hold(CurrentFolderLock());
    std::string& folder = CurrentFolderStorage();
    if (folder.empty()) {
        char cwd[PATH_MAX];
        // When getcwd fails, the fixed root "Z:\\" is used instead.
        folder = getcwd(cwd, sizeof cwd) ? FromHostPath(cwd) : "Z:\\";
    }
    return folder;
}

// Stores the name only; SetCurrentFolder changes the host's working folder before calling this.
void SetCurrentWindowsFolder(const std::string& folder) {
    std::lock_guard<std::mutex> hold(CurrentFolderLock());
    CurrentFolderStorage() = folder;
}

} // namespace posix

bool FindFirstExists(const std::string& path) { return posix::ResolveHostEntry(path).exists; }

namespace {
// What stat says of an entry just resolved: lstat's answer unless it is a link.
bool Status(const posix::HostEntry& entry, struct stat& st) {
    if (!entry.exists) return false;
    if (!S_ISLNK(entry.status.st_mode)) {
        st = entry.status;
        return true;
    }
    // stat follows the link, so a broken link counts as absent.
    return stat(entry.path.c_str(), &st) == 0;
}
} // namespace

bool FolderExists(const std::string& path) {
    struct stat st {};
    return Status(posix::ResolveHostEntry(path), st) && S_ISDIR(st.st_mode);
}

int GetAttributes(const std::string& path, std::uint32_t& attributes) {
    posix::HostEntry entry = posix::ResolveHostEntry(path);
    if (entry.path.empty()) return kErrorPathNotFound;
    struct stat st {};
    // A missing entry goes through the ENOENT mapping, so a missing parent gives path not found.
    if (!Status(entry, st)) return posix::WindowsErrorFromErrno(ENOENT, entry.path);
    attributes = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
    // Example: a directory without the owner's write right gives kAttrDirectory | kAttrReadOnly,
    // and a regular file at 0644 gives kAttrArchive.
    if ((st.st_mode & S_IWUSR) == 0) attributes |= kAttrReadOnly;
    return 0;
}

int SetAttributes(const std::string& path, std::uint32_t attributes) {
    if (int fault = TakeFault(FaultOp::SetAttributes)) return fault;
    posix::HostEntry entry = posix::ResolveHostEntry(path);
    if (entry.path.empty()) return kErrorPathNotFound;
    struct stat st {};
    if (!Status(entry, st)) return posix::WindowsErrorFromErrno(ENOENT, entry.path);
    const mode_t mode = posix::ModeForAttributes(st.st_mode, attributes);
    // chmod follows a link, so it changes the entry whose mode Status read.
    if (mode != (st.st_mode & 07777) && chmod(entry.path.c_str(), mode) != 0) return Fail(entry.path);
    return 0;
}

int CreateFolder(const std::string& path) {
    if (int fault = TakeFault(FaultOp::CreateFolder)) return fault;
    std::string host = ToHostPath(path);
    if (host.empty()) return kErrorPathNotFound;
    if (mkdir(host.c_str(), 0777) != 0) return Fail(host);
    posix::NoteEntryAdded(host);
    return 0;
}

int RemoveFile(const std::string& path) {
    std::string host = ToHostPath(path);
    if (host.empty()) return kErrorPathNotFound;
    if (unlink(host.c_str()) != 0) return Fail(host);
    posix::NoteEntryRemoved(host);
    return 0;
}

int RenameOver(const std::string& from, const std::string& to) {
    if (int fault = TakeFault(FaultOp::Rename)) return fault;
    const std::string hostFrom = ToHostPath(from);
    const std::string hostTo = ToHostPath(to);
    if (hostFrom.empty() || hostTo.empty()) return kErrorPathNotFound;
    // A failure is mapped against the destination's parent; the cache hears of both names only
    // after the rename succeeds.
    if (rename(hostFrom.c_str(), hostTo.c_str()) != 0) return Fail(hostTo);
    posix::NoteEntryRemoved(hostFrom);
    posix::NoteEntryAdded(hostTo);
    return 0;
}

int RemoveEmptyFolder(const std::string& path) {
    std::string host = ToHostPath(path);
    if (host.empty()) return kErrorPathNotFound;
    if (rmdir(host.c_str()) != 0) return Fail(host);
    posix::NoteEntryRemoved(host);
    return 0;
}

// Always false on this side.
bool FileInUse(const std::string&) { return false; }

std::int64_t FreeDiskSpace(const std::string& path) {
    std::string host = ToHostPath(posix::AbsoluteWindowsPath(path));
    // Walks up to the nearest ancestor that exists, so space can be asked for a folder not yet
    // made: with only /data/out present, /data/out/new/x and /data/out/new fail with ENOENT and
    // /data/out answers. Any other error, or no ancestor at all, gives -1.
    while (!host.empty()) {
        struct statvfs vfs {};
        if (statvfs(host.c_str(), &vfs) == 0)
            return static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
        if (errno != ENOENT && errno != ENOTDIR) return -1;
        const std::size_t slash = host.find_last_of('/');
        if (slash == std::string::npos || slash == 0)
            host = slash == 0 && host.size() > 1 ? "/" : "";
        else
            host.resize(slash);
    }
    return -1;
}

bool LinkOnTheWay(const std::string& base, const std::string& path) {
    const std::string hostBase = ToHostPath(base);
    const std::string hostPath = ToHostPath(path);
    // The base is matched as a leading text prefix of the host path; a path outside it gives
    // false.
    if (hostBase.empty() || hostPath.compare(0, hostBase.size(), hostBase) != 0) return false;
    // Each level below the base, from the top: a level that is not there
    // yet has nothing below it that is.
    for (std::size_t end = hostBase.size(); end < hostPath.size();) {
        std::size_t next = hostPath.find('/', end + 1);
        if (next == std::string::npos) next = hostPath.size();
        struct stat st {};
        // For base /out and path /out/a/b, the levels checked are /out/a and then /out/a/b.
        if (lstat(hostPath.substr(0, next).c_str(), &st) != 0) return false;
        if (S_ISLNK(st.st_mode)) return true;
        end = next;
    }
    return false;
}

std::string CurrentFolder() { return posix::CurrentWindowsFolder(); }

std::string FullPathName(const std::string& path) { return posix::AbsoluteWindowsPath(path); }

int SetCurrentFolder(const std::string& path) {
    std::string absolute = posix::AbsoluteWindowsPath(path);
    if (absolute.empty()) return kErrorInvalidName;
    std::string host = ToHostPath(absolute);
    if (host.empty()) return kErrorPathNotFound;
    // chdir runs before the stored name changes, so a failed change leaves both as they were.
    if (chdir(host.c_str()) != 0) return Fail(host);
    posix::SetCurrentWindowsFolder(absolute);
    return 0;
}

} // namespace mx::platform
