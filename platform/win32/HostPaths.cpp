#include "platform/HostPaths.h"

#include <atomic>

namespace mx::platform {

namespace {
std::atomic<bool> gHostNames{false};
} // namespace

// On Windows the host's paths are the program's own; drives are the system's.
void MapDrive(char, const std::string&) {}
std::string ToHostPath(const std::string& windowsPath) { return windowsPath; }
std::string FromHostPath(const std::string& hostPath) { return hostPath; }
bool DriveMapped(char) { return true; }
void SetCaseSensitiveNames(bool) {}
bool HostReservesDeviceNames() { return true; }
void UseHostNames(bool on) { gHostNames = on; }
bool HostNamesOn() { return gHostNames; }

} // namespace mx::platform
