// RegKey on Linux: a handle names a key of the in-memory registry by its root
// and path, and every call finds the key again, so a handle outliving a reset
// of the stand-ins reports the key as deleted instead of reaching freed memory.
#include "platform/Registry.h"

#include <map>
#include <utility>

#include "platform/Faults.h"
#include "platform/Journal.h"
#include "platform/SystemErrors.h"
#include "platform/posix/RegistryStore.h"
#include "platform/posix/StandinSettings.h"

namespace mx::platform {

namespace {

// Returned when a handle is known but its key can no longer be found.
constexpr int kErrorKeyDeleted = 1018;

// A root and path rather than a pointer, so every call looks the key up again through
// FindRegistryKey.
struct OpenKey {
    RegRoot root;
    std::string path; // as the caller spelt it; the journal shows it so
};

std::map<std::intptr_t, OpenKey>& OpenKeys() {
    static std::map<std::intptr_t, OpenKey> keys;
    return keys;
}

std::intptr_t AddHandle(RegRoot root, const std::string& path) {
    // Handles start at 1 and only grow, so 0 means no handle and a closed number is never handed
    // out again.
    static std::intptr_t last = 0;
    OpenKeys().emplace(++last, OpenKey{root, path});
    return last;
}

std::string KeyName(RegRoot root, const std::string& path) {
    std::string name = posix::RegistryRootName(root);
    // One backslash goes between the root name and the path, whether or not the path starts with
    // one.
    if (!path.empty()) name += (path.front() == '\\' ? "" : "\\") + path;
    return name;
}

int SetValueOf(std::intptr_t handle, const std::string& name, RegValueType type, const std::string& data,
               const std::string& shown) {
    // Checks run in order: unknown handle, vanished key, denied root, then an injected fault. A
    // fault is taken only when the write could otherwise go ahead.
    auto open = OpenKeys().find(handle);
    if (open == OpenKeys().end()) return kErrorInvalidHandle;
    const auto& [root, path] = open->second;
    posix::RegistryKey* key = posix::FindRegistryKey(root, path);
    if (!key) return kErrorKeyDeleted;
    if (posix::RegistryWritesDenied(root)) return kErrorAccessDenied;
    if (int fault = TakeFault(FaultOp::RegistryWrite)) return fault;
    posix::SetRegistryValueIn(*key, name, type, data);
    // An empty name is journaled as "@".
    JournalAppend("reg set " + KeyName(root, path) + " " + (name.empty() ? "@" : name) + "=" + shown);
    return 0;
}

} // namespace

int RegKey::Open(RegRoot root, const std::string& path) {
    // Any handle already held is closed first, so after a failure the object holds none.
    Close();
    if (int fault = TakeFault(FaultOp::RegistryOpen)) return fault;
    // Open never creates; a missing key is file not found.
    if (!posix::FindRegistryKey(root, path)) return kErrorFileNotFound;
    handle_ = AddHandle(root, path);
    return 0;
}

int RegKey::Create(RegRoot root, const std::string& path) {
    Close();
    if (int fault = TakeFault(FaultOp::RegistryWrite)) return fault;
    int error = 0;
    if (!posix::CreateRegistryKey(root, path, error)) return error;
    handle_ = AddHandle(root, path);
    JournalAppend("reg create " + KeyName(root, path));
    return 0;
}

int RegKey::Query(const std::string& name, RegValueType& type, std::string& data) const {
    auto open = OpenKeys().find(handle_);
    if (open == OpenKeys().end()) return kErrorInvalidHandle;
    posix::RegistryKey* key = posix::FindRegistryKey(open->second.root, open->second.path);
    if (!key) return kErrorKeyDeleted;
    // Values are stored under FoldCase of their name, so the lookup folds case the same way.
    auto value = key->values.find(posix::FoldCase(name));
    if (value == key->values.end()) return kErrorFileNotFound;
    type = value->second.type;
    data = value->second.data;
    return 0;
}

int RegKey::SetString(const std::string& name, const std::string& value) {
    return SetValueOf(handle_, name, RegValueType::String, value, value);
}

int RegKey::SetDWord(const std::string& name, std::uint32_t value) {
    std::string data;
    // Four bytes, lowest first: 0x01020304 is stored as 04 03 02 01, while the journal shows the
    // decimal number.
    for (int shift = 0; shift < 32; shift += 8)
        data += static_cast<char>((value >> shift) & 0xFF);
    return SetValueOf(handle_, name, RegValueType::DWord, data, std::to_string(value));
}

int RegKey::DeleteSubKey(const std::string& name) {
    auto open = OpenKeys().find(handle_);
    if (open == OpenKeys().end()) return kErrorInvalidHandle;
    const auto& [root, path] = open->second;
    posix::RegistryKey* key = posix::FindRegistryKey(root, path);
    if (!key) return kErrorKeyDeleted;
    if (posix::RegistryWritesDenied(root)) return kErrorAccessDenied;
    auto sub = key->subkeys.find(posix::FoldCase(name));
    if (sub == key->subkeys.end()) return kErrorFileNotFound;
    // A subkey with subkeys of its own is refused, so only leaf keys are deleted.
    if (!sub->second->subkeys.empty()) return kErrorAccessDenied;
    key->subkeys.erase(sub);
    JournalAppend("reg delete " + KeyName(root, path + "\\" + name));
    return 0;
}

void RegKey::Close() {
    // handle_ is cleared as it is erased, so a second Close does nothing.
    if (handle_ != 0) OpenKeys().erase(std::exchange(handle_, 0));
}

} // namespace mx::platform
