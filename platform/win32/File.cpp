/*
 * File wraps a Windows handle kept as an integer in handle_, with kClosed and kInMemory as special
 * values. An in-memory file serves reads from memory and refuses writes and time or attribute
 * changes. Each of the three open methods here closes what was open first, then counts the new
 * handle in the shared counter that Close decrements. Create, Read, Write and Close first ask
 * TakeFault for a planned failure, which tests use to make the nth call fail with a chosen code.
 * Results are Windows error codes, with 0 for success.
 */
#include "platform/File.h"

#include <utility>
#include <windows.h>

#include "platform/Faults.h"
#include "platform/FileSystem.h"
#include "platform/SystemErrors.h"
#include "platform/win32/FileTimes.h"
#include "platform/win32/LastError.h"
#include "platform/win32/NamedCalls.h"

namespace mx::platform {

namespace {
HANDLE AsHandle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }
} // namespace

// Errors from closing in the destructor are dropped.
File::~File() { Close(); }

int File::OpenRead(const std::string& path) {
    // Closing first keeps a reused File from leaking its old handle; that close's error is
    // dropped.
    Close();
    HANDLE h =
        win32::OpenNamed(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    handle_ = reinterpret_cast<std::intptr_t>(h);
    CountFileOpened();
    return 0;
}

int File::Create(const std::string& path) {
    Close();
    // The planned fault is taken before touching the disk, so a planned failure leaves no file
    // behind.
    if (int fault = TakeFault(FaultOp::Create)) return fault;
    HANDLE h =
        win32::OpenNamed(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    handle_ = reinterpret_cast<std::intptr_t>(h);
    CountFileOpened();
    return 0;
}

int File::CreateNew(const std::string& path) {
    Close();
    if (int fault = TakeFault(FaultOp::Create)) return fault;
    // CREATE_NEW fails when anything already has this name. The reparse flag makes a link at the
    // path count as itself, not as its target.
    HANDLE h = win32::OpenNamed(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    handle_ = reinterpret_cast<std::intptr_t>(h);
    CountFileOpened();
    return 0;
}

int File::Seek(std::int64_t position) {
    if (!IsOpen()) return kErrorInvalidHandle;
    if (InMemory()) {
        // Only negative positions are refused here; positions past the end are kept as given.
        if (position < 0) return kErrorNegativeSeek;
        position_ = position;
        return 0;
    }
    LARGE_INTEGER to;
    to.QuadPart = position;
    if (!SetFilePointerEx(AsHandle(handle_), to, nullptr, FILE_BEGIN)) return LastError();
    return 0;
}

int File::Read(void* buffer, std::size_t count, std::size_t& got) {
    got = 0;
    if (!IsOpen()) return kErrorInvalidHandle;
    if (int fault = TakeFault(FaultOp::Read)) return fault;
    if (InMemory()) return ReadMemory(buffer, count, got);
    auto* out = static_cast<char*>(buffer);
    while (got < count) {
        // ReadFile takes a DWORD count, so large reads go in chunks of at most 0x40000000 bytes; a
        // 3 GiB request makes three calls.
        DWORD chunk = static_cast<DWORD>(count - got > 0x40000000u ? 0x40000000u : count - got);
        DWORD n = 0;
        if (!ReadFile(AsHandle(handle_), out + got, chunk, &n, nullptr)) return LastError();
        // A zero-byte read is end of file. The call still returns 0 with got below count, so
        // callers must compare got.
        if (n == 0) break;
        got += n;
    }
    return 0;
}

int File::Write(const void* buffer, std::size_t count, std::size_t& written) {
    written = 0;
    if (!IsOpen()) return kErrorInvalidHandle;
    if (int fault = TakeFault(FaultOp::Write)) return fault;
    if (InMemory()) return kErrorAccessDenied;
    auto* in = static_cast<const char*>(buffer);
    while (written < count) {
        DWORD chunk = static_cast<DWORD>(count - written > 0x40000000u ? 0x40000000u : count - written);
        DWORD n = 0;
        if (!WriteFile(AsHandle(handle_), in + written, chunk, &n, nullptr)) return LastError();
        // A zero-byte write stops the loop. The call returns 0 with written below count, so
        // callers must compare written.
        if (n == 0) break;
        written += n;
    }
    return 0;
}

int File::Size(std::int64_t& size) {
    if (!IsOpen()) return kErrorInvalidHandle;
    if (InMemory()) {
        size = static_cast<std::int64_t>(memorySize_);
        return 0;
    }
    LARGE_INTEGER s;
    if (!GetFileSizeEx(AsHandle(handle_), &s)) return LastError();
    size = s.QuadPart;
    return 0;
}

int File::SetDosDateTime(std::uint32_t dosDateTime) {
    if (!IsOpen()) return kErrorInvalidHandle;
    if (InMemory()) return kErrorAccessDenied;
    FILETIME local, utc;
    // The high 16 bits hold the DOS date and the low 16 the time. DOS times are local, so they are
    // converted to UTC before only the last-write time is set.
    if (!DosDateTimeToFileTime(static_cast<WORD>(dosDateTime >> 16), static_cast<WORD>(dosDateTime & 0xFFFF), &local))
        return LastError();
    if (!LocalFileTimeToFileTime(&local, &utc)) return LastError();
    if (!SetFileTime(AsHandle(handle_), nullptr, nullptr, &utc)) return LastError();
    return 0;
}

int File::SetUtcTimes(const UtcTime& modified, const UtcTime* accessed) {
    if (!IsOpen()) return kErrorInvalidHandle;
    if (InMemory()) return kErrorAccessDenied;
    FILETIME written, read;
    if (!win32::FileTimeOf(modified, written) || (accessed != nullptr && !win32::FileTimeOf(*accessed, read)))
        return kErrorInvalidParameter;
    // The creation time is never changed, and the access time only when accessed is given.
    if (!SetFileTime(AsHandle(handle_), nullptr, accessed != nullptr ? &read : nullptr, &written)) return LastError();
    return 0;
}

// Windows keeps no Unix permissions: the read-only mark comes with the attributes.
int File::SetUnixPermissions(std::uint32_t) {
    if (!IsOpen()) return kErrorInvalidHandle;
    if (InMemory()) return kErrorAccessDenied;
    return 0;
}

// Windows reaches the file by its name here: the handle's way to set
// attributes is not there on every system the program runs on.
int File::SetAttributes(const std::string& path, std::uint32_t attributes) {
    if (!IsOpen()) return kErrorInvalidHandle;
    if (InMemory()) return kErrorAccessDenied;
    return platform::SetAttributes(path, attributes);
}

int File::Close() {
    if (!IsOpen()) return 0;
    // handle_ is marked closed and the counter decremented before CloseHandle, so the File ends
    // closed even if CloseHandle fails.
    std::intptr_t handle = std::exchange(handle_, kClosed);
    CountFileClosed();
    // The planned fault is taken only after the handle is marked closed, and the real handle is
    // still released. A real close error is returned ahead of a planned one.
    int fault = TakeFault(FaultOp::Close);
    if (handle != kInMemory && !CloseHandle(AsHandle(handle))) return LastError();
    if (fault) return fault;
    return 0;
}

} // namespace mx::platform
