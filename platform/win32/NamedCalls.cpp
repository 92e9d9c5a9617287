/*
 * Each function reads HostNamesOn at the moment of the call. It then calls either the wide system
 * call on WidePath(path) or the ANSI call on the bytes as given. Return values and the thread's
 * last error are left as the system sets them, so a caller's LastError() right after reports this
 * call's failure. Changing UseHostNames between calls changes which form later calls take.
 */
#include "platform/win32/NamedCalls.h"

#include "platform/HostPaths.h"
#include "platform/win32/WideNames.h"

namespace mx::platform::win32 {

// No security attributes and no template file are passed; the caller owns the handle and must
// close it.
HANDLE OpenNamed(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    if (HostNamesOn()) return CreateFileW(WidePath(path).c_str(), access, share, nullptr, disposition, flags, nullptr);
    return CreateFileA(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

DWORD AttributesNamed(const std::string& path) {
    // INVALID_FILE_ATTRIBUTES comes back for a missing or unreadable name.
    return HostNamesOn() ? GetFileAttributesW(WidePath(path).c_str()) : GetFileAttributesA(path.c_str());
}

BOOL SetAttributesNamed(const std::string& path, DWORD attributes) {
    return HostNamesOn() ? SetFileAttributesW(WidePath(path).c_str(), attributes)
                         : SetFileAttributesA(path.c_str(), attributes);
}

BOOL MakeFolderNamed(const std::string& path) {
    return HostNamesOn() ? CreateDirectoryW(WidePath(path).c_str(), nullptr) : CreateDirectoryA(path.c_str(), nullptr);
}

BOOL MoveNamed(const std::string& from, const std::string& to, DWORD flags) {
    return HostNamesOn() ? MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), flags)
                         : MoveFileExA(from.c_str(), to.c_str(), flags);
}

BOOL DeleteNamed(const std::string& path) {
    return HostNamesOn() ? DeleteFileW(WidePath(path).c_str()) : DeleteFileA(path.c_str());
}

BOOL RemoveFolderNamed(const std::string& path) {
    return HostNamesOn() ? RemoveDirectoryW(WidePath(path).c_str()) : RemoveDirectoryA(path.c_str());
}

// The find data is discarded: only whether the search matched is kept, and a name with wildcards
// counts as found if anything matches it.
bool FoundNamed(const std::string& path) {
    HANDLE h;
    if (HostNamesOn()) {
        WIN32_FIND_DATAW data;
        h = FindFirstFileW(WidePath(path).c_str(), &data);
    } else {
        WIN32_FIND_DATAA data;
        h = FindFirstFileA(path.c_str(), &data);
    }
    if (h == INVALID_HANDLE_VALUE) return false;
    // The search handle is closed at once, since no further matches are read.
    FindClose(h);
    return true;
}

// Only the bytes free to the calling user are asked for; the total and total-free outputs are not
// requested.
BOOL FreeSpaceNamed(const std::string& folder, ULARGE_INTEGER& available) {
    return HostNamesOn() ? GetDiskFreeSpaceExW(WidePath(folder).c_str(), &available, nullptr, nullptr)
                         : GetDiskFreeSpaceExA(folder.c_str(), &available, nullptr, nullptr);
}

} // namespace mx::platform::win32
