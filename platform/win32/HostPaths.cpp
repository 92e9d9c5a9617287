#include "platform/HostPaths.h"

namespace mx::platform {

// On Windows the host's paths are the program's own; drives are the system's.
void MapDrive(char, const std::string&) {}
std::string ToHostPath(const std::string& windowsPath) { return windowsPath; }
std::string FromHostPath(const std::string& hostPath) { return hostPath; }
bool DriveMapped(char) { return true; }
void SetCaseSensitiveNames(bool) {}
bool HostReservesDeviceNames() { return true; }

} // namespace mx::platform
