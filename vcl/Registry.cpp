/*
 * Maps key paths onto the platform registry: names resolve against the current key, and only a
 * successful open replaces it.
 */
#include "vcl/Registry.h"

#include "vcl/Exceptions.h"

namespace mx::vcl {

// For example, with current key "Software\A", the key "B" resolves to "Software\A\B". The key "\B"
// resolves to "B", and "\" alone resolves to the root.
std::string TRegistry::Resolve(const std::string& key) const {
    if (!key.empty() && key.front() == '\\') return key.substr(1);
    if (!current_.IsOpen() || currentPath_.empty()) return key;
    if (key.empty()) return currentPath_;
    return currentPath_ + "\\" + key;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    const std::string path = Resolve(key);
    // The key is opened into a local first, so a failed open leaves the current key and its path
    // untouched.
    platform::RegKey opened;
    const int rc = canCreate ? opened.Create(root_, path) : opened.Open(root_, path);
    if (rc != 0) return false;
    current_ = std::move(opened);
    currentPath_ = path;
    return true;
}

void TRegistry::CreateKey(const std::string& key) {
    platform::RegKey created;
    if (created.Create(root_, Resolve(key)) != 0) throw ERegistryException("Failed to create key " + key);
}

void TRegistry::CloseKey() {
    current_.Close();
    currentPath_.clear();
}

std::string TRegistry::ReadString(const std::string& name) {
    // Without a current key there is nothing to read from.
    platform::RegValueType type{};
    std::string data;
    // No current key, or a value that cannot be queried, reads as empty text.
    if (!current_.IsOpen() || current_.Query(name, type, data) != 0) return {};
    if (type != platform::RegValueType::String && type != platform::RegValueType::ExpandString)
        throw ERegistryException("Invalid data type for '" + name + "'");
    return data;
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
    if (!current_.IsOpen() || current_.SetString(name, value) != 0)
        throw ERegistryException("Failed to set data for '" + name + "'");
}

} // namespace mx::vcl
