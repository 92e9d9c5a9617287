// Private-profile files on Linux are real files, written where the Windows
// path leads on the host, in the form Wine gives them (see IniText.h).
#include "platform/Profile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/Journal.h"
#include "platform/SystemInfo.h"
#include "platform/posix/FolderNameCache.h"
#include "platform/posix/IniText.h"
#include "platform/posix/PosixState.h"
#include "platform/posix/StandinSettings.h"

namespace mx::platform {

namespace {

// The system looks for a name without any folder in the Windows folder.
std::string ProfilePath(const std::string& file) {
    if (file.find_first_of("\\/:") != std::string::npos) return file;
    std::string folder = WindowsFolder();
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    return folder + file;
}

bool ReadWhole(const std::string& hostPath, std::string& text) {
    int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[16384];
    ssize_t n = 0;
    while ((n = read(fd, buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return n == 0;
}

bool WriteWhole(const std::string& hostPath, const std::string& text) {
    int fd = open(hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return close(fd) == 0 && done == text.size();
}

} // namespace

bool WriteProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value) {
    if (posix::Settings().failProfileWrites) return false;
    const std::string path = ProfilePath(file);
    const posix::HostEntry entry = posix::ResolveHostEntry(path);
    if (entry.path.empty()) return false;
    std::string text;
    // An existing file that cannot be read is left alone rather than replaced
    // by the one new entry.
    if (entry.exists && !ReadWhole(entry.path, text)) return false;
    const bool written = WriteWhole(entry.path, posix::UpdateIniText(text, section, key, value));
    if (!entry.exists && access(entry.path.c_str(), F_OK) == 0) posix::NoteEntryAdded(entry.path);
    if (!written) return false;
    JournalAppend("ini " + path + " [" + section + "] " + key + "=" + value);
    return true;
}

} // namespace mx::platform
