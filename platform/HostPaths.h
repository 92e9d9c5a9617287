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
// Whether names are the host's rather than Windows'. Off by default: the
// component and the wizard name files as Windows does (on Linux, as the
// program does under Wine, so tests here predict the Windows build). A
// program that lands names as its host allows (mxunzip) turns it on before it
// names any file. On Linux a name may then hold ":" and "\" and end in dots
// or spaces: inside the program's paths those travel as stand-ins
// (HostNameComponent makes them) that ToHostPath gives back and FromHostPath
// makes. On Windows the program's text is then UTF-8 instead of the ANSI code
// page, and paths longer than the classic limit are reached.
void UseHostNames(bool on);
bool HostNamesOn();

// Whether the host opens "CON", "NUL", "COM1"... (in any folder, with any
// extension) as devices rather than files: Windows does, Linux does not.
bool HostReservesDeviceNames();

} // namespace mx::platform
