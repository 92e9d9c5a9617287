/*
 * The Windows side of host-file features. It reports that the host keeps no Unix modes and makes
 * no links, and answers the link calls with kErrorNotSupported. StampFolder sets only a folder's
 * last-write time; any mode passed to it is ignored.
 */
#include "platform/HostFiles.h"

#include <windows.h>

#include "platform/Faults.h"
#include "platform/SystemErrors.h"
#include "platform/win32/FileTimes.h"
#include "platform/win32/LastError.h"
#include "platform/win32/NamedCalls.h"

namespace mx::platform {

bool HostKeepsUnixModes() { return false; }
bool HostMakesLinks() { return false; }

int MakeLink(const std::string&, const std::string&) { return kErrorNotSupported; }
int DateLink(const std::string&, const UtcTime&) { return kErrorNotSupported; }

int StampFolder(const std::string& path, const UtcTime* modified, const std::uint32_t*) {
    if (int fault = TakeFault(FaultOp::SetAttributes)) return fault;
    // Windows keeps no Unix permissions: only a date is anything to do.
    if (modified == nullptr) return 0;
    FILETIME written;
    // FileTimeOf refuses moments before 1601 or beyond the file-time range, and these count as a
    // bad parameter.
    if (!win32::FileTimeOf(*modified, written)) return kErrorInvalidParameter;
    // The folder itself, never what a junction or link at its name leads to.
    HANDLE h = win32::OpenNamed(path, FILE_WRITE_ATTRIBUTES | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    BY_HANDLE_FILE_INFORMATION info{};
    int error = 0;
    // The handle is on the name itself, so the attributes checked here belong to that entry: a
    // reparse point or a file is refused with access denied and its time is left alone.
    if (!GetFileInformationByHandle(h, &info))
        error = LastError();
    else if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
             (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        error = kErrorAccessDenied;
    else if (!SetFileTime(h, nullptr, nullptr, &written))
        error = LastError();
    // Whatever the outcome after a successful open, the handle is closed before the code is
    // returned.
    CloseHandle(h);
    return error;
}

} // namespace mx::platform
