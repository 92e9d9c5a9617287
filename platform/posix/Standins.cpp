/*
 * Test-facing setters over the shared StandinSettings and the in-memory registry. Each setter
 * writes straight into the process-wide Settings() object or the registry store, and the back-end
 * files read those same objects, so the next call that reads them sees the change. ResetStandins
 * restores both to defaults and, in test-seam builds, empties the journal. Resource and registry
 * value names are stored by their folded form so lookups ignore ASCII case.
 */
#include "platform/posix/Standins.h"

#include <cctype>

#include "platform/Journal.h"
#include "platform/posix/RegistryStore.h"
#include "platform/posix/StandinSettings.h"

namespace mx::platform::posix {

StandinSettings& Settings() {
    static StandinSettings settings;
    return settings;
}

std::string FoldCase(const std::string& text) {
    std::string folded(text);
    // The cast to unsigned char keeps bytes above 0x7F from reaching toupper as negative values.
    for (char& c : folded)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return folded;
}

bool SameFolded(const std::string& a, const std::string& b) { return FoldCase(a) == FoldCase(b); }

void ResetStandins() {
    Settings() = StandinSettings{};
    ClearRegistry();
#ifdef MX_TEST_SEAMS
    TakeJournal();
#endif
}

void SetWindowsFolder(const std::string& folder) { Settings().windowsFolder = folder; }

void SetOsVersion(OsVersion version) { Settings().osVersion = version; }

void SetRegistryValue(RegRoot root, const std::string& keyPath, const std::string& name, RegValueType type,
                      const std::string& data) {
    // Seeding is the test's doing, not the program's: no denial, no journal.
    bool denied = RegistryWritesDenied(root);
    DenyRegistryWritesUnder(root, false);
    int error = 0;
    RegistryKey* key = CreateRegistryKey(root, keyPath, error);
    DenyRegistryWritesUnder(root, denied);
    SetRegistryValueIn(*key, name, type, data);
}

bool GetRegistryValue(RegRoot root, const std::string& keyPath, const std::string& name, std::string& data) {
    RegistryKey* key = FindRegistryKey(root, keyPath);
    if (!key) return false;
    auto value = key->values.find(FoldCase(name));
    if (value == key->values.end()) return false;
    data = value->second.data;
    return true;
}

bool RegistryKeyExists(RegRoot root, const std::string& keyPath) { return FindRegistryKey(root, keyPath) != nullptr; }

void RemoveRegistryKey(RegRoot root, const std::string& keyPath) {
    // The path is split at its last backslash. "Software\\Mx" gives parent "Software" and name
    // "Mx". A path with no backslash removes a child of the root.
    const auto cut = keyPath.find_last_of('\\');
    RegistryKey* parent = FindRegistryKey(root, cut == std::string::npos ? "" : keyPath.substr(0, cut));
    // Erasing the unique_ptr frees the whole subtree. A missing parent leaves the registry as it
    // was.
    if (parent) parent->subkeys.erase(FoldCase(cut == std::string::npos ? keyPath : keyPath.substr(cut + 1)));
}

void DenyRegistryWrites(RegRoot root, bool deny) { DenyRegistryWritesUnder(root, deny); }

void SetModuleResource(const std::string& name, const std::string& bytes) {
    Settings().resources[FoldCase(name)] = bytes;
}

void SetModuleFileName(const std::string& windowsPath) { Settings().moduleFileName = windowsPath; }

void FailProfileWrites(bool fail) { Settings().failProfileWrites = fail; }

void FailShellLinks(ShellLinkResult::Failure failure, std::int32_t code) {
    Settings().shellLinkFailure = ShellLinkResult{failure, code};
}

} // namespace mx::platform::posix
