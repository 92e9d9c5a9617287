#pragma once
// The in-memory registry behind the Linux RegKey: two roots, keys found without
// regard to ASCII case but keeping the spelling they were created with, values
// with their type and raw bytes.
#include <map>
#include <memory>
#include <string>

#include "platform/Registry.h"

namespace mx::platform::posix {

struct RegistryValue {
    std::string name;
    RegValueType type = RegValueType::String;
    std::string data;
};

struct RegistryKey {
    std::string name;
    // Both keyed by the folded name.
    std::map<std::string, std::unique_ptr<RegistryKey>> subkeys;
    std::map<std::string, RegistryValue> values;
};

// "HKCU" or "HKLM", as the journal names the roots.
const char* RegistryRootName(RegRoot root);
// The key at path below root, or nullptr. Empty components ("a\\\\b", a leading
// or final "\") are skipped, as the system does.
RegistryKey* FindRegistryKey(RegRoot root, const std::string& path);
// The key at path, with any missing key on the way created; nullptr and 5 when
// something is missing and writes under the root are denied.
RegistryKey* CreateRegistryKey(RegRoot root, const std::string& path, int& error);
void SetRegistryValueIn(RegistryKey& key, const std::string& name, RegValueType type, const std::string& data);

bool RegistryWritesDenied(RegRoot root);
void DenyRegistryWritesUnder(RegRoot root, bool deny);
// Removes every key and value and every denial.
void ClearRegistry();

} // namespace mx::platform::posix
