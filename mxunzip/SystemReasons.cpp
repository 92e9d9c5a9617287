#include "mxunzip/SystemReasons.h"

#include <system_error>

#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/PathParts.h"
#include "platform/SystemErrors.h"

namespace mx::unzip {

std::string HostErrorText(int code) {
#ifdef _WIN32
    if (code == kFileInTheWay) return "a file stands where a folder of the path must be";
    std::string text = std::system_category().message(code);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text;
#else
    using namespace mx::platform;
    std::errc e;
    switch (code) {
    case kErrorFileNotFound:
    case kErrorPathNotFound: e = std::errc::no_such_file_or_directory; break;
    case kErrorTooManyOpenFiles: e = std::errc::too_many_files_open; break;
    case kErrorAccessDenied: e = std::errc::permission_denied; break;
    case kErrorNotEnoughMemory: e = std::errc::not_enough_memory; break;
    case kErrorWriteFault:
    case kErrorReadFault:
    case kErrorHandleEof: e = std::errc::io_error; break;
    case kErrorSharingViolation: e = std::errc::device_or_resource_busy; break;
    case kErrorFileExists:
    case kErrorAlreadyExists: e = std::errc::file_exists; break;
    case kErrorDiskFull: e = std::errc::no_space_on_device; break;
    case kErrorInvalidName:
    case kErrorInvalidParameter: e = std::errc::invalid_argument; break;
    case kErrorFilenameTooLong: e = std::errc::filename_too_long; break;
    case kErrorDirNotEmpty: e = std::errc::directory_not_empty; break;
    case kFileInTheWay: e = std::errc::not_a_directory; break;
    default: return "system error " + std::to_string(code);
    }
    return std::make_error_code(e).message();
#endif
}

int WhyNoFile(const std::string& name) {
    // The deepest folder that exists: the create makes those missing below
    // it, so that is where a file or a folder could not be made. It is looked
    // for from the top down, as each look-up costs as much as its path is
    // long: from the bottom, a name of thousands of levels costs thousands of
    // look-ups of thousands of levels.
    const std::string target = platform::FileDir(name);
    std::string folder;
    // A drive's root, or a share's, is taken as there.
    std::size_t start = 0;
    if (target.size() >= 2 && target[1] == ':') {
        folder = target.substr(0, 2) + "\\";
        start = 3;
    } else if (target.rfind("\\\\", 0) == 0) {
        const std::size_t share = target.find('\\', target.find('\\', 2) + 1);
        folder = target.substr(0, share);
        start = share == std::string::npos ? target.size() : share + 1;
    }
    while (start < target.size()) {
        std::size_t end = target.find('\\', start);
        if (end == std::string::npos) end = target.size();
        const std::string level = target.substr(0, end);
        start = end + 1;
        if (level.empty()) continue; // a path from the drive's root: "\\dir"
        if (platform::FolderExists(level)) {
            folder = level;
            continue;
        }
        if (platform::FindFirstExists(level)) return kFileInTheWay;
        break;
    }
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    // Nothing of a relative path there: the current folder is where it fails.
    const std::string probe = (folder.empty() ? std::string(".") : folder) + "\\.mxprobe.tmp";
    platform::File file;
    const int error = file.CreateNew(probe);
    if (error == 0) {
        file.Close();
        platform::RemoveFile(probe);
    }
    return error;
}

} // namespace mx::unzip
