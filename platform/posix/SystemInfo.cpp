#include "platform/SystemInfo.h"

#include <ctime>
#include <map>

#include "platform/HostPaths.h"
#include "platform/SystemErrors.h"
#include "platform/posix/OemToAnsiTable.h"

namespace mx::platform {

// Linux has no Windows folder; the stand-in is where Wine keeps it.
std::string WindowsFolder() { return "C:\\windows"; }

// Reported as the NT family, as Wine reports itself by default.
OsVersion GetOsVersion() { return {2, 6, 1}; }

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

} // namespace mx::platform
