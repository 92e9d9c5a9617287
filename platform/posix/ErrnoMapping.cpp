/*
 * Maps errno values to the codes in SystemErrors.h. ENOENT is split by checking the path's parent
 * folder, so a missing file and a missing folder on the way report differently; any errno not
 * listed becomes a read fault.
 */
#include "platform/posix/ErrnoMapping.h"

#include <cerrno>
#include <sys/stat.h>

#include "platform/SystemErrors.h"

namespace mx::platform::posix {

namespace {
// A path with no slash lies in the current folder and is taken as existing; a slash at 0 makes the
// root the parent, so "/a" gives "/"; the parent must be a directory.
bool ParentExists(const std::string& hostPath) {
    auto slash = hostPath.find_last_of('/');
    if (slash == std::string::npos) return true;
    std::string parent = slash == 0 ? "/" : hostPath.substr(0, slash);
    struct stat st {};
    return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
} // namespace

int WindowsErrorFromErrno(int error, const std::string& hostPath) {
    switch (error) {
    case ENOENT: return ParentExists(hostPath) ? kErrorFileNotFound : kErrorPathNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return kErrorAccessDenied;
    case EMFILE:
    case ENFILE: return kErrorTooManyOpenFiles;
    case ENOSPC:
    case EDQUOT: return kErrorDiskFull;
    case EEXIST: return kErrorAlreadyExists;
    case ENOTEMPTY: return kErrorDirNotEmpty;
    case ENAMETOOLONG: return kErrorFilenameTooLong;
    case EINVAL: return kErrorInvalidName;
    case EBADF: return kErrorInvalidHandle;
    case ENOMEM: return kErrorNotEnoughMemory;
    default: return kErrorReadFault;
    }
}

} // namespace mx::platform::posix
