#include "archive/ERaise.h"
#include "archive/Messages.h"
#include "archive/ZipCommon.h"
#include "platform/File.h"

namespace mx::archive {

void TZipCommon::DetectArcType() {
    if (archiveFile_.empty()) {
        arcType_ = atNA;
        return;
    }
    arcType_ = atFileOpenErr;
    platform::File file;
    if (!DriveAccessible(archiveFile_) || !OpenForRead(file, archiveFile_)) return;
    arcType_ = atUnknown;
    if (file.Close() != 0) RaiseError(archiveFile_, "", "0", msgErrorClosingFile);
}

} // namespace mx::archive
