#pragma once
// What a host's files keep beyond what Windows keeps, for a program that lands
// files as their owners' systems described them (mxunzip): Unix permissions
// and symbolic links on Linux. Windows keeps neither for such a program (a
// link needs rights an ordinary user lacks), so there a link's target is
// written as a file's text, as other extractors write it.
#include <cstdint>
#include <string>

#include "platform/UtcTime.h"

namespace mx::platform {

bool HostKeepsUnixModes();
bool HostMakesLinks();

// Makes a symbolic link at path, which must be free, holding target as given:
// nothing here resolves or judges the target, the caller must.
int MakeLink(const std::string& target, const std::string& path);
// Dates a link itself (never what it points at).
int DateLink(const std::string& path, const UtcTime& modified);
// Dates a folder where modified is given and, where permissions is given and
// the host keeps them, gives it those Unix permission bits (at most 0777). A
// link at path is not followed: it is refused with kErrorAccessDenied.
int StampFolder(const std::string& path, const UtcTime* modified, const std::uint32_t* permissions);

} // namespace mx::platform
