#pragma once
// Knobs of the Linux stand-ins for services Linux does not have, for tests: the
// Windows folder and version, an in-memory registry, the program's resources,
// and planned failures of the registry and the INI writer.
#include <cstdint>
#include <string>

#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/SystemInfo.h"

namespace mx::platform::posix {

// Back to the start state: Windows folder "C:\windows", NT 6.1, an empty
// registry that allows everything, no resources, no planned failures, an empty
// journal.
void ResetStandins();

void SetWindowsFolder(const std::string& folder);
void SetOsVersion(OsVersion version);

// Seeds a value (the key and the keys above it are created); type and raw bytes.
void SetRegistryValue(RegRoot root, const std::string& keyPath, const std::string& name, RegValueType type,
                      const std::string& data);
// Reads back a text value; false when the key or value is missing.
bool GetRegistryValue(RegRoot root, const std::string& keyPath, const std::string& name, std::string& data);
bool RegistryKeyExists(RegRoot root, const std::string& keyPath);
// Removes a seeded key with everything below it, as if the machine never had it.
void RemoveRegistryKey(RegRoot root, const std::string& keyPath);
// Creating a missing key or setting a value below the root fails with "access
// denied"; existing keys still open.
void DenyRegistryWrites(RegRoot root, bool deny);

void SetModuleResource(const std::string& name, const std::string& bytes);
void SetModuleFileName(const std::string& windowsPath);

// Every INI write fails from now on (until the next reset).
void FailProfileWrites(bool fail);
// The shell link object cannot be made (failure CreateFailed with this code) or
// lacks an interface (NoInterface); 0 and false restore it.
void FailShellLinks(ShellLinkResult::Failure failure, std::int32_t code);

} // namespace mx::platform::posix
