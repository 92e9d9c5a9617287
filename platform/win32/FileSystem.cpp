#include "platform/FileSystem.h"

#include "platform/Faults.h"
#include "platform/HostPaths.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WideNames.h"

#include <windows.h>

namespace mx::platform {

bool FindFirstExists(const std::string& path) {
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(win32::WidePath(path).c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return false;
    FindClose(h);
    return true;
}

bool FolderExists(const std::string& path) {
    DWORD a = GetFileAttributesW(win32::WidePath(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int GetAttributes(const std::string& path, std::uint32_t& attributes) {
    DWORD a = GetFileAttributesW(win32::WidePath(path).c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return LastError();
    attributes = a;
    return 0;
}

int SetAttributes(const std::string& path, std::uint32_t attributes) {
    if (int fault = TakeFault(FaultOp::SetAttributes)) return fault;
    if (!SetFileAttributesW(win32::WidePath(path).c_str(), attributes)) return LastError();
    return 0;
}

int CreateFolder(const std::string& path) {
    if (int fault = TakeFault(FaultOp::CreateFolder)) return fault;
    if (!CreateDirectoryW(win32::WidePath(path).c_str(), nullptr)) return LastError();
    return 0;
}

int RenameOver(const std::string& from, const std::string& to) {
    if (int fault = TakeFault(FaultOp::Rename)) return fault;
    // A link at to is replaced as a name: the move never opens what it points at.
    if (!MoveFileExW(win32::WidePath(from).c_str(), win32::WidePath(to).c_str(), MOVEFILE_REPLACE_EXISTING))
        return LastError();
    return 0;
}

bool LinkOnTheWay(const std::string& base, const std::string& path) {
    if (path.size() <= base.size() || path.compare(0, base.size(), base) != 0) return false;
    for (std::size_t end = base.size(); end < path.size();) {
        std::size_t next = path.find('\\', end + 1);
        if (next == std::string::npos) next = path.size();
        const DWORD a = GetFileAttributesW(win32::WidePath(path.substr(0, next)).c_str());
        if (a == INVALID_FILE_ATTRIBUTES) return false;
        if ((a & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return true;
        end = next;
    }
    return false;
}

int RemoveFile(const std::string& path) {
    if (!DeleteFileW(win32::WidePath(path).c_str())) return LastError();
    return 0;
}

int RemoveEmptyFolder(const std::string& path) {
    if (!RemoveDirectoryW(win32::WidePath(path).c_str())) return LastError();
    return 0;
}

bool FileInUse(const std::string& path) {
    // Opening without sharing fails where any other handle is open on the
    // file: a running program, or an editor holding it.
    HANDLE h = CreateFileW(win32::WidePath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return false;
    }
    const DWORD error = GetLastError();
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

std::int64_t FreeDiskSpace(const std::string& path) {
    std::string folder = FullPathName(path);
    while (!folder.empty()) {
        ULARGE_INTEGER available{};
        if (FolderExists(folder)) {
            if (!GetDiskFreeSpaceExW(win32::WidePath(folder).c_str(), &available, nullptr, nullptr)) return -1;
            return static_cast<std::int64_t>(available.QuadPart);
        }
        const std::size_t slash = folder.find_last_of('\\');
        if (slash == std::string::npos) return -1;
        // A drive's root is the last folder to try.
        folder.resize(slash > 2 ? slash : slash + 1);
        if (folder.size() <= 3 && !FolderExists(folder)) return -1;
    }
    return -1;
}

std::string CurrentFolder() {
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);
    if (needed == 0) return {};
    std::wstring buffer(needed, L'\0');
    const DWORD n = GetCurrentDirectoryW(needed, buffer.data());
    // Without host names the program keeps to the classic limit, as it always has.
    if (n == 0 || n >= needed || (!HostNamesOn() && n > MAX_PATH)) return {};
    return win32::ProgramText(buffer.data(), n);
}

std::string FullPathName(const std::string& path) {
    const std::wstring wide = win32::WideText(path);
    const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return path;
    std::wstring buffer(needed, L'\0');
    const DWORD n = GetFullPathNameW(wide.c_str(), needed, buffer.data(), nullptr);
    if (n == 0 || n >= needed || (!HostNamesOn() && n > MAX_PATH)) return path;
    return win32::ProgramText(buffer.data(), n);
}

int SetCurrentFolder(const std::string& path) {
    if (!SetCurrentDirectoryW(win32::WideText(path).c_str())) return LastError();
    return 0;
}

} // namespace mx::platform
