/*
 * Wraps file and folder operations for the rest of the program, each returning a bool, a value, or
 * 0 and otherwise the system error code read through LastError. Calls that take a name go through
 * the win32 NamedCalls functions, which choose the ANSI or wide system call according to
 * HostNamesOn. CurrentFolder, FullPathName and SetCurrentFolder make that same choice themselves.
 * SetAttributes, CreateFolder and RenameOver ask TakeFault first, so an injected fault code comes
 * back before the file system is touched. FreeDiskSpace depends on FullPathName and FolderExists
 * to climb to a folder that exists.
 */
#include "platform/FileSystem.h"

#include "platform/Faults.h"
#include "platform/HostPaths.h"
#include "platform/win32/LastError.h"
#include "platform/win32/NamedCalls.h"
#include "platform/win32/WideNames.h"

#include <windows.h>

namespace mx::platform {

bool FindFirstExists(const std::string& path) { return win32::FoundNamed(path); }

// The invalid-attributes test must come first: that value has every bit set, so the directory test
// alone would call a missing path a folder.
bool FolderExists(const std::string& path) {
    DWORD a = win32::AttributesNamed(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// On failure attributes is left as it was and the code from GetLastError is returned.
int GetAttributes(const std::string& path, std::uint32_t& attributes) {
    DWORD a = win32::AttributesNamed(path);
    if (a == INVALID_FILE_ATTRIBUTES) return LastError();
    attributes = a;
    return 0;
}

int SetAttributes(const std::string& path, std::uint32_t attributes) {
    // A nonzero code from TakeFault is returned as if the system had failed, and nothing is
    // changed.
    if (int fault = TakeFault(FaultOp::SetAttributes)) return fault;
    if (!win32::SetAttributesNamed(path, attributes)) return LastError();
    return 0;
}

int CreateFolder(const std::string& path) {
    if (int fault = TakeFault(FaultOp::CreateFolder)) return fault;
    if (!win32::MakeFolderNamed(path)) return LastError();
    return 0;
}

int RenameOver(const std::string& from, const std::string& to) {
    if (int fault = TakeFault(FaultOp::Rename)) return fault;
    // A link at to is replaced as a name: the move never opens what it points at.
    if (!win32::MoveNamed(from, to, MOVEFILE_REPLACE_EXISTING)) return LastError();
    return 0;
}

// True when a component of path below base is a reparse point; base itself is never tested. For
// base "C:\a" and path "C:\a\b\c", "C:\a\b" is tested, then "C:\a\b\c". A path no longer than
// base, or not starting with it, gives false.
bool LinkOnTheWay(const std::string& base, const std::string& path) {
    if (path.size() <= base.size() || path.compare(0, base.size(), base) != 0) return false;
    for (std::size_t end = base.size(); end < path.size();) {
        // The search starts one past end so that the backslash at end, which ends the part already
        // tested, is not found again.
        std::size_t next = path.find('\\', end + 1);
        if (next == std::string::npos) next = path.size();
        const DWORD a = win32::AttributesNamed(path.substr(0, next));
        // A missing component ends the walk with false, so nothing beyond it is looked at.
        if (a == INVALID_FILE_ATTRIBUTES) return false;
        if ((a & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return true;
        end = next;
    }
    return false;
}

int RemoveFile(const std::string& path) {
    if (!win32::DeleteNamed(path)) return LastError();
    return 0;
}

int RemoveEmptyFolder(const std::string& path) {
    if (!win32::RemoveFolderNamed(path)) return LastError();
    return 0;
}

bool FileInUse(const std::string& path) {
    // Opening without sharing fails where any other handle is open on the
    // file: a running program, or an editor holding it.
    HANDLE h = win32::OpenNamed(path, GENERIC_READ, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return false;
    }
    // Any other failure, such as a missing file or denied access, counts as not in use.
    const DWORD error = GetLastError();
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Returns the bytes free to the caller on the volume of path's nearest existing folder, or -1. The
// path is made absolute, then cut back one component at a time until FolderExists accepts it.
std::int64_t FreeDiskSpace(const std::string& path) {
    std::string folder = FullPathName(path);
    while (!folder.empty()) {
        ULARGE_INTEGER available{};
        if (FolderExists(folder)) {
            if (!win32::FreeSpaceNamed(folder, available)) return -1;
            return static_cast<std::int64_t>(available.QuadPart);
        }
        const std::size_t slash = folder.find_last_of('\\');
        if (slash == std::string::npos) return -1;
        // A drive's root is the last folder to try.
        folder.resize(slash > 2 ? slash : slash + 1);
        // Once only a root of three characters or fewer remains and it is missing, no folder above
        // it exists, so the walk stops.
        if (folder.size() <= 3 && !FolderExists(folder)) return -1;
    }
    return -1;
}

std::string CurrentFolder() {
    if (!HostNamesOn()) {
        char buffer[MAX_PATH + 1];
        DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
        // When the buffer is too small the ANSI call returns the size it needs, which exceeds the
        // buffer; such a folder gives an empty string.
        if (n == 0 || n > sizeof buffer) return {};
        return std::string(buffer, n);
    }
    // The first call returns the length the folder needs, terminating NUL included.
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);
    if (needed == 0) return {};
    std::wstring buffer(needed, L'\0');
    const DWORD n = GetCurrentDirectoryW(needed, buffer.data());
    // A result as large as needed means the folder changed between the two calls and no longer
    // fits.
    if (n == 0 || n >= needed) return {};
    return win32::ProgramText(buffer.data(), n);
}

// Returns path unchanged when the system cannot make it absolute or the result does not fit.
std::string FullPathName(const std::string& path) {
    if (!HostNamesOn()) {
        char buffer[MAX_PATH + 1];
        char* filePart = nullptr;
        DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, &filePart);
        if (n == 0 || n > sizeof buffer) return path;
        return std::string(buffer, n);
    }
    const std::wstring wide = win32::WideText(path);
    const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return path;
    std::wstring buffer(needed, L'\0');
    const DWORD n = GetFullPathNameW(wide.c_str(), needed, buffer.data(), nullptr);
    // As in CurrentFolder, n is the length without the NUL, so n >= needed means the second call
    // did not fit.
    if (n == 0 || n >= needed) return path;
    return win32::ProgramText(buffer.data(), n);
}

int SetCurrentFolder(const std::string& path) {
    const BOOL set =
        HostNamesOn() ? SetCurrentDirectoryW(win32::WideText(path).c_str()) : SetCurrentDirectoryA(path.c_str());
    if (!set) return LastError();
    return 0;
}

} // namespace mx::platform
