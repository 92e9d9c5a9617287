#pragma once
// The settable parts of the Linux stand-ins, shared by the back-end files that
// read them. Tests change them only through Standins.h.
#include <cstdint>
#include <map>
#include <string>

#include "platform/Shell.h"
#include "platform/SystemInfo.h"

namespace mx::platform::posix {

struct StandinSettings {
    std::string windowsFolder = "C:\\windows";
    // The NT family, version 6.1, as Wine reports itself by default.
    OsVersion osVersion{2, 6, 1};
    // Resource names are matched as Windows matches them: upper-cased.
    std::map<std::string, std::string> resources;
    std::string moduleFileName = "C:\\dist\\mx_setup.exe";
    bool failProfileWrites = false;
    ShellLinkResult shellLinkFailure;
};

StandinSettings& Settings();

// Windows compares registry, INI and resource names without regard to ASCII case.
std::string FoldCase(const std::string& text);
bool SameFolded(const std::string& a, const std::string& b);

} // namespace mx::platform::posix
