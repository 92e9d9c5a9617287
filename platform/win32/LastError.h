#pragma once
// The calling thread's last system error, as the int every caller reports.
#include <windows.h>

namespace mx::platform {

inline int LastError() { return static_cast<int>(GetLastError()); }

} // namespace mx::platform
