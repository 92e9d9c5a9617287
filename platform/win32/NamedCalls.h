#pragma once
// The system's calls that take a name, given the program's text. While the
// program speaks the ANSI code page (the wizard, the component's own tests)
// they are the ANSI calls, so names meet exactly what Windows does with them,
// the classic length limit included; with host names, the wide calls on
// UTF-8 made UTF-16, past that limit where a path needs it (WidePath).
#include <string>
#include <windows.h>

namespace mx::platform::win32 {

HANDLE OpenNamed(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags);
DWORD AttributesNamed(const std::string& path);
BOOL SetAttributesNamed(const std::string& path, DWORD attributes);
BOOL MakeFolderNamed(const std::string& path);
BOOL MoveNamed(const std::string& from, const std::string& to, DWORD flags);
BOOL DeleteNamed(const std::string& path);
BOOL RemoveFolderNamed(const std::string& path);
// Whether a find-first search for the name finds anything.
bool FoundNamed(const std::string& path);
BOOL FreeSpaceNamed(const std::string& folder, ULARGE_INTEGER& available);

} // namespace mx::platform::win32
