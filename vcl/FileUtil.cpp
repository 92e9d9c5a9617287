/*
 * Implements the file copy and the shell launch on top of the platform layer. Failures are turned
 * into the library's exceptions.
 */
#include "vcl/FileUtil.h"

#include <vector>

#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/PathParts.h"
#include "platform/Shell.h"
#include "platform/SystemErrors.h"
#include "vcl/Backend.h"
#include "vcl/Exceptions.h"

namespace mx::vcl {
void CopyFile(const std::string& source, const std::string& destination) {
    std::string target = platform::FullPathName(destination);
    // A folder destination gets a backslash, if needed, and the source's file part appended.
    if (platform::FolderExists(target)) {
        if (target.back() != '\\') target += '\\';
        target += platform::FilePart(source);
    }
    platform::File in;
    if (in.OpenRead(source) != 0) throw EFOpenError(source);
    platform::File out;
    if (out.Create(target) != 0) throw EFCreateError(target);
    std::vector<char> block(8192);
    // A short read ends the loop. A file that is an exact multiple of 8192 bytes ends with one
    // empty read and an empty write.
    for (;;) {
        std::size_t got = 0;
        CheckIo(in.Read(block.data(), block.size(), got));
        std::size_t written = 0;
        CheckIo(out.Write(block.data(), got, written));
        // A short write raises the disk-full input/output error.
        if (written != got) throw EInOutError(platform::kErrorDiskFull);
        if (got < block.size()) break;
    }
    // Only the output's close is checked, since it may flush data.
    CheckIo(out.Close());
    in.Close();
}

void LaunchFile(const std::string& file, const std::string& parameters, const std::string& workingFolder,
                int showCommand) {
    platform::ShellOpen(Backend().MainWindowHandle(), file, parameters, workingFolder, showCommand);
}

} // namespace mx::vcl
