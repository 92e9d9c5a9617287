#include "platform/FileSystem.h"

#include "platform/Faults.h"
#include "platform/win32/LastError.h"

#include <windows.h>

namespace mx::platform {

bool FindFirstExists(const std::string& path) {
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(path.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return false;
    FindClose(h);
    return true;
}

bool FolderExists(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int GetAttributes(const std::string& path, std::uint32_t& attributes) {
    DWORD a = GetFileAttributesA(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return LastError();
    attributes = a;
    return 0;
}

int SetAttributes(const std::string& path, std::uint32_t attributes) {
    if (int fault = TakeFault(FaultOp::SetAttributes)) return fault;
    if (!SetFileAttributesA(path.c_str(), attributes)) return LastError();
    return 0;
}

int CreateFolder(const std::string& path) {
    if (int fault = TakeFault(FaultOp::CreateFolder)) return fault;
    if (!CreateDirectoryA(path.c_str(), nullptr)) return LastError();
    return 0;
}

int RenameOver(const std::string& from, const std::string& to) {
    if (int fault = TakeFault(FaultOp::Rename)) return fault;
    // A link at to is replaced as a name: the move never opens what it points at.
    if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return LastError();
    return 0;
}

bool LinkOnTheWay(const std::string& base, const std::string& path) {
    if (path.size() <= base.size() || path.compare(0, base.size(), base) != 0) return false;
    for (std::size_t end = base.size(); end < path.size();) {
        std::size_t next = path.find('\\', end + 1);
        if (next == std::string::npos) next = path.size();
        const DWORD a = GetFileAttributesA(path.substr(0, next).c_str());
        if (a == INVALID_FILE_ATTRIBUTES) return false;
        if ((a & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return true;
        end = next;
    }
    return false;
}

int RemoveFile(const std::string& path) {
    if (!DeleteFileA(path.c_str())) return LastError();
    return 0;
}

int RemoveEmptyFolder(const std::string& path) {
    if (!RemoveDirectoryA(path.c_str())) return LastError();
    return 0;
}

bool FileInUse(const std::string& path) {
    // Opening without sharing fails where any other handle is open on the
    // file: a running program, or an editor holding it.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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
            if (!GetDiskFreeSpaceExA(folder.c_str(), &available, nullptr, nullptr)) return -1;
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
    char buffer[MAX_PATH + 1];
    DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
    if (n == 0 || n > sizeof buffer) return {};
    return std::string(buffer, n);
}

std::string FullPathName(const std::string& path) {
    char buffer[MAX_PATH + 1];
    char* filePart = nullptr;
    DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, &filePart);
    if (n == 0 || n > sizeof buffer) return path;
    return std::string(buffer, n);
}

int SetCurrentFolder(const std::string& path) {
    if (!SetCurrentDirectoryA(path.c_str())) return LastError();
    return 0;
}

} // namespace mx::platform
