/*
 * RegKey holds one open registry key as an integer, handle_, with 0 meaning no key. Open and
 * Create first close any key held, then ask TakeFault, and only then call the registry. Every
 * other member needs an open key and otherwise returns ERROR_INVALID_HANDLE. Errors are the
 * registry's own codes as int, and all calls use the ANSI functions with full access.
 */
#include "platform/Registry.h"

#include <utility>
#include <vector>

#include <windows.h>

#include "platform/Faults.h"

namespace mx::platform {

namespace {

// Every root other than CurrentUser means the local machine.
HKEY RootKey(RegRoot root) { return root == RegRoot::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }

HKEY AsKey(std::intptr_t handle) { return reinterpret_cast<HKEY>(handle); }

// Types not listed, such as REG_MULTI_SZ, are reported as Other; their bytes are still returned.
RegValueType TypeOf(DWORD type) {
    switch (type) {
    case REG_SZ: return RegValueType::String;
    case REG_EXPAND_SZ: return RegValueType::ExpandString;
    case REG_BINARY: return RegValueType::Binary;
    case REG_DWORD: return RegValueType::DWord;
    default: return RegValueType::Other;
    }
}

} // namespace

// With an empty path the system hands out a handle of the root itself, so a
// root key is closed like any other.
int RegKey::Open(RegRoot root, const std::string& path) {
    // The old key is closed first, so a failed open leaves the object closed rather than still on
    // the old key.
    Close();
    if (int fault = TakeFault(FaultOp::RegistryOpen)) return fault;
    HKEY key = nullptr;
    LONG error = RegOpenKeyExA(RootKey(root), path.c_str(), 0, KEY_ALL_ACCESS, &key);
    if (error != ERROR_SUCCESS) return static_cast<int>(error);
    handle_ = reinterpret_cast<std::intptr_t>(key);
    return 0;
}

int RegKey::Create(RegRoot root, const std::string& path) {
    // An empty path is opened, not created, so the RegistryOpen fault applies instead of
    // RegistryWrite.
    if (path.empty()) return Open(root, path);
    Close();
    if (int fault = TakeFault(FaultOp::RegistryWrite)) return fault;
    HKEY key = nullptr;
    LONG error = RegCreateKeyExA(RootKey(root), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                 nullptr, &key, nullptr);
    if (error != ERROR_SUCCESS) return static_cast<int>(error);
    handle_ = reinterpret_cast<std::intptr_t>(key);
    return 0;
}

int RegKey::Query(const std::string& name, RegValueType& type, std::string& data) const {
    if (!IsOpen()) return ERROR_INVALID_HANDLE;
    DWORD rawType = 0;
    DWORD size = 0;
    // With no buffer, this call only reports the value's type and size; a missing value ends in
    // the error return below.
    LONG error = RegQueryValueExA(AsKey(handle_), name.c_str(), nullptr, &rawType, nullptr, &size);
    std::vector<BYTE> buffer;
    // The value may grow between asking for its size and reading it.
    while (error == ERROR_SUCCESS || error == ERROR_MORE_DATA) {
        // One spare byte is added on each try.
        buffer.resize(size + 1);
        // size goes in as the buffer's capacity and comes back as the bytes written.
        size = static_cast<DWORD>(buffer.size());
        // On ERROR_MORE_DATA, size now holds the larger size the value needs, and the loop grows
        // the buffer to it.
        error = RegQueryValueExA(AsKey(handle_), name.c_str(), nullptr, &rawType, buffer.data(), &size);
        if (error == ERROR_SUCCESS) break;
    }
    if (error != ERROR_SUCCESS) return static_cast<int>(error);
    std::string bytes(reinterpret_cast<const char*>(buffer.data()), size);
    // Only one trailing NUL of a string value is removed, so stored "abc\0" of size 4 comes back
    // as "abc".
    if ((rawType == REG_SZ || rawType == REG_EXPAND_SZ) && !bytes.empty() && bytes.back() == '\0') bytes.pop_back();
    type = TypeOf(rawType);
    data = std::move(bytes);
    return 0;
}

int RegKey::SetString(const std::string& name, const std::string& value) {
    if (!IsOpen()) return ERROR_INVALID_HANDLE;
    if (int fault = TakeFault(FaultOp::RegistryWrite)) return fault;
    // The length counts the terminating NUL, so the stored string carries its own terminator.
    return static_cast<int>(RegSetValueExA(AsKey(handle_), name.c_str(), 0, REG_SZ,
                                           reinterpret_cast<const BYTE*>(value.c_str()),
                                           static_cast<DWORD>(value.size() + 1)));
}

int RegKey::SetDWord(const std::string& name, std::uint32_t value) {
    if (!IsOpen()) return ERROR_INVALID_HANDLE;
    if (int fault = TakeFault(FaultOp::RegistryWrite)) return fault;
    const DWORD data = value;
    return static_cast<int>(
        RegSetValueExA(AsKey(handle_), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data));
}

int RegKey::DeleteSubKey(const std::string& name) {
    if (!IsOpen()) return ERROR_INVALID_HANDLE;
    // RegDeleteKeyA removes only a subkey that has no subkeys of its own; otherwise its error code
    // is returned.
    return static_cast<int>(RegDeleteKeyA(AsKey(handle_), name.c_str()));
}

void RegKey::Close() {
    // handle_ is zeroed before the key is closed, so a second Close does nothing.
    if (handle_ != 0) RegCloseKey(AsKey(std::exchange(handle_, 0)));
}

} // namespace mx::platform
