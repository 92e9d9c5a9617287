#pragma once
// Windows paths are the program's own vocabulary; only this layer turns them into
// the host's. On Windows both are the same. On Linux the drive Z: is "/" (as
// under Wine), a path without a drive is on the current drive, and tests can map
// further drive letters to host folders.
#include <string>

namespace mx::platform {

// Maps a drive letter to a host folder ("" removes the mapping).
void MapDrive(char letter, const std::string& hostFolder);
std::string ToHostPath(const std::string& windowsPath);
// Whether the drive letter leads anywhere on the host.
bool DriveMapped(char letter);
std::string FromHostPath(const std::string& hostPath);

// Whether names are found as spelled only. By default, as on Windows, a name
// that is not there as spelled is also looked for without regard to ASCII case;
// a program that writes onto a case-sensitive host turns this on so that names
// differing only in case stay separate files. Windows has no such setting.
void SetCaseSensitiveNames(bool on);
// Whether the host opens "CON", "NUL", "COM1"... (in any folder, with any
// extension) as devices rather than files: Windows does, Linux does not.
bool HostReservesDeviceNames();

} // namespace mx::platform
