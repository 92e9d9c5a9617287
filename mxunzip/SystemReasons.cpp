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
    std::string folder = platform::FileDir(name);
    // The deepest folder that exists: the create makes those missing below
    // it, so that is where a file or a folder could not be made.
    while (!folder.empty() && !platform::FolderExists(folder)) {
        if (platform::FindFirstExists(folder)) return kFileInTheWay;
        const std::string parent = platform::FileDir(folder);
        if (parent == folder) break;
        folder = parent;
    }
    const std::string probe = folder + "\\.mxprobe.tmp";
    platform::File file;
    const int error = file.CreateNew(probe);
    if (error == 0) {
        file.Close();
        platform::RemoveFile(probe);
    }
    return error;
}

} // namespace mx::unzip
