#include "platform/SystemInfo.h"

#include <ctime>
#include <map>

#include "platform/HostPaths.h"
#include "platform/SystemErrors.h"
#include "platform/posix/OemToAnsiTable.h"
#include "platform/posix/StandinSettings.h"

namespace mx::platform {

// Linux has no Windows folder and no Windows version: both are stand-ins tests
// can set (by default where Wine keeps the folder and what Wine reports).
std::string WindowsFolder() { return posix::Settings().windowsFolder; }

OsVersion GetOsVersion() { return posix::Settings().osVersion; }

std::string ConvertOemToAnsi(const std::string& text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(posix::kOem437ToAnsi1252[static_cast<unsigned char>(c)]);
    return out;
}

std::uint32_t TickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

int QueryVolume(char driveLetter) { return DriveMapped(driveLetter) ? 0 : kErrorPathNotFound; }

std::string SystemErrorText(int errorCode) {
    static const std::map<int, std::string> texts{
        {kErrorFileNotFound, "The system cannot find the file specified."},
        {kErrorPathNotFound, "The system cannot find the path specified."},
        {kErrorTooManyOpenFiles, "The system cannot open the file."},
        {kErrorAccessDenied, "Access is denied."},
        {kErrorNotReady, "The device is not ready."},
        {kErrorDiskFull, "There is not enough space on the disk."},
        {kErrorAlreadyExists, "Cannot create a file when that file already exists."},
    };
    auto it = texts.find(errorCode);
    return it != texts.end() ? it->second : "Unknown error " + std::to_string(errorCode) + ".";
}

// Programs here carry no Windows version resource.
std::string ProductVersionOf(const std::string&) { return {}; }

} // namespace mx::platform
