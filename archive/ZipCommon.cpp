/*
 * Keeps the component's property setters and small services. Reading or writing the date setting
 * also writes it into the process-wide shared state, where a run reads it. Setting the archive
 * name normalises its separators, resets RecNum and runs detection again. An error goes to the
 * owner's OnError first and is then raised.
 */
#include "archive/ZipCommon.h"

#include <algorithm>

#include "archive/DateTime.h"
#include "archive/ERaise.h"
#include "archive/Messages.h"
#include "archive/SharedState.h"

namespace mx::archive {

TZipCommon::TZipCommon() = default;
TZipCommon::~TZipCommon() = default;

const char* TZipCommon::About() { return "Merovex ZIP extraction component 1.0"; }

TSetDate TZipCommon::SetDateTo() {
    Shared().SetDateCopy = setDateTo_;
    return setDateTo_;
}

void TZipCommon::SetSetDateTo(TSetDate value) {
    setDateTo_ = value;
    Shared().SetDateCopy = value;
}

// Out-of-range sizes are pulled to the nearest bound: 100 becomes 2000, and 40000 becomes 32767.
void TZipCommon::SetZipCmntBufSize(std::int32_t value) { zipCmntBufSize_ = std::clamp(value, 2000, 32767); }

void TZipCommon::SetArcType(TArcType) { DetectArcType(); }

void TZipCommon::SetArchiveFile(const std::string& value) {
    // An empty name leaves the type atNA and detaches the shared active component; no detection
    // runs.
    if (value.empty()) {
        archiveFile_.clear();
        arcType_ = atNA;
        Shared().ActiveComponent = nullptr;
        return;
    }
    archiveFile_ = value;
    std::replace(archiveFile_.begin(), archiveFile_.end(), '/', '\\');
    RecNum = 0;
    DetectArcType();
}

TDateTime TZipCommon::ZipDateToDateTime(std::uint32_t dosDateTime) { return DosDateTimeToDateTime(dosDateTime); }

void TZipCommon::RaiseError(const std::string& FN, const std::string& MsgEx, const std::string& VolumeID,
                            std::int32_t ECode) {
    if (OnError) OnError(this, FN, MsgEx, VolumeID, ECode);
    // The throw follows whether or not a handler is set; a handler that throws replaces this
    // exception with its own.
    throw E_RAISE(MessageText(ECode));
}

} // namespace mx::archive
