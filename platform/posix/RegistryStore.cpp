/*
 * Keeps two in-memory registry trees, one per root, and a write-denial flag for each root, all in
 * one process-wide Store. A path is split at backslashes into names. Each name is looked up in a
 * key's subkeys map by its FoldCase form, so lookups ignore ASCII case while a key keeps the
 * spelling it was created with. CreateRegistryKey walks the tree as FindRegistryKey does but adds
 * missing keys, and refuses only when a key would have to be added under a denied root.
 */
#include "platform/posix/RegistryStore.h"

#include <vector>

#include "platform/SystemErrors.h"
#include "platform/posix/StandinSettings.h"

namespace mx::platform::posix {

namespace {

struct Store {
    RegistryKey currentUser;
    RegistryKey localMachine;
    bool denyCurrentUser = false;
    bool denyLocalMachine = false;
};

Store& TheStore() {
    static Store store;
    return store;
}

RegistryKey& Root(RegRoot root) {
    return root == RegRoot::CurrentUser ? TheStore().currentUser : TheStore().localMachine;
}

std::vector<std::string> SplitKeyPath(const std::string& path) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // The <= lets the last component, which has no backslash after it, be taken. start goes past
    // size only after the final piece.
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) names.emplace_back(path, start, end - start);
        start = end + 1;
    }
    return names;
}

} // namespace

const char* RegistryRootName(RegRoot root) { return root == RegRoot::CurrentUser ? "HKCU" : "HKLM"; }

RegistryKey* FindRegistryKey(RegRoot root, const std::string& path) {
    RegistryKey* key = &Root(root);
    for (const auto& name : SplitKeyPath(path)) {
        auto it = key->subkeys.find(FoldCase(name));
        if (it == key->subkeys.end()) return nullptr;
        key = it->second.get();
    }
    return key;
}

RegistryKey* CreateRegistryKey(RegRoot root, const std::string& path, int& error) {
    error = 0;
    RegistryKey* key = &Root(root);
    for (const auto& name : SplitKeyPath(path)) {
        // operator[] inserts an empty slot before the check below, so the check can see whether
        // the key is new.
        auto& slot = key->subkeys[FoldCase(name)];
        if (!slot) {
            // Existing keys are walked through even under a denied root; only adding a key is
            // refused.
            if (RegistryWritesDenied(root)) {
                // The empty slot that operator[] just inserted is removed so no null child is left
                // for FindRegistryKey to dereference.
                key->subkeys.erase(FoldCase(name));
                error = kErrorAccessDenied;
                return nullptr;
            }
            slot = std::make_unique<RegistryKey>();
            slot->name = name;
        }
        key = slot.get();
    }
    return key;
}

void SetRegistryValueIn(RegistryKey& key, const std::string& name, RegValueType type, const std::string& data) {
    // try_emplace leaves an existing value in place, so a rewrite changes only the type and data.
    auto [it, added] = key.values.try_emplace(FoldCase(name));
    // A value keeps the spelling it was first written with, as a key does.
    if (added) it->second.name = name;
    it->second.type = type;
    it->second.data = data;
}

bool RegistryWritesDenied(RegRoot root) {
    return root == RegRoot::CurrentUser ? TheStore().denyCurrentUser : TheStore().denyLocalMachine;
}

void DenyRegistryWritesUnder(RegRoot root, bool deny) {
    (root == RegRoot::CurrentUser ? TheStore().denyCurrentUser : TheStore().denyLocalMachine) = deny;
}

// Assigning a fresh Store frees every key through its unique_ptr and lifts both denials.
void ClearRegistry() { TheStore() = Store{}; }

} // namespace mx::platform::posix
