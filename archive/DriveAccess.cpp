/*
 * Checks that the volume of a drive-letter path answers before a file there is opened. While it
 * does not, the owner is asked whether to retry.
 */
#include <cctype>

#include "archive/Messages.h"
#include "archive/ZipCommon.h"
#include "platform/File.h"
#include "platform/SystemInfo.h"

namespace mx::archive {

bool TZipCommon::DriveAccessible(const std::string& name) {
    // Names without a drive letter and colon, such as relative paths, are not checked at all.
    if (name.size() < 3 || name[1] != ':') return true;
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    // Loops until the volume answers or the owner declines a retry.
    for (;;) {
        int error = platform::QueryVolume(letter);
        if (error == 0) return true;
        std::string text = std::string{letter} + ":\\ " + MessageText(msgNotAccessible) + "\r\n\r\n" +
                           platform::SystemErrorText(error);
        // Without an owner to ask there is nobody to press Retry.
        if (!AskRetry || !AskRetry(text)) return false;
    }
}

bool TZipCommon::OpenForRead(platform::File& file, const std::string& name) {
    if (!DriveAccessible(name)) return false;
    return file.OpenRead(name) == 0;
}

} // namespace mx::archive
